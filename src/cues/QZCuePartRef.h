#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

namespace tessaline {

class QZCue;

// One row of the cue times table: a cue and, optionally, one of its parts.
// Holds its cue. Main thread.
class QZCuePartRef
{
public:
    QZCuePartRef(std::shared_ptr<QZCue> cue, qint64 partIndex, bool single)
        : m_cue(std::move(cue)), m_partIndex(partIndex), m_singlePart(single)
    {
    }
    static std::shared_ptr<QZCuePartRef> cuePartRefWithCuePartSingle(std::shared_ptr<QZCue> cue, qint64 partIndex,
                                                                    bool single);

    const std::shared_ptr<QZCue> &cue() const { return m_cue; }
    void setCue(std::shared_ptr<QZCue> cue) { m_cue = std::move(cue); }
    qint64 partIndex() const { return m_partIndex; }
    void setPartIndex(qint64 index) { m_partIndex = index; }
    bool singlePart() const { return m_singlePart; }
    void setSinglePart(bool single) { m_singlePart = single; }
    // The row of the cue's own times.
    bool isMainPart() const { return m_singlePart || m_partIndex < 0; }

    // The cue's number, or "<number>p<part + 1>" for a part row.
    QString numberString() const;
    QString upString() const;
    QString downString() const;
    QString upDelayString() const;
    QString downDelayString() const;

private:
    // The cue's own time for the main row, the part's time for a part row.
    QString timeString(QString (QZCue::*ofCue)() const, QString (QZCue::*ofPart)(qint64) const) const;

    std::shared_ptr<QZCue> m_cue;
    qint64 m_partIndex = -1;
    bool m_singlePart = false;
};

} // namespace tessaline
