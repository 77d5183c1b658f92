#pragma once

#include "app/QZRemoteCommandLineAdapter.h"
#include "app/playback/QZRemoteEffectsAdapter.h"
#include "app/integration/QZShowUpload.h"
#include "app/scripting/QZShowScripting.h"
#include "commandline/QZCommandLineController.h"
#include "commandline/QZCommandLineFeedback.h"
#include "dmx/QZDocumentDMXInput.h"
#include "remote/QZMIDIShowControl.h"
#include "remote/QZMSCRemoteMIDIOut.h"
#include "remote/QZOSCActionFeedback.h"
#include "playback/QZPlaybackFeedback.h"
#include "remote/QZRemoteControl.h"

#include <memory>

namespace tessaline {

class QZCueDocument;
class QZDocumentPlayback;

// Remote control of one open show, wired at start-up: the show's command line
// (which remote keys and commands type into, and whose record questions a
// remote Enter or Clear answers) and the show's remote control, which takes
// every received OSC message and runs the cue actions that reach beyond
// playback, and its MIDI side (action table, MSC and the live entries).
// Effect, sequence and fader words and actions reach the show's lists.
// Sub, master and manual levels, live channels and the cue fade's progress
// go back to OSC and MIDI controllers as feedback. Made after the show's playback and released before it.
// Main thread.
class QZShowRemoteControl final : public QZPlaybackFeedback, public QZCommandLineFeedback
{
public:
    QZShowRemoteControl(QZCueDocument &document, QZDocumentPlayback &playback,
                        std::shared_ptr<const QZPlaybackClock> clock = QZPlaybackClock::steadyClock());
    ~QZShowRemoteControl() override;
    QZShowRemoteControl(const QZShowRemoteControl &) = delete;
    QZShowRemoteControl &operator=(const QZShowRemoteControl &) = delete;

    QZCommandLineController &commandLine() { return m_commandLine; }
    QZRemoteControl &remote() { return m_remote; }
    QZMIDIShowControl &midi() { return m_midi; }
    QZRemoteCommandLineAdapter &commandLineAdapter() { return m_adapter; }
    QZShowScripting &scripting() { return m_scripting; }
    // Received DMX read into the show.
    QZDocumentDMXInput &dmxInput() { return m_dmxInput; }
    QZShowUpload &upload() { return m_upload; }

    void subChangedLevel(const QZSub &sub, float level) override;
    void liveChannelsChanged() override;
    void masterChanged(float level) override;
    void manualChanged(float level) override;
    void fadeProgressChanged(double up, double down) override;
    void fadeEnded() override;
    bool followsEveryFadeStep() const override;
    void runningFadeStringChanged(const QString &text) override;
    void runningCueChanged(const QString &text) override;
    void nextCueChanged(const QString &number) override;
    void lastCueChanged(const QString &number) override;
    // On an OSC sender: the levels of every sub, the masters and the
    // command line go out (also when the sender finds its surface,
    // "oscOutFoundConnection").
    bool synchRemoteSurfaces(bool fromNotification) override;

    // The command line's echo to OSC surfaces.
    void commandLineChanged(const std::optional<QString> &text) override;
    void dimmerCheckChanged(const QString &dimmer) override;
    void runUpdateScript() override;
    void runUpdateScriptImmediately() override;

private:
    // The show's OSC action table as feedback targets, as it stands now.
    QZOSCActionFeedback oscActionFeedback();
    // Every live level, as blocks of channel records, to "/qzchannels/".
    void sendAllChannels();

    QZCueDocument &m_document;
    QZDocumentPlayback &m_playback;
    QZCommandLineController m_commandLine;
    QZRemoteCommandLineAdapter m_adapter;
    QZMSCRemoteMIDIOut m_midiOut;
    QZRemoteEffectsAdapter m_effects;
    QZRemoteControl m_remote;
    QZMIDIShowControl m_midi;
    QZDocumentDMXInput m_dmxInput;
    QZShowScripting m_scripting;
    QZShowUpload m_upload;
};

} // namespace tessaline
