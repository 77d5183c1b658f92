#pragma once

#include <QString>
#include <QtGlobal>

namespace tessaline {

class KeyedArchiver;
class KeyedUnarchiver;

// One recorded level of one channel in one cue: a parameter (subindex), the
// timing part that fades it, a percent, a mark and a resolution. A plain value
// held by its QZQChannel. Levels are stored at single precision (the setter
// takes a float) so that they survive the show file's "%f" texts.
// Not thread-safe: levels the output thread reads (live cue, subs) are set
// under the show document's live-state lock (see QZCueDocument).
class QZQLevel
{
public:
    explicit QZQLevel(qint64 subindex = 0) : m_subindex(subindex) {}
    static QZQLevel qLevelWithSubindex(qint64 subindex) { return QZQLevel(subindex); }
    // Keyed coding: "si", "lv" (float), "mk", "pt" and "r" (only when not 1).
    explicit QZQLevel(const KeyedUnarchiver &coder);
    void encodeWithCoder(KeyedArchiver &coder) const;
    static bool supportsSecureCoding() { return true; }

    qint64 subindex() const { return m_subindex; }
    double level() const { return m_level; }
    void setLevel(float level) { m_level = level; }
    bool mark() const { return m_mark; }
    void setMark(bool mark) { m_mark = mark; }
    qint64 part() const { return m_part; }
    void setPart(qint64 part) { m_part = part; }
    qint64 resolution() const { return m_resolution; }
    void setResolution(qint64 resolution) { m_resolution = resolution; }
    bool isIntensity() const { return m_subindex == 0; }

    // "FL" or the rounded percent.
    QString levelString() const;
    // The 0-255 value in lower-case hexadecimal, no prefix, no leading zeros.
    QString hexLevelString() const;
    // The 0-255 value as "%i".
    QString dmxLevelString() const;
    // "FL", "H.." (hex), "D.." (DMX), "x/b" (fraction of a resolution) or a number; clamped 0-100.
    void setLevelWithString(const QString &text);
    // The cue-text level: rounded decimal, or "H" and two hex digits.
    QString asciiStringWithHex(bool hex) const;
    void printQLevel() const;

    bool operator==(const QZQLevel &) const = default;

private:
    qint64 m_subindex = 0;
    qint64 m_part = 0;
    double m_level = 0;
    bool m_mark = false;
    qint64 m_resolution = 1;
};

} // namespace tessaline
