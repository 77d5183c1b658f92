#include "common/LoopbackArtNet.h"
#include "common/ShippedHead.h"
#include "ShowFixture.h"

#include "commandline/QZCommandLineController.h"
#include "platform/CTError.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"
#include "playback/QZFadeBuffer.h"

#include "dmx/QZDMXEthernetInterface.h"
#include "foundation/CTXMLObject.h"
#include "dmx/QZDMXPagesConfig.h"
#include "platform/UdpSocket.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>

using namespace tessaline;
using namespace tessaline::test;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// Notes when each pass began writing and, given the loop, how many looks at
// the displays it had made by then (allocation-free, output thread).
class TimedOutput : public QZDMXOutputInterface
{
public:
    explicit TimedOutput(std::shared_ptr<QZDMXOutputInterface> inner, const QZFadeBufferManager *manager = nullptr)
        : m_inner(std::move(inner)), m_manager(manager)
    {
    }
    void prepareBufferForWrite() override
    {
        if (m_manager)
            m_looksAtLastPass.store(m_manager->displayLookCount());
        const int n = m_count.load();
        if (n < int(m_times.size())) {
            m_times[size_t(n)] = Clock::now();
            m_count.store(n + 1);
        }
        m_inner->prepareBufferForWrite();
    }
    void writeToBufferAddressUseProfiles(Levels l, QZDMXAddressUse u, Levels p) override
    {
        m_inner->writeToBufferAddressUseProfiles(l, u, p);
    }
    void addToBufferAddressUseProfiles(Levels l, QZDMXAddressUse u, Levels p) override
    {
        m_inner->addToBufferAddressUseProfiles(l, u, p);
    }
    void finishBufferWrite() override { m_inner->finishBufferWrite(); }
    int count() const { return m_count.load(); }
    Clock::time_point at(int i) const { return m_times[size_t(i)]; }
    quint64 looksAtLastPass() const { return m_looksAtLastPass.load(); }

private:
    std::shared_ptr<QZDMXOutputInterface> m_inner;
    const QZFadeBufferManager *m_manager;
    std::atomic<quint64> m_looksAtLastPass{0};
    std::array<Clock::time_point, 4096> m_times{};
    std::atomic<int> m_count{0};
};

