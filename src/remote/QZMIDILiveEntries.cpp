/*
 * Turns received MIDI into playback actions on the live controller, the effect list and the MIDI
 * action executor. The constructor subscribes one handler to each of three notifications. Show
 * control messages are split by command, and each command's handler then checks the format byte
 * itself, because the accepted formats differ. Cue numbers and times are read at fixed offsets,
 * and a null text means that no number was sent. Playback, actions and executor are held by
 * reference and must outlive this object.
 */
#include "remote/QZMIDILiveEntries.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZEffectList.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZLiveController.h"
#include "remote/QZMIDIActionExecutor.h"
#include "remote/QZMIDIActions.h"
#include "remote/QZMIDIMessage.h"
#include "remote/QZMIDIPostQueue.h"

namespace tessaline {

namespace {
constexpr int kNoteOn = 9;
constexpr int kGoBoxChannel = 16;
constexpr int kLightingFormat = 1;
// Byte offsets in an MSC message: the cue number after the command, and for
// TIMED_GO the time first, then the cue number.
constexpr int kCueNumberIndex = 6;
constexpr int kTimedGoCueIndex = 11;
// SET carries two numbers of two bytes each, at 6 and 8, and then the time from 10.
constexpr int kSetValueIndex = 8;
constexpr int kSetTimeIndex = 10;
} // namespace

QZMIDILiveEntries::QZMIDILiveEntries(QZDocumentPlayback &playback, const QZMIDIActions &actions,
                                     QZMIDIActionExecutor &executor)
    : m_playback(playback), m_actions(actions), m_executor(executor)
{
    // The inner lambda copies the member pointer because it is kept long after this call returns;
    // it also holds this, hence the removal in the destructor.
    const auto observe = [this](const char *name, void (QZMIDILiveEntries::*handler)(const QZMIDIMessage &)) {
        QZMIDIPostQueue::observeMessages(this, name,
                                         [this, handler](const QZMIDIMessage &message) { (this->*handler)(message); });
    };
    observe(QZMIDIPostQueue::kDataReceived, &QZMIDILiveEntries::midiMessageReceived);
    observe(QZMIDIPostQueue::kControlReceived, &QZMIDILiveEntries::midiControlReceived);
    observe(QZMIDIPostQueue::kMSCReceived, &QZMIDILiveEntries::mscCommandReceived);
}

QZMIDILiveEntries::~QZMIDILiveEntries()
{
    CTNotificationCenter::defaultCenter().removeObserver(this);
}

void QZMIDILiveEntries::midiMessageReceived(const QZMIDIMessage &message)
{
    if (m_actions.numberOfActions() > 0)
        return;
    // Read for each message, so a changed GO note applies from the next one.
    const qint64 goNote = CTUserDefaults::standardUserDefaults().integerForKey(QStringLiteral("midi_gonote"));
    // A note on with velocity 0 is MIDI's other form of note off, so releasing the key must not
    // give a second GO. The channel is not compared.
    if (message.message() == kNoteOn && message.dataOne() == goNote && message.dataTwo() != 0)
        m_playback.liveController().nonQuickGo();
}

void QZMIDILiveEntries::midiControlReceived(const QZMIDIMessage &message)
{
    QZLiveController &live = m_playback.liveController();
    // The guard is asked before channel and value are looked at, so messages that are ignored
    // below reach it too.
    if (live.checkBounce())
        return;
    // Value 0 does nothing, so a button that sends 0 on release acts only when pressed.
    if (message.channel() != kGoBoxChannel || message.dataTwo() == 0)
        return;
    switch (message.dataOne()) {
    case 1: live.nonQuickGo(); break;
    case 2: live.stop(); break;
    case 3: live.nonQuickBack(); break;
    case 4: live.hold(false); break;
    default: break;
    }
}

void QZMIDILiveEntries::mscCommandReceived(const QZMIDIMessage &message)
{
    switch (message.mscCommand()) {
    case Go: mscGo(message); break;
    case Stop: mscStop(message); break;
    case Resume: mscResume(message); break;
    case TimedGo: mscTimedGo(message); break;
    case Set: mscSet(message); break;
    default: break;
    }
}

bool QZMIDILiveEntries::isRunningCue(const QString &number) const
{
    const auto &liveCue = m_playback.document().liveCue();
    const auto cue = m_playback.document().cues()->existingCueForNumberString(number);
    // Compares cue objects, not texts. The test for a found cue matters: without it an unknown
    // number would match a live cue that has no current cue.
    return liveCue && liveCue->isRunning() && cue && liveCue->currentCue() == cue;
}

// F0 7F 01 02 01 01 35 has format 1 and the number "5", so it goes to cue 5. With format 7F both
// branches run, and the same number also starts effect "5".
void QZMIDILiveEntries::mscGo(const QZMIDIMessage &message)
{
    const QString number = message.stringFromBytesStartingAtIndex(kCueNumberIndex);
    if (message.isLightingOrAllCallComandFormat()) {
        QZLiveController &live = m_playback.liveController();
        if (number.isNull()) {
            live.nonQuickGo();
        } else {
            const auto cue = m_playback.document().cues()->existingCueForNumberString(number);
            // A numbered GO needs an existing cue and the fade buffer's consent; otherwise nothing
            // happens, and it does not fall back to a plain GO.
            if (cue && m_playback.fadeBuffer()->shouldStartFadeToCueNumber(cue->number()))
                live.goToCueNamed(number);
        }
    }
    // For chasers the number names an effect.
    if (message.isChaserOrAllCallComandFormat() && !number.isNull())
        m_playback.effectList().executeEFXStart(number);
}

void QZMIDILiveEntries::mscStop(const QZMIDIMessage &message)
{
    if (message.isLightingOrAllCallComandFormat()) {
        const QString number = message.stringFromBytesStartingAtIndex(kCueNumberIndex);
        // A STOP naming a cue other than the running one leaves the playback alone. The chaser
        // branch below ignores the number.
        if (number.isNull() || isRunningCue(number))
            m_playback.liveController().hold(false);
    }
    if (message.isChaserOrAllCallComandFormat())
        m_playback.effectList().stopAllEffects();
}

void QZMIDILiveEntries::mscResume(const QZMIDIMessage &message)
{
    QZLiveController &live = m_playback.liveController();
    // Without a held cue RESUME must do nothing, or the go below would act as an extra GO.
    if (!message.isLightingOrAllCallComandFormat() || !live.holding())
        return;
    const QString number = message.stringFromBytesStartingAtIndex(kCueNumberIndex);
    if (number.isNull() || isRunningCue(number))
        live.go(QZLiveController::Source::MIDI);
}

void QZMIDILiveEntries::mscTimedGo(const QZMIDIMessage &message)
{
    if (!message.isLightingOrAllCallComandFormat())
        return;
    QZLiveController &live = m_playback.liveController();
    const auto &cues = m_playback.document().cues();
    // Time bytes 00 00 05 00 00 give 5 seconds for both up and down. A message cut off before the
    // fourth time byte gives -1 and cannot hold a number either, so it runs as a plain GO with the
    // times left as they are.
    const double time = message.timeintervalFromBytesStartingAtIndex(kCueNumberIndex);
    const QString number = message.stringFromBytesStartingAtIndex(kTimedGoCueIndex);
    const auto setTimes = [time](const std::shared_ptr<QZCue> &cue) {
        if (cue && time >= 0) {
            cue->setUp(time);
            cue->setDown(time);
        }
    };
    if (!number.isNull()) {
        const auto cue = cues->cueForNumberStringCreateChannelsSetup(number, false, nullptr);
        if (!cue)
            return;
        // The times are set on the cue itself and must be there before the go that is to use them.
        setTimes(cue);
        live.goToCueNamed(number);
        return;
    }
    // cueGoRuns is asked before the GO is given, and setTimes skips a null cue.
    setTimes(live.cueGoRuns());
    live.nonQuickGo();
}

void QZMIDILiveEntries::mscSet(const QZMIDIMessage &message)
{
    // Unlike the other commands, SET does not accept the all-call format 7F.
    if (message.mscCommandFormat() != kLightingFormat)
        return;
    // Bytes 03 00 00 40 from index 6 give the arguments 3 and 8192.
    QList<double> arguments{double(message.valueFromBytesStartingAtIndex(kCueNumberIndex)),
                            double(message.valueFromBytesStartingAtIndex(kSetValueIndex))};
    const double time = message.timeintervalFromBytesStartingAtIndex(kSetTimeIndex);
    // The time is left out when incomplete, so the executor gets either two or three arguments.
    if (time >= 0)
        arguments.append(double(float(time)));
    m_executor.executeMSCSet(arguments);
}

} // namespace tessaline
