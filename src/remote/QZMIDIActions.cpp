/*
 * Owns a show's table of MIDI actions, keeps it stored in the document and links it with the MIDI
 * traffic. An incoming message is matched to a row, which takes the message's value and is handed
 * to the m_execute callback. In the other direction, changes of submasters, masters and live
 * channels are sent out through the rows whose commands name them. A short hold after received
 * channel changes keeps those from being sent straight back. The edit methods here finish with
 * storeInDocument, so the document's element follows the table.
 */
#include "remote/QZMIDIActions.h"

#include "cues/ChannelListRenumbering.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSub.h"
#include "document/QZCueDocument.h"
#include "foundation/CTTextConversions.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "remote/QZMIDIListener.h"
#include "remote/QZMIDIMessage.h"
#include "remote/QZMIDIPostQueue.h"
#include "remote/QZMSCSender.h"

namespace tessaline {

namespace {
const QString kActionElement = QStringLiteral("midi_action");
const QString kValueSuffix = QStringLiteral("@%v");

bool allowSendSubChange()
{
    return CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("midi_allow_send_sub_change"));
}
} // namespace

const QStringList &QZMIDIActions::commandChoices()
{
    static const QStringList choices = {
        "GO",        "BACK",        "HOLD",       "STOP",     "PANIC",     "SUB-",      "1@%v",
        "master@%v", "manual@%v",   "CCIntensity", "CCPan",   "CCTilt",    "CCBeam",    "CCIris",
        "CCFrame",   "UNMARK",      "LIVE",       "SYNC",     "CLEARSUBS", "EFXstart:", "EFXstop:",
        "EFXstep:",  "EFXclear:",   "EFXmaster:", "EFXsubmaster:", "EFXrate:", "SEQStart:", "SEQStop:",
        "QuickGO",   "QuickBACK",   "key=q",      "key=%v",   "key=enter", "key=clear"};
    return choices;
}

QZMIDIActions::QZMIDIActions(QZDocumentPlayback &playback, std::shared_ptr<const QZPlaybackClock> clock)
    : m_playback(playback), m_clock(std::move(clock))
{
    // The rows are given m_clock, so it has to be set before they are loaded. A document without
    // the element leaves the table empty.
    if (const auto element = playback.document().fileElements().copyOfElement(QLatin1String(kElementName)))
        m_actions = actionsWithXMLObject(*element);
    QZMIDIPostQueue::observeMessages(this, QZMIDIPostQueue::kDataReceived,
                                     [this](const QZMIDIMessage &message) { midiMessageReceived(message); });
    // The document is passed as the sender, so that channel edits in another open show don't
    // renumber this table.
    CTNotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(QZCueDocument::kChannelInsertedOrDeletedNotification), &playback.document(),
        [this](const CTNotification &n) {
            channelInsertedOrDeleted(n.userInfo.value(QStringLiteral("number")).toLongLong(),
                                     n.userInfo.value(QStringLiteral("inserted")).toBool());
        });
}

QZMIDIActions::QZMIDIActions(QZDocumentPlayback &playback, const CTXMLObject &element,
                             std::shared_ptr<const QZPlaybackClock> clock)
    : QZMIDIActions(playback, std::move(clock))
{
    // The delegated constructor has already loaded the document's own table; this replaces it in
    // memory, and the document is not written until the next edit.
    m_actions = actionsWithXMLObject(element);
}

QZMIDIActions::~QZMIDIActions()
{
    // Undo entries and observers hold a bare this, so both must be gone before the object is.
    m_playback.document().undoManager().removeAllActionsWithTarget(this);
    CTNotificationCenter::defaultCenter().removeObserver(this);
}