// A new show of 100 channels: cue 1 brings channels 1-10 to full in 4 s. After
// GO, the real Main Output Loop sends ArtDmx to a receiver on 127.0.0.1.
TEST(EndToEnd, GoFadesArtDmxOnLoopback)
{
    QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
    UdpSocket receiver;
    ASSERT_EQ(openLoopbackReceiver(receiver), 0);

    auto artnet = loopbackArtNetInterface(receiver.localPort());
    auto timed = std::make_shared<TimedOutput>(std::make_shared<QZDMXEthernetOutput>(artnet));

    {
        QZFadeBufferManager manager;
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        manager.setInterfacesForDMXOutput({timed});
        Show show(QZPlaybackClock::steadyClock(), &manager);
        show.cue(1, 1, 10, 100, 4, 4);
        show.live().setGoCueFieldText(QStringLiteral("1"));
        // Packets before the GO (the patched, dark show) are not part of the fade.
        ASSERT_TRUE(waitFor([&] { return manager.isWaiting(); }));
        const int before = timed->count();
        while (true) {
            std::array<char, 1024> skip{};
            if (receiver.receive(skip.data(), skip.size(), 0ms, nullptr) < 0)
                break;
        }

        const Clock::time_point go = Clock::now();
        show.live().go();
        struct Sample { double t; int level; };
        std::vector<Sample> samples;
        const Clock::time_point deadline = go + 15s;
        while (Clock::now() < deadline) {
            std::array<char, 1024> packet{};
            const qint64 n = receiver.receive(packet.data(), packet.size(), 200ms, nullptr);
            if (n < 18 + 10 || std::memcmp(packet.data(), "Art-Net", 8) != 0 || quint8(packet[9]) != 0x50)
                continue;
            const double t = std::chrono::duration<double>(Clock::now() - go).count();
            samples.push_back({t, quint8(packet[18])});
            EXPECT_EQ(quint8(packet[18 + 9]), quint8(packet[18])) << "channels 1-10 fade together";
            EXPECT_EQ(quint8(packet[18 + 10]), 0);
            if (samples.back().level == 255)
                break;
        }
        ASSERT_FALSE(samples.empty());
        ASSERT_EQ(samples.back().level, 255);
        const double period = manager.outputSpeed();
        // A level is never ahead of the clock (it was sent before it arrived),
        // the fade never goes back, and full comes no earlier than 4 s.
        int previous = 0;
        bool near64 = false, near128 = false;
        for (const Sample &s : samples) {
            EXPECT_LE(s.level, std::lround(255 * s.t / 4) + 1) << s.t;
            EXPECT_GE(s.level, previous);
            previous = s.level;
            near64 |= std::abs(s.level - 64) <= 8;
            near128 |= std::abs(s.level - 128) <= 8;
        }
        EXPECT_TRUE(near64);
        EXPECT_TRUE(near128);
        EXPECT_GE(samples.back().t, 4.0 - period);
        // Passes start on a grid one period apart: the median spacing is the
        // period, and a start only comes early to make up for ones that came late.
        const int after = timed->count();
        ASSERT_GT(after - before, 100);
        std::vector<Clock::time_point> starts;
        for (int i = before; i < after; ++i)
            starts.push_back(timed->at(i));
        const StartGaps gaps(starts, period);
        EXPECT_NEAR(gaps.median, period, 0.0005);
        EXPECT_EQ(gaps.earlyUnexplained, 0);
        show.playback.reset();
        manager.stopALL();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    artnet->close();
    QZDMXPagesConfig::releaseSharedDMXPagesConfig();
}

// A show whose display refresh stays pending: its main thread never runs it.
struct PendingDisplayOwner : RecordingOwner
{
    bool updateDisplayOnOutputLoop() override { return true; }
};

// While only a display refresh is pending, the loop looks at the display
// every period but computes and sends nothing; a level change then goes out
// on 127.0.0.1 in the next pass, without waiting for the next look.
TEST(EndToEnd, ALevelChangeIsNotHeldBackByAPendingDisplayRefresh)
{
    QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
    UdpSocket receiver;
    ASSERT_EQ(openLoopbackReceiver(receiver), 0);
    auto artnet = loopbackArtNetInterface(receiver.localPort());
    {
        QZFadeBufferManager manager;
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        auto output = std::make_shared<TimedOutput>(std::make_shared<QZDMXEthernetOutput>(artnet), &manager);
        manager.setInterfacesForDMXOutput({output});
        PendingDisplayOwner owner;
        auto buffer = std::make_shared<QZFadeBuffer>(&owner);
        manager.addFadeBuffer(buffer);
        const auto setLevel = [&](double level) {
            buffer->prepareFadeWithChannelLevelRefsCueTimeCuePartsChannelsSetup(levelRefs({level}), cueTime(0, 0), 1,
                                                                                nullptr, nullptr);
            buffer->startFade();
        };
        const auto received = [&](quint8 value) {
            const Clock::time_point deadline = Clock::now() + 10s;
            while (Clock::now() < deadline) {
                std::array<char, 1024> packet{};
                const qint64 n = receiver.receive(packet.data(), packet.size(), 200ms, nullptr);
                if (n > 0 && artDmxSlot(packet.data(), n, 1) == value)
                    return true;
            }
            return false;
        };

        setLevel(100);
        ASSERT_TRUE(received(255));
        // A look means no pass was wanted any more; from then on only looks.
        ASSERT_TRUE(waitFor([&] { return manager.displayLookCount() >= 1; }));
        const quint64 passes = manager.passCount();
        const quint64 sent = artnet->sendCount();
        const quint64 looks = manager.displayLookCount();
        ASSERT_TRUE(waitFor([&] { return manager.displayLookCount() >= looks + 3; }));
        EXPECT_EQ(manager.passCount(), passes);
        EXPECT_EQ(artnet->sendCount(), sent);

        // At most a look already under way when the change came.
        const quint64 looksBefore = manager.displayLookCount();
        setLevel(50);
        ASSERT_TRUE(received(128));
        EXPECT_LE(output->looksAtLastPass(), looksBefore + 1);
        // The pass is counted once its packets are out: the count may follow them.
        EXPECT_TRUE(waitFor([&] { return manager.passCount() > passes; }));

        buffer->fadeBufferOwnerWillClose();
        manager.stopALL();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    artnet->close();
    QZDMXPagesConfig::releaseSharedDMXPagesConfig();
}

// The shipped profile of that name made channel 1 of the show, at address
// 1; the dimmers move past it. Answers the head's one part (nullptr when the
// profile cannot be read).
std::shared_ptr<QZChannelPart> patchShippedHeadAsChannelOne(Show &show, const QString &name)
{
    const auto head = shippedHeadAtAddress(name, 1);
    if (!head)
        return nullptr;
    const auto part = head->parts().first();
    const auto setup = show.doc.channelsSetup();
    for (qint64 c = 2; c <= 100; ++c)
        setup->channelTemplateForNumber(c)->clearAddresses();
    if (!setup->replaceChannelTemplateAtIndex(0, head))
        return nullptr;
    setup->makeSubchannelRefs();
    show.doc.updateForChangeToPatchTable();
    return part;
}

} // namespace

// The shipped moving heads, patched at address 1 and brought to full by a
// cue that sets nothing else: every parameter no cue sets goes out at 0, and
// the profiles' defined values at 0 are the lit ones (the strobe open, the
// wheels open), so the fixture lights. Judged on ArtDmx from 127.0.0.1.
TEST(EndToEnd, TheShippedMovingHeadsLightAtFullWithNothingElseSet)
{
    QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
    for (const char *name : {"Moving Spot 16-bit", "Moving Wash 16-bit"}) {
        SCOPED_TRACE(name);

        UdpSocket receiver;
        ASSERT_EQ(openLoopbackReceiver(receiver), 0);
        auto artnet = loopbackArtNetInterface(receiver.localPort());
        {
            auto clock = std::make_shared<QZTestClock>();
            QZFadeBufferManager manager(false, clock);
            QZFadeBufferManager::setSharedFadeBufferManager(&manager);
            manager.setInterfacesForDMXOutput({std::make_shared<QZDMXEthernetOutput>(artnet)});
            Show show(clock, &manager);
            const auto part = patchShippedHeadAsChannelOne(show, QLatin1String(name));
            ASSERT_TRUE(part);

            show.cue(1, 1, 1, 100, 0, 0);
            show.live().goToCueNamed(QStringLiteral("1"));
            clock->advance(0.1);
            manager.runPass();

            const auto intensity = part->subchannelForSubindex(0);
            ASSERT_TRUE(intensity);
            std::array<char, 1024> packet{};
            qint64 n = -1;
            const Clock::time_point deadline = Clock::now() + 10s;
            while (Clock::now() < deadline) {
                n = receiver.receive(packet.data(), packet.size(), 200ms, nullptr);
                if (n > 0 && artDmxSlot(packet.data(), n, int(intensity->address())) == 255)
                    break;
                n = -1;
            }
            ASSERT_GT(n, 0) << "the head at full on the wire";
            for (const auto &sc : part->subchannels()) {
                const auto byte = artDmxSlot(packet.data(), n, int(sc->address()));
                ASSERT_TRUE(byte);
                if (sc->subindex() == 0) {
                    EXPECT_EQ(*byte, 255);
                    continue;
                }
                EXPECT_EQ(*byte, 0) << "subindex " << sc->subindex() << ": what no cue sets goes out at 0";
                if (sc->values()) {
                    EXPECT_EQ(sc->valueForDefinedValueAtLevel(float(*byte * 100.0 / 255)), QStringLiteral("Open"))
                        << sc->key().toStdString();
                }
            }
            show.playback.reset();
            QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
        }
        artnet->close();
    }
    QZDMXPagesConfig::releaseSharedDMXPagesConfig();
}

namespace {

// A show of 100 dimmers on a test clock whose passes the test runs, sending
// Art-Net to a receiver on 127.0.0.1; reads what reaches the receiver.
class ShowOnTheWire
{
public:
    ShowOnTheWire()
    {
        QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
        EXPECT_EQ(openLoopbackReceiver(m_receiver), 0);
        m_artnet = loopbackArtNetInterface(m_receiver.localPort());
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        manager.setInterfacesForDMXOutput({std::make_shared<QZDMXEthernetOutput>(m_artnet)});
        show = std::make_unique<Show>(clock, &manager);
    }
    ~ShowOnTheWire()
    {
        show.reset();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
        m_artnet->close();
        QZDMXPagesConfig::releaseSharedDMXPagesConfig();
    }
    void pass(double seconds = 0.05)
    {
        clock->advance(seconds);
        manager.runPass();
        drainEvents();
    }
    // Runs passes until the newest packet on the wire holds every value at
    // its slot (from 1); false when it never does within 20 s of the clock.
    bool passUntilTheWireCarries(std::initializer_list<std::pair<int, quint8>> slots)
    {
        for (int i = 0; i < 400; ++i) {
            pass();
            std::array<char, 1024> packet{};
            qint64 n;
            while ((n = m_receiver.receive(packet.data(), packet.size(), 20ms, nullptr)) > 0) {
                m_latest.add(packet.data(), n);
                m_last.assign(packet.data(), packet.data() + n);
            }
            if (std::all_of(slots.begin(), slots.end(), [&](const auto &s) { return m_latest.carries(s.first, s.second); }))
                return true;
        }
        return false;
    }
    // What the newest packet holds at the slot (from 1), for messages.
    int slotOnTheWire(int slot) const
    {
        const auto value = artDmxSlot(m_last.data(), qint64(m_last.size()), slot);
        return value ? int(*value) : -1;
    }

    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    std::unique_ptr<Show> show;

private:
    UdpSocket m_receiver;
    std::shared_ptr<QZDMXEthernetInterface> m_artnet;
    LatestArtDmx m_latest;
    std::vector<char> m_last;
};

} // namespace

// A chase of channels 1-3 runs; Stop All, or a cue whose action stops all,
// takes its last step off the wire instead of leaving it at full.
TEST(EndToEnd, StopAllTakesAStoppedChaseOffTheWire)
{
    for (const bool byCueAction : {false, true}) {
        SCOPED_TRACE(byCueAction ? "stopall: action" : "Stop All");
        ShowOnTheWire wire;
        Show &show = *wire.show;
        for (int n = 1; n <= 3; ++n)
            show.cue(float(n), n, n, 100, 0, 0);
        // Cue 4 leaves channels 1-3 dark itself and stops everything else.
        show.cue(4, 1, 3, 0, 0, 0)->setActionsWithString(QStringLiteral("stopall:"));
        QZEffectList &effects = show.playback->effectList();
        effects.addNewPresetEffect();
        const auto chase = effects.effectAtIndex(effects.numberOfEffects() - 1);
        chase->setName(QStringLiteral("Chase"));
        chase->setPresetReferences({1, 2, 3});
        chase->setOverrideTime(true);
        chase->startEffect();
        ASSERT_TRUE(wire.passUntilTheWireCarries({{2, 255}})) << "the chase on the wire";

        if (byCueAction)
            show.live().goToCueNamed(QStringLiteral("4"));
        else
            show.playback->stopAll();
        EXPECT_TRUE(wire.passUntilTheWireCarries({{1, 0}, {2, 0}, {3, 0}}));
        EXPECT_FALSE(chase->effectIsRunning());
    }
}

// The shipped 16-bit spot, its intensity on two slots, exported as USITT
// ASCII and the file opened as a new show: at full and at 80 % the reopened
// show sends both bytes of the intensity as the original did.
TEST(EndToEnd, AnAsciiExportKeepsTheFineByteOfA16BitIntensity)
{
    // The export and import as the ASCII options leave them by default:
    // patch (read over a cleared one) and cues.
    static constexpr const char *kAsciiOptions[] = {"ascii_patch_enabled", "ascii_cues_enabled", "ascii_set_enabled",
                                                    "ascii_subindices_enabled", "ascii_clear_enabled"};
    for (const char *key : kAsciiOptions)
        CTUserDefaults::standardUserDefaults().setBoolForKey(true, QLatin1String(key));
    const std::shared_ptr<void> restore(nullptr, [](void *) {
        for (const char *key : kAsciiOptions)
            CTUserDefaults::standardUserDefaults().removeObjectForKey(QLatin1String(key));
    });
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("spot.asc"));
    qint64 coarse = 0;
    qint64 fine = 0;
    const auto goAndExpect = [&](ShowOnTheWire &wire, const char *cue, quint8 value) {
        wire.clock->advance(1.0); // past the double-GO guard
        wire.show->live().goToCueNamed(QString::fromLatin1(cue));
        EXPECT_TRUE(wire.passUntilTheWireCarries({{int(coarse), value}, {int(fine), value}}))
            << "cue " << cue << ": both intensity bytes at " << int(value) << ", not "
            << wire.slotOnTheWire(int(coarse)) << "," << wire.slotOnTheWire(int(fine));
    };
    {
        ShowOnTheWire wire;
        const auto part = patchShippedHeadAsChannelOne(*wire.show, QStringLiteral("Moving Spot 16-bit"));
        ASSERT_TRUE(part);
        const auto intensity = part->subchannelForSubindex(QZIntensitySubindex);
        ASSERT_TRUE(intensity);
        coarse = intensity->address();
        fine = intensity->fineAddress();
        ASSERT_GT(fine, 0) << "the shipped spot's intensity is 16-bit";
        wire.show->cue(1, 1, 1, 100, 0, 0);
        wire.show->cue(2, 1, 1, 80, 0, 0);
        goAndExpect(wire, "1", 255);
        goAndExpect(wire, "2", 204);
        CTError error;
        ASSERT_TRUE(wire.show->doc.exportASCIIToFile(path, &error)) << error.description().toStdString();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ShowOnTheWire reopened;
    CTError error;
    ASSERT_TRUE(reopened.show->doc.readFromDataOfTypeError(bytes, QString::fromLatin1(QZCueDocument::kAsciiType),
                                                           &error))
        << error.description().toStdString();
    const auto read = reopened.show->doc.channelsSetup()->subchannelForNumberSubindex(1, QZIntensitySubindex);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->address(), coarse);
    EXPECT_EQ(read->fineAddress(), fine) << "the intensity read back is 16-bit";
    goAndExpect(reopened, "1", 255);
    goAndExpect(reopened, "2", 204);
}

