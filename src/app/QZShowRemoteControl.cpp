/*
 * Wires one show's command line, playback, OSC, MIDI, DMX input and scripting together and sends
 * playback changes back out to remote surfaces. The constructor hands the members to each other
 * and registers this object as feedback for the playback and the command line. From then on a
 * changed level fans out to the OSC sender, the show's OSC action table and the MIDI actions,
 * while fade progress goes to the MSC sender. The destructor takes the feedback hooks back before
 * the members go.
 */
#include "app/QZShowRemoteControl.h"

#include "playback/QZDisplayRefresh.h"

#include "app/TessalineAppDelegate.h"

#include "app/scripting/QZScriptManager.h"
#include "app/scripting/QZUpdateScript.h"
#include "app/scripting/LiveWindowScript.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSub.h"
#include "cues/QZSubList.h"
#include "playback/QZLiveController.h"
#include "document/QZCueDocument.h"
#include "playback/QZDocumentPlayback.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"
#include "remote/QZMIDIRemoteLanguage.h"
#include "remote/QZMSCSender.h"
#include "remote/QZOSCSenderInterface.h"

namespace tessaline {

// Members are built in the order the header declares them, whatever the order of this list, and
// later ones depend on earlier ones: the remote control takes pointers to the adapter, the effects
// and the MIDI output, and the MIDI side takes the show, executor and warning alert out of the
// finished remote control. Keep that order when adding or moving a member. The document and the
// playback are held by reference and must outlive this object.
QZShowRemoteControl::QZShowRemoteControl(QZCueDocument &document, QZDocumentPlayback &playback,
                                         std::shared_ptr<const QZPlaybackClock> clock)
    : m_document(document)
    , m_playback(playback)
    , m_commandLine(document, &playback)
    , m_adapter(m_commandLine)
    , m_effects(playback)
    , m_remote(QZRemoteShow{document, playback, &m_adapter, &m_effects, &m_midiOut}, clock)
    , m_midi(playback, std::make_shared<QZMIDIRemoteLanguage>(m_remote.show(), m_remote.executor(),
                                                                    &m_remote.warningAlert()), clock)
    , m_dmxInput(playback,
                 [](bool on) {
                     // The USB widget the application's USB switch runs.
                     TessalineAppDelegate *delegate = TessalineAppDelegate::sharedDelegate();
                     // Without an application delegate there is no switch to work, and the answer
                     // is false.
                     return delegate && delegate->dmxOutputs().setUSBInputListening(on);
                 })
    , m_scripting(document, m_commandLine, playback, m_dmxInput)
    , m_upload(document)
{
    m_playback.liveController().setScriptKeyHandler([] { runLiveWindowScript(); });
    // The file URL and name are read when a script runs, not when the runner is set, so a show
    // saved under another name passes its current ones. Without a script manager nothing runs.
    m_remote.cueActions().setScriptRunner([&document](const QString &path) {
        if (QZScriptManager *scripts = QZScriptManager::sharedScriptManager())
            scripts->runScriptWithPathRememberShow(path, false, {document.fileURL(), document.displayName()});
    });
    // Both questions go to the warning alert that the MIDI language was given as well, so the
    // command line and the MIDI side share one alert.
    m_commandLine.setReplaceQuestion([this](const QString &message, bool merge) {
        return m_remote.warningAlert().shouldReplaceExistingWithMessageForMerge(message, merge);
    });
    m_commandLine.setIncludeGroupQuestion(
        [this](const QString &text) { return m_remote.warningAlert().shouldDirectlyIncludeGroup(text); });
    // Registered only now that all members exist, because the callbacks reach into m_remote and
    // m_midi.
    m_playback.setFeedback(this);
    m_commandLine.setFeedback(this);
    // A command text from any door reads the playback words as OSC does.
    m_commandLine.setCommandWords({&QZOSCCommandExecutor::isCommandWord, [this](const QString &piece) {
                                       return m_remote.executor().executeCommandWordPressed(
                                           piece, QZLiveController::Source::CommandLine);
                                   }});
    // A surface found over Bonjour is brought in line with the show.
    CTNotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(OSCOutFoundConnectionNotification),
                                                      nullptr, [this](const CTNotification &) {
                                                          m_playback.synchAllSubsAndMasters(true);
                                                      });
}