std::vector<std::shared_ptr<QZMIDIAction>> QZMIDIActions::actionsWithXMLObject(const CTXMLObject &element) const
{
    std::vector<std::shared_ptr<QZMIDIAction>> actions;
    // An element of another kind gives an empty table.
    if (element.ident() != QLatin1String(kElementName))
        return actions;
    for (const auto &child : element.allChildrenWithIdent(kActionElement))
        actions.push_back(QZMIDIAction::midiActionWithXMLObject(*child, m_clock));
    return actions;
}

void QZMIDIActions::setActions(std::vector<std::shared_ptr<QZMIDIAction>> actions)
{
    m_actions = std::move(actions);
    storeInDocument();
}

CTXMLObject::Ptr QZMIDIActions::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QLatin1String(kElementName));
    for (const auto &action : m_actions)
        element->adoptChild(action->xmlobject());
    return element;
}

void QZMIDIActions::channelInsertedOrDeleted(qint64 number, bool inserted)
{
    // Only commands whose text really changes are collected, so a channel edit that touches no row
    // adds no undo step and doesn't write to the document.
    std::vector<std::pair<std::shared_ptr<QZMIDIAction>, QString>> commands;
    for (const auto &action : m_actions)
        if (QString command = commandTextRenumbered(action->action(), number, inserted); command != action->action())
            commands.emplace_back(action, std::move(command));
    if (!commands.empty())
        setCommandsWithUndo(commands);
}

void QZMIDIActions::setCommandsWithUndo(const std::vector<std::pair<std::shared_ptr<QZMIDIAction>, QString>> &commands)
{
    // The old commands must be read before the loop below overwrites them. Undoing calls this same
    // method, which registers the opposite change and so provides redo. Rows are held by shared
    // pointer rather than index, so moving or deleting rows in between can't redirect an undo to
    // the wrong row.
    std::vector<std::pair<std::shared_ptr<QZMIDIAction>, QString>> old;
    for (const auto &[action, command] : commands)
        old.emplace_back(action, action->action());
    m_playback.document().undoManager().registerUndoWithTarget(this, [this, old] { setCommandsWithUndo(old); });
    for (const auto &[action, command] : commands)
        action->setAction(command);
    storeInDocument();
}

void QZMIDIActions::storeInDocument() const
{
    QZShowFileElements &elements = m_playback.document().fileElements();
    // An empty table is removed from the document instead of being stored as an empty element.
    if (m_actions.empty())
        elements.removeElement(QLatin1String(kElementName));
    else
        elements.setElement(QLatin1String(kElementName), xmlobject());
}

std::shared_ptr<QZMIDIAction> QZMIDIActions::addNewMIDIAction()
{
    auto action = std::make_shared<QZMIDIAction>(m_clock);
    if (!m_actions.empty()) {
        // The next trigger may cross into another type: after note on 127 comes 128, control
        // change 0. After the last trigger, 655, setTrigger ignores the number and the new row
        // stays note on 0.
        action->setTrigger(m_actions.back()->trigger() + 1);
    } else {
        // The first row of an empty table becomes the GO row, on the trigger set in the
        // preferences.
        action->setTrigger(int(CTUserDefaults::standardUserDefaults().integerForKey(QStringLiteral("midi_gonote"))));
        action->setAction(QStringLiteral("GO"));
    }
    m_actions.push_back(action);
    storeInDocument();
    return action;
}

void QZMIDIActions::deleteMIDIActionAtIndex(int index)
{
    if (!validIndex(index))
        return;
    m_actions.erase(m_actions.begin() + index);
    storeInDocument();
}

void QZMIDIActions::moveActionAtIndexToIndex(int from, int to)
{
    if (!validIndex(from) || to < 0 || to > numberOfActions())
        return;
    // This copy keeps the row alive while its slot is erased.
    auto action = m_actions[std::size_t(from)];
    m_actions.erase(m_actions.begin() + from);
    // The target counts positions before the removal, so it drops by one when the row moves down.
    // With A B C D, moving 0 to 3 inserts at 2 and gives B C A D.
    const int at = to > from ? to - 1 : to;
    m_actions.insert(m_actions.begin() + at, action);
    storeInDocument();
}