// Tracking on: channels 21-30 at 60 % from cue 1 track through cues 2-7,
// each of which records only its own channel; cue 6 follows on into cue 7.
// Cue 3 is edited to 70 % at the command line, then GOs run through cues
// 4 to 6: cue 7, started by cue 6's follow, plays 70 % as cues 4 to 6 did.
// The GOs leave the show as it was: no cue is rewritten and nothing is
// added to undo.
TEST(EndToEnd, ACueStartedByAFollowPlaysWhatItTracksAsAGoWould)
{
    ShowOnTheWire wire;
    Show &show = *wire.show;
    QZCueDocument &doc = show.doc;
    doc.setTrackingMode(true);
    show.cue(1, 21, 30, 60, 0, 0);
    for (int n = 2; n <= 7; ++n)
        show.cue(float(n), n, n, 100, 0, 0, n == 6 ? 0 : -1);
    for (const char *number : {"1", "2", "3", "4", "5", "6"}) {
        show.live().goToCueNamed(QString::fromLatin1(number));
        wire.pass(1.0);
    }
    ASSERT_TRUE(wire.passUntilTheWireCarries({{7, 255}, {21, 153}})) << "a first run at 60 %";
    drainEvents();

    QZCommandLineController commandLine(doc, show.playback.get());
    ASSERT_FALSE(doc.liveMode());
    doc.setCurrentQZCue(doc.cues()->existingCueForCueNumber(3));
    for (QChar c : QStringLiteral("21>30@70\r"))
        commandLine.addCharacterFromStringToCommandLineSetSelection(QString(c), true);
    drainEvents(); // the edit's undo group closes with the event-loop pass
    ASSERT_NEAR(doc.cues()->existingCueForCueNumber(3)->levelForChannelSubindex(21, 0), 70, 0.01);
    const qint64 changes = doc.changeCount();
    const QString lastEdit = doc.undoManager().undoActionName();
    const auto seventh = doc.cues()->existingCueForCueNumber(7);
    const QZCue::ChannelArray stored = seventh->channels();

    for (const char *number : {"4", "5"}) {
        show.live().goToCueNamed(QString::fromLatin1(number));
        EXPECT_TRUE(wire.passUntilTheWireCarries({{21, 179}, {30, 179}})) << "cue " << number;
        wire.pass(1.0);
    }
    show.live().goToCueNamed(QStringLiteral("6"));
    EXPECT_TRUE(wire.passUntilTheWireCarries({{7, 255}, {21, 179}, {30, 179}})) << "cue 7, started by a follow";
    drainEvents();
    EXPECT_EQ(doc.changeCount(), changes) << "GOs alone leave the show as it was";
    EXPECT_EQ(doc.undoManager().undoActionName(), lastEdit);
    EXPECT_TRUE(seventh->channels() == stored) << "the stored cue is not rewritten; what it plays is worked out when asked";
}

