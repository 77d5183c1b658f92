// A level set by hand (over OSC, as a surface sets it) is a captured level of
// the live cue: every later GO keeps it, whenever it was set (during a fade,
// after one, just before a GO), unless "unmark_on_go" releases it at the GO.
// Driven on a test clock whose output passes the test runs, judged on the
// Art-Net wire once every fade has ended.
#include "common/LoopbackArtNet.h"
#include "LoopbackOSCIn.h"

#include "app/QZOSCInService.h"
#include "app/QZShowRemoteControl.h"
#include "dmx/QZDMXPagesConfig.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDMXOutputInterface.h"

#include "../playback/ShowFixture.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <array>
#include <vector>

namespace tessaline::test {
namespace {

using namespace std::chrono_literals;

constexpr int kManualChannel = 45; // in no cue
constexpr double kFade = 5.0;

// A show of 100 dimmers on a test clock, its cues 1-8 fading channels 1-10
// in 5 s, OSC in on 127.0.0.1, Art-Net out to a receiver on 127.0.0.1.
class ManualStage
{
public:
    explicit ManualStage(bool unmarkOnGo)
    {
        CTUserDefaults &prefs = CTUserDefaults::standardUserDefaults();
        prefs.setBoolForKey(false, QStringLiteral("no_double_go"));
        prefs.setBoolForKey(unmarkOnGo, QStringLiteral("unmark_on_go"));
        QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
        EXPECT_EQ(openLoopbackReceiver(m_receiver), 0);
        m_artnet = loopbackArtNetInterface(m_receiver.localPort());
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        manager.setInterfacesForDMXOutput({std::make_shared<QZDMXEthernetOutput>(m_artnet)});
        show = std::make_unique<Show>(clock, &manager);
        for (int n = 1; n <= 8; ++n)
            show->cue(float(n), 1, 10, n % 2 ? 100 : 50, kFade, kFade);
        show->doc.setModeToLive(true);
        remote = std::make_unique<QZShowRemoteControl>(show->doc, *show->playback, clock);
        oscIn = startLoopbackOSCIn(m_oscPort);
        EXPECT_TRUE(oscIn);
        show->live().setGoCueFieldText(QStringLiteral("1"));
        m_start = clock->now();
    }
    ~ManualStage()
    {
        oscIn.reset();
        remote.reset();
        show.reset();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
        m_artnet->close();
        QZDMXPagesConfig::releaseSharedDMXPagesConfig();
        CTUserDefaults &prefs = CTUserDefaults::standardUserDefaults();
        prefs.removeObjectForKey(QStringLiteral("no_double_go"));
        prefs.removeObjectForKey(QStringLiteral("unmark_on_go"));
    }
    // Output passes every 50 ms of the clock up to t seconds after the start.
    void passTo(double t)
    {
        while (clock->now() < m_start + t - 1e-9) {
            clock->set(std::min(clock->now() + 0.05, m_start + t));
            manager.runPass();
            drainEvents();
        }
    }
    void go() { show->live().go(); }
    // The surface sets the channel; taken once the live cue holds it.
    bool oscLevel(double fraction)
    {
        const int sent = QProcess::execute(QStringLiteral("oscsend"),
                                           {QStringLiteral("127.0.0.1"), QString::number(m_oscPort),
                                            QStringLiteral("/qzchannel/%1").arg(kManualChannel), QStringLiteral("f"),
                                            QString::number(fraction)});
        return sent == 0 && waitFor([&] { return show->doc.liveCue()->markForChannelSubindex(kManualChannel, 0); });
    }
    // After the fades have ended: what the wire settles on at the slot,
    // -1 when nothing came.
    int settledLevel(int expected)
    {
        for (int i = 0; i < 60; ++i) {
            clock->advance(0.05);
            manager.runPass();
            drainEvents();
            std::array<char, 1024> packet{};
            qint64 n;
            while ((n = m_receiver.receive(packet.data(), packet.size(), 20ms, nullptr)) > 0)
                m_last.assign(packet.data(), packet.data() + n);
            const auto value = artDmxSlot(m_last.data(), qint64(m_last.size()), kManualChannel);
            if (value && *value == expected && !show->buffer().fading())
                return expected;
        }
        const auto value = artDmxSlot(m_last.data(), qint64(m_last.size()), kManualChannel);
        return value ? int(*value) : -1;
    }

    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    std::unique_ptr<Show> show;
    std::unique_ptr<QZShowRemoteControl> remote;
    std::unique_ptr<QZOSCInService> oscIn;

private:
    UdpSocket m_receiver;
    std::shared_ptr<QZDMXEthernetInterface> m_artnet;
    quint16 m_oscPort = 0;
    double m_start = 0;
    std::vector<char> m_last;
};

// Cue 1 runs at 0 s; the level comes at levelAt, the further GOs at goAt.
// With the level set between passes and a GO at the same time, the GO comes
// before any pass has taken the level.
struct Ordering
{
    const char *name;
    double levelAt;
    std::vector<double> goAt;
};

const Ordering kOrderings[] = {
    {"in the fade, GOs through the fade-out", 1.0, {1.05, 1.5, 2.0, 2.5, 3.0}},
    {"in the fade, two GOs", 1.0, {1.05, 3.0}},
    {"in the fade, one GO", 1.0, {1.05}},
    {"in the fade, GOs from before any pass took it", 1.0, {1.0, 1.5, 2.0, 2.5, 3.0}},
    {"after the fade, GOs later", 6.0, {7.0, 7.5}},
    {"after the fade, a GO before any pass took it", 6.0, {6.0, 6.5}},
};

void runOrdering(ManualStage &stage, const Ordering &ordering)
{
    stage.go();
    stage.passTo(ordering.levelAt);
    ASSERT_TRUE(stage.oscLevel(0.6));
    for (const double at : ordering.goAt) {
        stage.passTo(at);
        stage.go();
    }
    stage.passTo(ordering.goAt.back() + kFade + 0.5);
}

TEST(ManualLevelAtGo, ALevelSetByHandIsKeptByEveryLaterGoWheneverItWasSet)
{
    for (const Ordering &ordering : kOrderings) {
        SCOPED_TRACE(ordering.name);
        ManualStage stage(false);
        runOrdering(stage, ordering);
        EXPECT_EQ(stage.settledLevel(153), 153) << "the level set, 60 %";
    }
}

TEST(ManualLevelAtGo, UnmarkOnGoReleasesTheLevelAtTheNextGoWheneverItWasSet)
{
    for (const Ordering &ordering : kOrderings) {
        SCOPED_TRACE(ordering.name);
        ManualStage stage(true);
        runOrdering(stage, ordering);
        EXPECT_EQ(stage.settledLevel(0), 0) << "released: the channel is in no cue";
    }
}

} // namespace
} // namespace tessaline::test
