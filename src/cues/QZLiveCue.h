#pragma once

#include "cues/QZCue.h"

namespace tessaline {

class QZGroupList;

// The live state of a show: a cue whose channels are the levels on stage now,
// plus the cue that is live (current), the cue GO will run (next) and whether
// a cue runs. Its time and text accessors read and write the next cue. A level
// set while a fade runs also pins that output slot of the running fade.
// Owned by the show document; holds its current and next cue. Main thread;
// the output thread reads its levels under the document's live-state lock.
class QZLiveCue : public QZCue
{
public:
    QZLiveCue(QZCueDocumentInterface *document, QZChannelsSetup *channelsSetup);
    explicit QZLiveCue(ForCopy tag) : QZCue(tag) {}

    std::shared_ptr<QZCue> copy() const override;
    // From a live cue: its channels, current and next cue; not running.
    void setWithCue(const QZCue &other) override;
    bool hasPresets() const override { return false; }

    const std::shared_ptr<QZCue> &currentCue() const { return m_currentcue; }
    void setCurrentCue(std::shared_ptr<QZCue> cue) { m_currentcue = std::move(cue); }
    const std::shared_ptr<QZCue> &nextCue() const { return m_nextcue; }
    void setNextCue(std::shared_ptr<QZCue> cue) { m_nextcue = std::move(cue); }
    bool isRunning() const { return m_running; }
    void setIsRunning(bool running) { m_running = running; }
    bool isOverriding() const { return m_overriding; }

    void setCurrentQZCue(std::shared_ptr<QZCue> cue);
    // The cue list's next cue after the current one (following its link), or
    // the list's initial cue for an empty list.
    void updateNextCueForCurrentCue();
    void updateCurrentCuePresets(const QZGroupList &groups);

    // Read from (and written to) the next cue; 0, "" or nothing without one.
    QString numberString() const override;
    double up() const override;
    void setUp(double t) override;
    double upDelay() const override;
    void setUpDelay(double t) override;
    double down() const override;
    void setDown(double t) override;
    double downDelay() const override;
    void setDownDelay(double t) override;
    double followon() const override;
    void setFollowon(double t) override;
    float link() const override;
    void setLink(float link) override;
    std::optional<CTAttributedString> what() const override;
    std::optional<CTAttributedString> when() const override;
    std::shared_ptr<QZCueActions> actions() const override;
    QString upStringForCurrentPart() const override;
    QString downStringForCurrentPart() const override;
    QString upDelayStringForCurrentPart() const override;
    QString downDelayStringForCurrentPart() const override;
    // The label and the current cue's number; "" without a current cue.
    QString labelStringWithLabel(const QString &label) const override;

    // During a fade, pins the channel's output slot at the level (a channel
    // or subindex without a slot in the patch is dropped); otherwise stores it.
    void setChannelSubindexLevel(qint64 channel, qint64 subindex, float level) override;

private:
    // What the next cue answers; the type's empty value without one.
    template <typename T>
    T fromNextCue(T (QZCue::*get)() const) const
    {
        return m_nextcue ? ((*m_nextcue).*get)() : T();
    }
    template <typename T>
    void toNextCue(void (QZCue::*set)(T), T value)
    {
        if (m_nextcue)
            ((*m_nextcue).*set)(value);
    }

    std::shared_ptr<QZCue> m_currentcue;
    std::shared_ptr<QZCue> m_nextcue;
    bool m_running = false;
    bool m_overriding = false;
};

} // namespace tessaline