void QZMIDIActions::testMIDIActionAtIndex(int index)
{
    if (!validIndex(index))
        return;
    auto action = m_actions[std::size_t(index)];
    // The row runs as if a message with the highest velocity had arrived, and keeps that value
    // afterwards.
    action->setVelocity(127);
    if (m_execute)
        m_execute(action);
}

void QZMIDIActions::setupActionAtIndexWithString(int index, const QString &text)
{
    if (!validIndex(index))
        return;
    m_actions[std::size_t(index)]->setupWithString(text);
    storeInDocument();
}

void QZMIDIActions::setCommandOfActionAtIndex(int index, const QString &command)
{
    if (!validIndex(index))
        return;
    m_actions[std::size_t(index)]->setAction(command);
    storeInDocument();
}

std::shared_ptr<QZMIDIAction> QZMIDIActions::actionForMessageIsDefaultChannel(const QZMIDIMessage &message,
                                                                               bool isDefaultChannel) const
{
    // The first matching row wins, so table order matters: a note on row placed above a
    // zero-velocity row for the same note and channel also takes the messages with velocity 0.
    for (const auto &action : m_actions)
        if (action->matchesMessageIsDefaultChannel(message, isDefaultChannel))
            return action;
    return nullptr;
}

std::shared_ptr<QZMIDIAction> QZMIDIActions::actionForString(const QString &command) const
{
    for (const auto &action : m_actions)
        if (action->action() == command)
            return action;
    return nullptr;
}

void QZMIDIActions::midiMessageReceived(const QZMIDIMessage &message)
{
    const bool isDefault = message.channel() == QZMIDIListener::defaultMIDIChannel();
    const auto action = actionForMessageIsDefaultChannel(message, isDefault);
    if (!action)
        return;
    // The value is stored before the row is executed, because the executor reads velocity and
    // level from the row.
    action->setVelocityWithMIDIMessage(message);
    if (m_execute)
        m_execute(action);
}

// Tells whether channel levels must be held back now, and clears an outdated hold on the way. A
// running live cue ends the hold at once, since its changes come from playback and not from the
// controller.
bool QZMIDIActions::disableLiveChannelChange()
{
    const auto &liveCue = m_playback.document().liveCue();
    if (liveCue && liveCue->isRunning()) {
        m_disableLiveChannelChange = false;
        return false;
    }
    if (QZMSCSender::sendChannelsPlaybackOnly())
        return true;
    if (!m_disableLiveChannelChange)
        return false;
    // The hold counts from the latest doDisableLiveChannelChange: 0.15 seconds after it levels are
    // still held, at 0.25 they go out again.
    if (m_clock->now() - m_disableTimestamp <= QZMIDIAction::kEchoHoldSeconds)
        return true;
    m_disableLiveChannelChange = false;
    return false;
}

void QZMIDIActions::doDisableLiveChannelChange()
{
    // Each call restarts the hold, so a fader in steady motion keeps it up until shortly after its
    // last message.
    m_disableLiveChannelChange = true;
    m_disableTimestamp = m_clock->now();
}

void QZMIDIActions::sendToCommand(const QString &command, const std::function<void(QZMIDIAction &, int)> &send)
{
    if (!QZMSCSender::sharedMSCSender() || !allowSendSubChange())
        return;
    // The command must match a row's text exactly, and only the first such row gets the feedback.
    if (const auto action = actionForString(command))
        send(*action, QZMIDIListener::defaultMIDIChannel());
}

void QZMIDIActions::subChangedLevel(const QString &subName, float percent)
{
    sendToCommand(QStringLiteral("SUB-%1").arg(subName),
                  [percent](QZMIDIAction &a, int d) { a.sendLevelDefaultChannel(percent, d); });
}

