// A show's effects driven from an OSC surface: real OSC in on 127.0.0.1
// (liblo's oscsend as the peer) reaching the show's effect list through the
// show's remote control.
#include "common/WaitFor.h"
#include "LoopbackOSCIn.h"

#include "app/QZOSCInService.h"
#include "app/QZShowRemoteControl.h"
#include "cues/QZCueAction.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"
#include "playback/QZFadeBufferManager.h"

#include <gtest/gtest.h>

#include <QProcess>

using namespace tessaline;

namespace {

// A small show of 16 channels patched one to one, with cues 1 and 2 and an effect named Chase that
// steps between them. The remote control is built on the document and its playback, and a real OSC
// input listens on a loopback port.
class RemoteEffects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shared buffer manager is set before playback and remote control exist and withdrawn
        // only after both are gone, so neither is ever alive without it.
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        const auto setup = doc.channelsSetup();
        setup->initializeNumberOfChannels(16);
        setup->patchOneToOne();
        setup->makeSubchannelRefs();
        doc.liveCue()->setupWithQZChannelsSetup(setup.get());
        playback = std::make_unique<QZDocumentPlayback>(doc);
        remote = std::make_unique<QZShowRemoteControl>(doc, *playback);
        for (int n = 1; n <= 2; ++n) {
            auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(float(n), true, setup.get());
            // Cue 1 gets channel 1 at 100 and cue 2 gets channel 2 at 100, which gives the effect
            // two different looks.
            doc.setCueChannelSubindexLevel(cue, n, 0, 100);
        }
        playback->effectList().addNewPresetEffect();
        chase = playback->effectList().effectAtIndex(0);
        chase->setName(QStringLiteral("Chase"));
        // The references 1 and 2 match the numbers of the two cues made above.
        chase->setPresetReferences({1, 2});

        // The port is 0 until this call fills it in, and oscsend() addresses its messages to it.
        oscIn = startLoopbackOSCIn(port);
        ASSERT_TRUE(oscIn);
    }
    void TearDown() override
    {
        // The input goes first so that no message arrives while the rest is taken down. The remote
        // control follows before the playback it was given a reference to.
        oscIn.reset();
        playback->effectList().stopAllEffects();
        remote.reset();
        playback.reset();
        manager.stopALL();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    // Runs the command line tool and blocks until it exits. Exit code 0 only says that the message
    // was sent, not that the show has acted on it, so callers wait for the effect with waitFor().
    // The value travels as text and is sent as a float.
    void oscsend(const QString &address, const QString &value)
    {
        ASSERT_EQ(QProcess::execute(QStringLiteral("oscsend"), {QStringLiteral("127.0.0.1"), QString::number(port),
                                                                 address, QStringLiteral("f"), value}),
                  0);
    }

    // Members are destroyed in reverse order, so the manager and the document outlive what is
    // built on them, even when SetUp() stops early.
    QZFadeBufferManager manager;
    QZCueDocument doc;
    std::unique_ptr<QZDocumentPlayback> playback;
    std::unique_ptr<QZShowRemoteControl> remote;
    std::unique_ptr<QZOSCInService> oscIn;
    std::shared_ptr<QZEffect> chase;
    quint16 port = 0;
};

// The surface's buttons start a named effect, set its rate from the fader's
// value and stop it; an unknown name and a button released (0) change nothing.
TEST_F(RemoteEffects, OSCWordsStartSetTheRateOfAndStopANamedEffect)
{
    oscsend(QStringLiteral("/cmd.tessaline/EFXstart:Nothing"), QStringLiteral("1.0"));
    oscsend(QStringLiteral("/cmd.tessaline/EFXstart:Chase"), QStringLiteral("0.0"));
    oscsend(QStringLiteral("/cmd.tessaline/EFXstart:Chase"), QStringLiteral("1.0"));
    ASSERT_TRUE(waitFor([&] { return chase->effectIsRunning(); }));

    // Without a range the fader value is the rate itself.
    oscsend(QStringLiteral("/cmd.tessaline/EFXrate:Chase"), QStringLiteral("0.5"));
    EXPECT_TRUE(waitFor([&] { return chase->rate() == 0.5; }));
    // The range after the question mark is in percent: 50 + 0.5 * (200 - 50) = 125, so the rate is
    // 1.25. Both expected rates are exact in binary, which is why == will do.
    oscsend(QStringLiteral("/cmd.tessaline/EFXrate:Chase?50,200"), QStringLiteral("0.5"));
    EXPECT_TRUE(waitFor([&] { return chase->rate() == 1.25; }));

    oscsend(QStringLiteral("/cmd.tessaline/EFXstop:Chase"), QStringLiteral("1.0"));
    EXPECT_TRUE(waitFor([&] { return !chase->effectIsRunning(); }));
}

// Effect cue actions reach the same list.
TEST_F(RemoteEffects, EffectCueActionsReachTheShowsEffects)
{
    // The adapter is called directly, without OSC in between. Its actions have taken effect when
    // the call returns, so nothing is waited for.
    QZRemoteEffectsAdapter effects(*playback);
    effects.executeEffectAction(QZCueAction::kEFXStartAction, QStringLiteral("Chase"));
    EXPECT_TRUE(chase->effectIsRunning());
    // The name stands before the @ and the master level after it, so this sets Chase to 40.
    effects.executeEffectAction(QZCueAction::kEFXMasterAction, QStringLiteral("Chase@40"));
    EXPECT_DOUBLE_EQ(chase->masterLevel(), 40);
    effects.executeEffectAction(QZCueAction::kEFXStopAction, QStringLiteral("Chase"));
    EXPECT_FALSE(chase->effectIsRunning());
}

} // namespace
