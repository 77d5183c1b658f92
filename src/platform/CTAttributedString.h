#pragma once

#include "platform/CTColor.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaline {

// The character attributes of a run of rich text.
struct CTTextAttributes
{
    QString fontFamily; // empty: no font attribute
    double fontSize = 0;
    bool bold = false;
    bool italic = false;
    int underlineStyle = 0; // 0 none, 1 single, 2 thick
    // The foreground colour: none, the system's text colour, or a given colour.
    enum class Foreground { None, TextColor, Color };
    Foreground foreground = Foreground::None;
    CTColor color;

    static CTTextAttributes fontWithTextColor(const QString &family, double size, bool bold = false);
    static CTTextAttributes textColorOnly();
    bool hasForeground() const { return foreground != Foreground::None; }
    bool operator==(const CTTextAttributes &) const = default;
};

// Rich text: a plain text and runs of attributes that cover it from its start.
// The show file's "what" and "when" texts and the cue list cells. A plain value;
// any thread, one at a time.
class CTAttributedString
{
public:
    struct Run
    {
        qsizetype length = 0;
        CTTextAttributes attributes;
        bool operator==(const Run &) const = default;
    };

    CTAttributedString() = default;
    explicit CTAttributedString(const QString &text, const CTTextAttributes &attributes = {});

    const QString &string() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }
    const QList<Run> &runs() const { return m_runs; }

    // The attributes at a character position; nullptr outside the text.
    const CTTextAttributes *attributesAtIndex(qsizetype index) const;
    void append(const CTAttributedString &other);
    void append(const QString &text, const CTTextAttributes &attributes);
    // Every character takes these attributes alone.
    void setAttributes(const CTTextAttributes &attributes);

    bool operator==(const CTAttributedString &) const = default;

private:
    QString m_text;
    QList<Run> m_runs;
};

} // namespace tessaline