// GO cue 4 (5 s) from cue 3, Hold after 2 s, then Stop: nothing runs any
// more (the controls say so), and Back returns to cue 3 instead of running
// the stopped cue 4 again. Without the Hold, the same.
TEST(EndToEnd, BackAfterStoppingAHeldFadeReturnsToTheCueBefore)
{
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "held, then stopped" : "stopped");
        ShowOnTheWire wire;
        Show &show = *wire.show;
        QZLiveController &live = show.live();
        show.cue(3, 1, 1, 40, 0, 0);
        show.cue(4, 1, 1, 100, 5, 5);
        live.goToCueNamed(QStringLiteral("3"));
        ASSERT_TRUE(wire.passUntilTheWireCarries({{1, 102}}));
        wire.pass(1.0);
        ASSERT_EQ(live.goCueField(), QStringLiteral("4"));
        live.go();
        for (int i = 0; i < 40; ++i)
            wire.pass(0.05);
        ASSERT_EQ(live.runningCueLabel(), QStringLiteral("Running:"));
        if (held)
            live.hold(false);
        wire.pass(1.0);
        live.stop();
        drainEvents();
        EXPECT_FALSE(show.playback->liveCueIsRunning());
        EXPECT_FALSE(show.playback->fadeBuffer()->holding()) << "the stopped fade is not held";
        EXPECT_NE(live.runningCueLabel(), QStringLiteral("Running:")) << "nothing runs after Stop";

        live.back();
        EXPECT_TRUE(wire.passUntilTheWireCarries({{1, 102}})) << "back to cue 3";
        wire.pass(1.0);
        drainEvents();
        ASSERT_TRUE(show.doc.liveCue()->currentCue());
        EXPECT_FLOAT_EQ(show.doc.liveCue()->currentCue()->number(), 3);
        EXPECT_FALSE(show.playback->liveCueIsRunning());
        EXPECT_NE(live.runningCueLabel(), QStringLiteral("Running:"));
        for (int i = 0; i < 20; ++i)
            wire.pass(0.5);
        EXPECT_TRUE(wire.passUntilTheWireCarries({{1, 102}})) << "cue 4 does not come back";
    }
}
