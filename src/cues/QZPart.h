#pragma once

#include "cues/QZCueTime.h"

#include <QtGlobal>

#include <memory>

namespace tessaline {

// One named part of a cue: its own times plus the fade progress that playback
// computes for it. Owned by its cue (shared, because playback's level
// references point at it).
// Threads: a cue's parts are main-thread objects. A fade buffer steps copies
// it made when the fade was prepared (the copies' progress fields belong to
// the output thread under the buffer's lock), so editing a cue's part times
// never races a running fade.
class QZPart
{
public:
    explicit QZPart(qint64 idName = 0) : m_name(idName) {}
    // Keyed coding: "qt" (the times) and "name"; progress is not coded.
    explicit QZPart(const KeyedUnarchiver &coder);
    void encodeWithCoder(KeyedArchiver &coder) const;
    static bool supportsSecureCoding() { return true; }
    static std::shared_ptr<QZPart> partWithIDName(qint64 idName);

    // A new part with the same ID name and times; progress is not copied.
    std::shared_ptr<QZPart> copy() const;

    const QZCueTime &cuetime() const { return m_qtime; }
    QZCueTime &cuetime() { return m_qtime; }
    void setCueTime(const QZCueTime &time) { m_qtime = time; }
    qint64 idname() const { return m_name; }
    void setIDName(qint64 name) { m_name = name; }

    double upProgress() const { return m_fadepup; }
    double downProgress() const { return m_fadepdwn; }
    void resetFadeProgress();
    void calculateProgressWithElapsed(double elapsed);
    void setManualFadePercentage(float p);
    void setManualFadeUpPercentage(float p) { m_fadepup = p; }
    void setManualFadeDownPercentage(float p) { m_fadepdwn = p; }
    bool fadeIsFinished() const { return m_fadepup == 1.0 && m_fadepdwn == 1.0; }

private:
    QZCueTime m_qtime;
    qint64 m_name = 0;
    double m_wuft = 0;
    double m_wdft = 0;
    double m_fadepup = 0;
    double m_fadepdwn = 0;
};

} // namespace tessaline
