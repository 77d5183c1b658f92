// Received OSC messages drive a show: any packet from the network, decoded and
// dispatched through every built-in address and the show's user actions, must
// leave the show sound (no crash, no out-of-range channel, address or fader).
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "remote/QZOSCInterfaceDelegate.h"
#include "remote/QZOSCPacketDecoder.h"
#include "remote/QZRemoteCommandLine.h"
#include "remote/QZRemoteControl.h"
#include "remote/QZRemoteEffects.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace tessaline;

namespace {

// Copies each decoded message into a vector, so dispatch starts only after the decoder has
// returned and one packet may yield none, one or several messages.
class Collector : public QZOSCInterfaceDelegate
{
public:
    void oscMessageReceived(const QZOSCMessage &message) override { messages.push_back(message); }
    void oscInterfaceErrorLevel(const QString &, int) override {}
    std::vector<QZOSCMessage> messages;
};

// Takes every command and keeps nothing, so that inputs stay independent.
class QuietCommandLine : public QZRemoteCommandLine
{
public:
    explicit QuietCommandLine(QZCueDocument &document) : m_doc(document) {}
    void addCharacterFromOSCStringToCommandLine(const QString &) override {}
    void interpretExternalCommandString(const QString &) override {}
    void doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(const QString &, int, bool, bool, bool) override {}
    void replaceNumberAtEndOfCommandLine(qint64) override {}
    // Hands out the show's real live cue, so code that asks for the current cue works on the same
    // 100 channels that playback uses.
    std::shared_ptr<QZCue> currentCueForCommand() const override { return m_doc.liveCue(); }
    // A fixed answer, so what a message does with the last command does not depend on an earlier
    // input.
    QString lastCommand() const override { return QStringLiteral("1&2"); }
    void markSelected() override {}
    void unmarkSelected() override {}
    void unmarkLiveCue() override {}
    void deltaLevels(double) override {}
    void setCueField(const std::shared_ptr<QZCue> &, const QString &, const QString &) override {}

private:
    QZCueDocument &m_doc;
};

// Drops every effect and sequence request, but checks the arguments of the fader calls, since
// those numbers can come from the packet.
class QuietEffects : public QZRemoteEffects
{
public:
    QString executeEFXScript(const QString &) override { return {}; }
    QString executeSEQScript(const QString &) override { return {}; }
    void executeEffectAction(int, const QString &) override {}
    void executeSequenceAction(int, const QString &) override {}
    void nextAllFaders() override {}
    void prevAllFaders() override {}
    void setLevelFaderIndex(float percent, int index) override { check(index, percent >= 0 && percent <= 100); }
    void nextForFaderIndex(int index) override { check(index, true); }
    void prevForFaderIndex(int index) override { check(index, true); }
    void faderOSCMessageReceived(const QZOSCMessage &) override {}

private:
    // Aborts on a negative index or a level outside 0 to 100: 100 passes, 100.5 does not. A NaN
    // percent fails both comparisons in the caller and so aborts too. There is no upper limit on
    // the index here.
    static void check(int index, bool levelInRange)
    {
        if (index < 0 || !levelInRange)
            std::abort();
    }
};

struct Show
{
    Show()
    {
        const auto setup = doc.channelsSetup();
        setup->initializeNumberOfChannels(100);
        setup->patchOneToOne();
        setup->makeSubchannelRefs();
        doc.liveCue()->setupWithQZChannelsSetup(setup.get());
        doc.setModeToLive(true);
        playback = std::make_unique<QZDocumentPlayback>(doc);
        // The remote control is given playback by dereferencing it, so playback must be created
        // first. The command line and effects already exist, as members are initialised before
        // this body runs.
        remote = std::make_unique<QZRemoteControl>(QZRemoteShow{doc, *playback, &commandLine, &effects});
        remote->oscActions().addNewOSCAction() = QZOSCAction(QStringLiteral("/fader/1"), QStringLiteral("1@%p;master@%p"));
        remote->oscActions().addNewOSCAction() = QZOSCAction(QStringLiteral("/x/*"), QStringLiteral("?GO|STOP;%m(0,1,0,100)"));
        CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("respond_to_qlab"));
    }
    // Declaration order matters: commandLine binds to doc and so must follow it. Destruction runs
    // in reverse, so remote goes first, while everything it was given still exists.
    QZCueDocument doc;
    std::unique_ptr<QZDocumentPlayback> playback;
    QuietCommandLine commandLine{doc};
    QuietEffects effects;
    std::unique_ptr<QZRemoteControl> remote;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built on the first call and kept for the whole process, so the set-up is paid for once and
    // changes made to the show carry over to later inputs.
    static Show show;
    Collector collector;
    QZOSCPacketDecoder decoder(&collector);
    decoder.packetReceived(data, size);
    for (const QZOSCMessage &message : collector.messages)
        show.remote->dispatcher().oscMessageReceived(message);
    const float master = show.playback->masterLevel();
    // Written as a negated range so that NaN, for which both comparisons are false, aborts as
    // well. The master runs from 0 to 1, unlike the fader percentages.
    if (!(master >= 0 && master <= 1))
        std::abort();
    return 0;
}
