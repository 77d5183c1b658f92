#include "remote/QZMIDIActionExecutor.h"

#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSub.h"
#include "document/QZCueDocument.h"
#include "foundation/CTRepeatedLog.h"
#include "platform/CTUserDefaults.h"
#include "platform/MainThread.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "remote/QZMIDIAction.h"
#include "remote/QZMIDIActions.h"
#include "remote/QZMIDICommandLanguage.h"
#include "remote/QZMSCSender.h"

#include <algorithm>

namespace tessaline {

QZMIDIActionExecutor::QZMIDIActionExecutor(QZDocumentPlayback &playback, QZMIDIActions &actions,
                                           std::shared_ptr<QZMIDICommandLanguage> language)
    : m_playback(playback), m_actions(actions), m_language(std::move(language))
{
}

void QZMIDIActionExecutor::executeMIDIActionCommand(const std::shared_ptr<QZMIDIAction> &action)
{
    // "SYNC" sends the table's levels out, so a surface catches up with the console.
    if (action->action() == QLatin1String("SYNC")) {
        m_actions.syncActions();
        return;
    }
    for (const QString &piece : m_language->piecesOfCommand(action->action()))
        if (const auto resolved = m_language->resolvePieceForAction(piece, *action))
            executeMIDIActionCommandString(action, *resolved);
}

void QZMIDIActionExecutor::executeMIDIActionCommandString(const std::shared_ptr<QZMIDIAction> &action,
                                                          const QString &piece)
{
    if (piece.isEmpty())
        return;
    const int velocity = action->velocity();
    const float level = action->level();
    // While a question of the show is open only Hold and Stop act, and the
    // keys ("key=…"), of which the language takes Enter and Clear as the
    // answer: nothing programs the show before the operator has answered.
    if (m_playback.document().questions().holds(piece) && !piece.startsWith(QLatin1String("key="))) {
        CTRepeatedLog::log(QStringLiteral("MIDI: %1 ignored: %2").arg(piece, QLatin1String(QZOperatorQuestions::kOpenMessage)));
        return;
    }
    if (m_language->executeMIDICommandWord(piece, *action, level, velocity))
        return;
    if (m_language->stringRepresentsChannelAtCommand(piece)) {
        const auto &liveCue = m_playback.document().liveCue();
        if (liveCue && liveCue->isRunning() && QZMSCSender::sendChannelsPlaybackOnly())
            return;
        if (QZMSCSender::suppressChannelLoopback()) {
            if (action->receiveIsSuspendedAfterSend())
                return; // the controller echoing what we just sent it
            m_actions.doDisableLiveChannelChange();
        }
        m_language->doSimpleChannelAtCommandMark(
            m_language->replaceVelocityArgumentsInStringLevelVelocity(piece, level, velocity), false);
        return;
    }
    // Queued behind this pass, in the order the pieces issued it; a language
    // gone by then (the show closed) runs nothing.
    postToMainThread([weak = std::weak_ptr<QZMIDICommandLanguage>(m_language), action] {
        if (const auto language = weak.lock())
            language->executeUIMIDIActionCommand(action);
    });
}

void QZMIDIActionExecutor::executeMSCSet(const QList<double> &arguments)
{
    if (arguments.size() < 2)
        return;
    const int control = int(arguments[0]);
    const int value = int(arguments[1]);
    QZCueDocument &doc = m_playback.document();
    if (control >= 0 && control <= 127) {
        const auto sub = std::dynamic_pointer_cast<QZSub>(doc.subs()->existingCueForCueNumber(float(control)));
        if (sub && sub->masterLevel() != value)
            m_playback.setSubMasterLevel(*sub, float(value));
    } else if (control == kGrandMasterControl) {
        m_playback.setMasterLevel(float(value) / 100.0f);
        m_playback.liveController().updateMasterFaderIfNeeded();
    } else if (control >= kFirstChannelControl) {
        if (CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("oscmidi_always_live")) && !doc.liveMode())
            doc.setModeToLive(true);
        // The value is 14 bits wide; a level is a percentage.
        doc.recordCueChannelSubindexLevel(doc.currentCueForMode(doc.displayMode()), control - 512,
                                          doc.currentSubindex(), float(std::clamp(value, 0, 100)));
        m_playback.liveController().updateDisplay();
    }
}

} // namespace tessaline
