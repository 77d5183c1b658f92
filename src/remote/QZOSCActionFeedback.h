#pragma once

#include "foundation/CTXMLObject.h"

#include <QString>

#include <functional>
#include <vector>

// Feedback to the addresses of a show's user OSC actions whose commands take
// a value, so that an action works in both directions: a fader on a surface
// mapped to "12@%p" moves when channel 12 changes here. Sends through the
// shared sender; nothing without one.
// Threads: the thread of the change (a const object; the sender is thread-safe).
namespace tessaline {

class QZCueDocument;
class QZDocumentPlayback;
class QZSubList;

class QZOSCActionFeedback
{
public:
    struct Action
    {
        QString address; // as "/a/b"
        QString command;
    };
    // Combined live level in percent of a channel and subindex.
    using LiveLevel = std::function<double(qint64 channel, qint64 subindex)>;

    explicit QZOSCActionFeedback(std::vector<Action> actions) : m_actions(std::move(actions)) {}
    // From the show's "osc_actions" element ("osc_action" with "addr" and "cmd").
    static QZOSCActionFeedback feedbackWithXMLObject(const CTXMLObject &oscActions);

    void liveChannelsChanged(const QZCueDocument &document, const QZDocumentPlayback &playback) const;
    void liveChannelsChanged(const QZCueDocument &document, const LiveLevel &level) const;
    void subMasterManualChangeValue(const QString &command, float value) const;
    void subMasterManualChangeValue1Value2(const QString &command, float first, float second) const;
    // Master and manual as 0-1, subs from the list in percent.
    void synchAllSubsMasterManual(const QZSubList &subs, float master, float manual) const;

    const std::vector<Action> &actions() const { return m_actions; }

private:
    std::vector<Action> m_actions;
};

} // namespace tessaline
