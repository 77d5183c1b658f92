/*
 * Sends level changes back out over OSC to the addresses of a show's actions, choosing them by the
 * text of their commands. The list is filled at construction and then only read. Each sending pass
 * fetches the shared sender, returns at once without one, and scans the whole list, so several
 * actions with the same command all get the value. Single changes first take the sender's echo for
 * the address and pass it on; the full synchronisation takes no echo and ignores the sub-change
 * gate.
 */
#include "remote/QZOSCActionFeedback.h"

#include "cues/QZSubList.h"
#include "document/QZCueDocument.h"
#include "platform/CTNumberText.h"
#include "foundation/CTTextConversions.h"
#include "playback/QZDocumentPlayback.h"
#include "remote/QZOSCMessage.h"
#include "remote/QZOSCSenderInterface.h"

#include <cmath>

namespace tessaline {

QZOSCActionFeedback QZOSCActionFeedback::feedbackWithXMLObject(const CTXMLObject &oscActions)
{
    std::vector<Action> actions;
    for (const auto &element : oscActions.allChildrenWithIdent(QStringLiteral("osc_action"))) {
        // An element without cmd is kept with an empty command, which the channel and
        // synchronisation passes skip.
        const auto addr = element->oneChildWithIdent(QStringLiteral("addr"));
        const auto cmd = element->oneChildWithIdent(QStringLiteral("cmd"));
        // The address as its parts joined again, as a message would give it.
        actions.push_back({QZOSCMessage(addr ? addr->data() : QString()).addressPatternString(),
                           cmd ? cmd->data() : QLatin1String("")});
    }
    return QZOSCActionFeedback(std::move(actions));
}

void QZOSCActionFeedback::liveChannelsChanged(const QZCueDocument &document, const QZDocumentPlayback &playback) const
{
    // The lambda holds playback by reference, which is sound because it is used only during this
    // call.
    liveChannelsChanged(document, [&playback](qint64 channel, qint64 subindex) {
        return playback.combinedLiveLevelForChannelSubindex(channel, subindex);
    });
}

// Actions whose command is a channel (or channel.subindex) followed by "@%p"
// (fraction), "@%f" (percent) or "@%i" (DMX value) get that channel's live level.
void QZOSCActionFeedback::liveChannelsChanged(const QZCueDocument &document, const LiveLevel &level) const
{
    const auto sender = QZOSCSenderInterface::sharedOSCSenderInterface();
    if (!sender)
        return;
    for (const Action &action : m_actions) {
        const QString &command = action.command;
        if (!command.endsWith(QLatin1String("@%p")) && !command.endsWith(QLatin1String("@%f")) &&
            !command.endsWith(QLatin1String("@%i")))
            continue;
        // Removes the three-character suffix, so "12@%p" leaves "12". "master@%p" ends the same
        // way and is dropped by the next test for its letters.
        const QString channelText = command.left(command.size() - 3);
        if (channelText.isEmpty() || hasNonNumericCharacter(channelText))
            continue;
        const qsizetype dot = channelText.indexOf(QLatin1Char('.'));
        // The channel is the part before the dot; the document resolves the subindex from the
        // whole text. Without a dot the subindex is 0.
        const qint64 channel = integerValue(dot < 0 ? QStringView(channelText) : QStringView(channelText).left(dot));
        const qint64 subindex = dot < 0 ? 0 : document.subindexFromChannelDotString(channelText);
        // Checked before level() is called, so the callback sees only channels from 1 to the
        // document's count. Actions skipped up to here also leave their echo untaken.
        if (subindex < 0 || channel < 1 || channel > document.numberOfChannels())
            continue;
        const double percent = level(channel, subindex);
        const QChar kind = command.back();
        // A level the surface moved itself is not sent back to it.
        const QZOSCSenderInterface::Echo echo = sender->takeEchoTo(action.address);
        // At 50 percent, "p" sends 0.5, "f" sends 50.0 and "i" sends 128, as 127.5 rounds away
        // from zero.
        if (kind == QLatin1Char('p'))
            sender->sendMessageValue(action.address, float(percent / 100.0), echo);
        else if (kind == QLatin1Char('f'))
            sender->sendMessageValue(action.address, float(percent), echo);
        else
            sender->sendMessageInteger(action.address, qint32(std::round(percent * 255.0 / 100.0)), echo);
    }
}

void QZOSCActionFeedback::subMasterManualChangeValue(const QString &command, float value) const
{
    const auto sender = QZOSCSenderInterface::sharedOSCSenderInterface();
    if (!sender)
        return;
    for (const Action &action : m_actions) {
        // The whole command must match, case included, and the value goes out unscaled, so the
        // caller supplies the range the surface expects.
        if (action.command != command)
            continue;
        // Taken with the gate closed too, so it never mutes a later change.
        const QZOSCSenderInterface::Echo echo = sender->takeEchoTo(action.address);
        if (sender->allowSendSubChange())
            sender->sendMessageValue(action.address, value, echo);
    }
}

void QZOSCActionFeedback::subMasterManualChangeValue1Value2(const QString &command, float first, float second) const
{
    const auto sender = QZOSCSenderInterface::sharedOSCSenderInterface();
    if (!sender)
        return;
    for (const Action &action : m_actions) {
        if (action.command != command)
            continue;
        // Taken before the gate test here as well; inside the branch, a closed gate would leave
        // the echo for a later change.
        const QZOSCSenderInterface::Echo echo = sender->takeEchoTo(action.address);
        if (sender->allowSendSubChange())
            sender->sendMessageValue1Value2(action.address, first, second, echo);
    }
}

void QZOSCActionFeedback::synchAllSubsMasterManual(const QZSubList &subs, float master, float manual) const
{
    const auto sender = QZOSCSenderInterface::sharedOSCSenderInterface();
    if (!sender)
        return;
    for (const Action &action : m_actions) {
        // Master and manual go out as given, while sub levels are divided by 100. For "SUB-Front"
        // the four-character prefix is cut, "Front" is looked up, and a level of 75 is sent as
        // 0.75.
        if (action.command == QLatin1String("master@%p"))
            sender->sendMessageValue(action.address, master);
        else if (action.command == QLatin1String("manual@%p"))
            sender->sendMessageValue(action.address, manual);
        else if (action.command.startsWith(QLatin1String("SUB-")))
            sender->sendMessageValue(action.address, subs.masterLevelForSubNamed(action.command.mid(4)) / 100.0f);
    }
}

} // namespace tessaline
