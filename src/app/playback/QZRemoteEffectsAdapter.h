#pragma once

#include "remote/QZRemoteEffects.h"

namespace tessaline {

class QZDocumentPlayback;

// Remote control's view of a show's effects, sequences and faders: the
// EFX and SEQ command texts and cue actions go to the show's effect and
// sequence lists, fader words and "/fader.tessaline" messages to its faders.
// Holds the show's playback unretained; it outlives the adapter.
// Main thread (remote control hands its work here on the main thread).
class QZRemoteEffectsAdapter final : public QZRemoteEffects
{
public:
    explicit QZRemoteEffectsAdapter(QZDocumentPlayback &playback) : m_playback(playback) {}

    QString executeEFXScript(const QString &script) override;
    QString executeSEQScript(const QString &script) override;
    void executeEffectAction(int actionType, const QString &parameter) override;
    void executeSequenceAction(int actionType, const QString &parameter) override;
    void nextAllFaders() override;
    void prevAllFaders() override;
    void setLevelFaderIndex(float percent, int index) override;
    void nextForFaderIndex(int index) override;
    void prevForFaderIndex(int index) override;
    void faderOSCMessageReceived(const QZOSCMessage &message) override;

private:
    QZDocumentPlayback &m_playback;
};

} // namespace tessaline