QZShowRemoteControl::~QZShowRemoteControl()
{
    // Members are destroyed in reverse order, so m_remote and m_midi are gone while m_commandLine
    // still exists. A command word or feedback call arriving then would use destroyed members,
    // hence the hooks are cleared first. The playback outlives this object and would otherwise
    // keep a dangling feedback pointer.
    CTNotificationCenter::defaultCenter().removeObserver(this);
    m_commandLine.setCommandWords({});
    m_commandLine.setFeedback(nullptr);
    m_playback.setFeedback(nullptr);
}

namespace {

bool preference(const char *key)
{
    return CTUserDefaults::standardUserDefaults().boolForKey(QLatin1String(key));
}

} // namespace

QZOSCActionFeedback QZShowRemoteControl::oscActionFeedback()
{
    // The table is copied anew on each call, so an edited action counts from the next change on.
    // The cost is one pass over the actions for each feedback message.
    std::vector<QZOSCActionFeedback::Action> actions;
    for (const QZOSCAction &action : m_remote.oscActions().actions())
        actions.push_back({action.addressPatternString(), action.command()});
    return QZOSCActionFeedback(std::move(actions));
}

void QZShowRemoteControl::subChangedLevel(const QZSub &sub, float level)
{
    QZOSCSenderInterface::subChangedLevel(sub.numberString(), level);
    // The action feedback takes a fraction, while the other two take the level as it comes: level
    // 50 reaches the OSC sender and the MIDI actions as 50, and the action table as 0.5.
    oscActionFeedback().subMasterManualChangeValue(QStringLiteral("SUB-") + sub.numberString(), level / 100.0f);
    m_midi.actions().subChangedLevel(sub.numberString(), level);
}

// The three preferences are independent of each other. With both OSC ones on, a change goes out
// through the action table and again as channel blocks.
void QZShowRemoteControl::liveChannelsChanged()
{
    if (preference("midi_allow_send_channel_change"))
        m_midi.actions().liveChannelsChanged();
    if (preference("osc_allow_send_channel_change"))
        oscActionFeedback().liveChannelsChanged(m_document, m_playback);
    if (preference("osc_allow_send_all_channels"))
        sendAllChannels();
}

void QZShowRemoteControl::runUpdateScript()
{
    if (QZUpdateScript *updateScript = QZUpdateScript::shared())
        updateScript->runUpdateScript();
}

void QZShowRemoteControl::sendAllChannels()
{
    const auto sender = QZOSCSenderInterface::sharedOSCSenderInterface();
    if (!sender)
        return;
    const QString address = QString::fromLatin1(QZOSCSenderInterface::kAllChannelsAddress);
    // The block after a channel level received over OSC skips the surface
    // that moved it.
    const QZOSCSenderInterface::Echo echo = sender->takeEchoTo(address);
    QList<QByteArray> blocks;
    {
        // Levels are gathered under the live state lock and sent after it is released, so sending
        // does not hold up other users of the live state. The shared pointer keeps the sub buffer
        // alive while its raw pointer is in use.
        std::lock_guard<std::recursive_mutex> lock(m_document.liveStateLock());
        const std::shared_ptr<QZCue> subBuffer = m_playback.subBuffer();
        blocks = m_document.liveCue()->channelLevelDataArrayWithSubBufferMasterLevel(subBuffer.get(),
                                                                                     m_playback.masterLevel());
    }
    bool sent = false;
    for (const QByteArray &block : blocks) {
        if (block.isEmpty())
            continue;
        QZOSCSenderInterface::sendOSCToOstrelmMessageData(address, block, echo);
        sent = true;
    }
    // When every block is empty, or there are none, one empty string still goes to the address, so
    // surfaces get a message in that case too.
    if (!sent)
        QZOSCSenderInterface::sendOSCToOstrelmMessageString(address, QString(), echo);
}

