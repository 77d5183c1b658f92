/*
 * Translates remote control's calls into calls on the effect, sequence and fader lists of one
 * show. It keeps no state: the lists are fetched from the playback on each call. Scripts return
 * the list's answer text, while cue actions are sorted by type and give no answer. Incoming fader
 * messages first set up loopback protection and then move the fader.
 */
#include "app/playback/QZRemoteEffectsAdapter.h"

#include "cues/QZCueAction.h"
#include "foundation/CTLog.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZEffectList.h"
#include "playback/QZFaderList.h"
#include "playback/QZSequenceList.h"
#include "remote/QZOSCMessage.h"
#include "remote/QZOSCSenderInterface.h"

namespace tessaline {

QString QZRemoteEffectsAdapter::executeEFXScript(const QString &script)
{
    return m_playback.effectList().executeEFXScript(script);
}

QString QZRemoteEffectsAdapter::executeSEQScript(const QString &script)
{
    return m_playback.sequenceList().executeSEQScript(script);
}

void QZRemoteEffectsAdapter::executeEffectAction(int actionType, const QString &parameter)
{
    QZEffectList &effects = m_playback.effectList();
    switch (actionType) {
    case QZCueAction::kEFXStartAction: effects.executeEFXStart(parameter); break;
    case QZCueAction::kEFXStopAction: effects.executeEFXStop(parameter); break;
    case QZCueAction::kEFXStepAction: effects.executeEFXStep(parameter); break;
    case QZCueAction::kEFXClearAction: effects.executeEFXClear(parameter); break;
    case QZCueAction::kEFXMasterAction: effects.executeEFXMaster(parameter); break;
    case QZCueAction::kEFXRateAction: effects.executeEFXRate(parameter); break;
    // An unknown type is logged and otherwise ignored, so a message from outside cannot stop the
    // show's other work.
    default: CTLog::log(QStringLiteral("Effect action %1 is not known.").arg(actionType)); break;
    }
}

void QZRemoteEffectsAdapter::executeSequenceAction(int actionType, const QString &parameter)
{
    QZSequenceList &sequences = m_playback.sequenceList();
    // Start and stop are the two kinds taken here; another type is logged and changes nothing.
    if (actionType == QZCueAction::kSEQStartAction)
        sequences.executeSEQStart(parameter);
    else if (actionType == QZCueAction::kSEQStopAction)
        sequences.executeSEQStop(parameter);
    else
        CTLog::log(QStringLiteral("Sequence action %1 is not known.").arg(actionType));
}

void QZRemoteEffectsAdapter::nextAllFaders()
{
    QZFaderList &faders = m_playback.faderList();
    // The count is read again on each pass, so the loop follows the list as it is.
    for (qint64 i = 0; i < faders.numberOfFaders(); ++i)
        faders.nextForFaderIndex(i);
}

void QZRemoteEffectsAdapter::prevAllFaders()
{
    QZFaderList &faders = m_playback.faderList();
    for (qint64 i = 0; i < faders.numberOfFaders(); ++i)
        faders.prevForFaderIndex(i);
}

void QZRemoteEffectsAdapter::setLevelFaderIndex(float percent, int index)
{
    // The value stays in percent and the index is passed on as it came, without a range check
    // here.
    m_playback.faderList().setLevelFaderIndex(double(percent), index);
}

void QZRemoteEffectsAdapter::nextForFaderIndex(int index)
{
    m_playback.faderList().nextForFaderIndex(index);
}

void QZRemoteEffectsAdapter::prevForFaderIndex(int index)
{
    m_playback.faderList().prevForFaderIndex(index);
}

void QZRemoteEffectsAdapter::faderOSCMessageReceived(const QZOSCMessage &message)
{
    // The fader's level fed back to its address skips the surface that moved it.
    const auto sender = QZOSCSenderInterface::sharedOSCSenderInterface();
    // The skip is set before the fader moves, so it is in place when the new level is sent out. It
    // names both address and port of the source, and applies just to addresses that end in
    // "level".
    if (sender && message.lastAddressPart() == QLatin1String("level"))
        sender->disableToPreventLoopback(message.addressPatternString(),
                                         {message.sourceAddress(), message.sourcePort()});
    // The first argument is passed along for every fader address, not just for levels.
    m_playback.faderList().faderOSCMessageReceived(message.addressPattern(), double(message.floatAtIndex(0)));
}

} // namespace tessaline