// Masters come as a fraction from 0 to 1, while submasters and channels are sent in percent, hence
// the different send methods.
void QZMIDIActions::masterChanged(float fraction)
{
    sendToCommand(QStringLiteral("master@%v"),
                  [fraction](QZMIDIAction &a, int d) { a.sendFloatDefaultChannel(fraction, d); });
}

void QZMIDIActions::manualChanged(float fraction)
{
    sendToCommand(QStringLiteral("manual@%v"),
                  [fraction](QZMIDIAction &a, int d) { a.sendFloatDefaultChannel(fraction, d); });
}

bool QZMIDIActions::channelOfCommand(const QString &command, qint64 &channel, qint64 &subindex) const
{
    // The caller has to check for the "@%v" ending first, since its three characters are cut off
    // unseen. "12@%v" gives channel 12 with subindex 0; for "12.3@%v" the document looks up the
    // subindex from the whole "12.3".
    const QString text = command.left(command.size() - kValueSuffix.size());
    if (text.isEmpty() || hasNonNumericCharacter(text))
        return false;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    channel = integerValue(dot < 0 ? QStringView(text) : QStringView(text).left(dot));
    subindex = dot < 0 ? 0 : m_playback.document().subindexFromChannelDotString(text);
    return true;
}

void QZMIDIActions::sendChannelLevel(QZMIDIAction &action, qint64 channel, qint64 subindex, int defaultChannel)
{
    // A command may name a channel the show doesn't have, or a subindex that isn't found; nothing
    // is sent for it.
    if (channel < 1 || channel > m_playback.document().numberOfChannels() || subindex < 0)
        return;
    action.sendLevelDefaultChannel(float(m_playback.combinedLiveLevelForChannelSubindex(channel, subindex)),
                                   defaultChannel);
}

void QZMIDIActions::liveChannelsChanged()
{
    if (!QZMSCSender::sharedMSCSender() || disableLiveChannelChange())
        return;
    const int d = QZMIDIListener::defaultMIDIChannel();
    // Unlike sendToCommand, this serves every row that names a channel, so several controls can
    // follow the same one.
    for (const auto &action : m_actions) {
        qint64 channel = 0, subindex = 0;
        if (action->action().endsWith(kValueSuffix) && channelOfCommand(action->action(), channel, subindex))
            sendChannelLevel(*action, channel, subindex, d);
    }
}

void QZMIDIActions::syncActions()
{
    // The hold stops the whole sync, masters and submasters included, not just the channel rows.
    if (!QZMSCSender::sharedMSCSender() || disableLiveChannelChange())
        return;
    const int d = QZMIDIListener::defaultMIDIChannel();
    for (const auto &action : m_actions) {
        const QString &command = action->action();
        if (!command.endsWith(kValueSuffix))
            continue;
        qint64 channel = 0, subindex = 0;
        // Plain channel numbers are tried first; the named commands below contain letters and fail
        // that test.
        if (channelOfCommand(command, channel, subindex)) {
            sendChannelLevel(*action, channel, subindex, d);
        } else if (command.startsWith(QLatin1String("master"))) {
            action->sendFloatDefaultChannel(m_playback.masterLevel(), d);
        } else if (command.startsWith(QLatin1String("SUB-"))) {
            const qsizetype at = command.indexOf(QLatin1String("B-"));
            if (const auto sub = m_playback.document().subForString(command.mid(at + 2)))
                if (const auto *s = dynamic_cast<const QZSub *>(sub.get()))
                    action->sendLevelDefaultChannel(float(s->masterLevel()), d);
        } else if (command.startsWith(QLatin1String("CC")) && m_channelControlsLevel) {
            // The name lies between "CC" and "@%v": for "CCPan@%v", 8 characters long, mid(2, 3)
            // gives "Pan".
            const qint64 subindex = m_playback.document().subindexForSubindexString(command.mid(2, command.size() - 2 - kValueSuffix.size()));
            action->sendFloatDefaultChannel(m_channelControlsLevel(subindex), d);
        }
    }
}

} // namespace tessaline