// Answers false only when there is no OSC sender. The sub, master and manual levels also need
// allowSendSubChange(); live channels, sub buffer, command line and faders are refreshed either
// way.
bool QZShowRemoteControl::synchRemoteSurfaces(bool fromNotification)
{
    Q_UNUSED(fromNotification);
    const auto sender = QZOSCSenderInterface::sharedOSCSenderInterface();
    if (!sender)
        return false;
    if (sender->allowSendSubChange()) {
        const float master = m_playback.masterLevel();
        const float manual = m_playback.liveController().manualFaderLevel();
        if (const QZSubList *subs = m_playback.subList()) {
            // List entries that are not subs are skipped. A sub's master level is divided by 100,
            // so 75 goes out as 0.75, while master and manual are sent as read.
            for (const auto &cue : subs->cues())
                if (const auto *sub = dynamic_cast<const QZSub *>(cue.get()))
                    sender->sendMessageValue(QStringLiteral("/cmd.tessaline/SUB-") + sub->numberString(),
                                             float(sub->masterLevel() / 100.0));
            sender->sendMessageValue(QStringLiteral("/cmd.tessaline/master@%p"), master);
            sender->sendMessageValue(QStringLiteral("/cmd.tessaline/manual@%p"), manual);
            oscActionFeedback().synchAllSubsMasterManual(*subs, master, manual);
        }
        m_playback.displayRefresh().reloadChannelControls();
    }
    m_playback.liveChannelsChanged();
    m_playback.updateSubBuffer();
    QZOSCSenderInterface::commandLineChanged(m_commandLine.currentCommand());
    // Every fader goes out again, also those the surface is thought to show.
    m_playback.displayRefresh().redisplayAllFaders();
    return true;
}

void QZShowRemoteControl::commandLineChanged(const std::optional<QString> &text)
{
    // No text and empty text look alike to a surface: both go out as an empty string.
    QZOSCSenderInterface::commandLineChanged(text ? *text : QString());
}

void QZShowRemoteControl::dimmerCheckChanged(const QString &dimmer)
{
    QZOSCSenderInterface::dimmerCheckChanged(dimmer);
}

void QZShowRemoteControl::runUpdateScriptImmediately()
{
    if (QZUpdateScript *updateScript = QZUpdateScript::shared())
        updateScript->runUpdateScriptImmediately();
}

void QZShowRemoteControl::masterChanged(float level)
{
    QZOSCSenderInterface::masterChanged(level);
    // Unlike a sub's level, the master level reaches the action table undivided; manualChanged()
    // treats its level the same way.
    oscActionFeedback().subMasterManualChangeValue(QStringLiteral("master@%p"), level);
    m_midi.actions().masterChanged(level);
}

void QZShowRemoteControl::manualChanged(float level)
{
    QZOSCSenderInterface::manualChanged(level);
    oscActionFeedback().subMasterManualChangeValue(QStringLiteral("manual@%p"), level);
    m_midi.actions().manualChanged(level);
}

void QZShowRemoteControl::fadeProgressChanged(double up, double down)
{
    // Progress goes to the MSC sender alone and is dropped when there is none. fadeEnded() resets
    // the same controllers afterwards.
    if (const auto sender = QZMSCSender::sharedMSCSender())
        sender->updateFadeProgressControlChangeWithUpDown(up, down);
}

// One interested output is enough for true. A further output that needs the steps of a running
// fade has to be added to this test.
bool QZShowRemoteControl::followsEveryFadeStep() const
{
    // Sending OSC (the running fade line, live levels), the progress
    // controllers over MIDI, or the live levels over MIDI.
    return QZOSCSenderInterface::sharedOSCSenderInterface() || QZMSCSender::sharedMSCSender() ||
           preference("midi_allow_send_channel_change") || preference("osc_allow_send_channel_change") ||
           preference("osc_allow_send_all_channels");
}

void QZShowRemoteControl::fadeEnded()
{
    if (const auto sender = QZMSCSender::sharedMSCSender())
        sender->resetProgressControlChanges();
}

void QZShowRemoteControl::runningFadeStringChanged(const QString &text)
{
    QZOSCSenderInterface::runningFadeStringChanged(text);
}

void QZShowRemoteControl::runningCueChanged(const QString &text)
{
    QZOSCSenderInterface::runningCueChanged(text);
}

void QZShowRemoteControl::nextCueChanged(const QString &number)
{
    QZOSCSenderInterface::nextCueChanged(number);
}

void QZShowRemoteControl::lastCueChanged(const QString &number)
{
    QZOSCSenderInterface::lastCueChanged(number);
}

} // namespace tessaline
