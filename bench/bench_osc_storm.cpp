// The show-control doors under a storm, end to end on 127.0.0.1: a surface
// sends "/qzchannel/5" at 5,000 messages a second into the real OSC
// endpoint with a "/cmd.tessaline/GO" every half second, while 64 web
// connections from 127.0.0.2 ask for the show's main page (each
// reconnecting as soon as it is answered) and the show is saved
// halfway, all for BENCH_STORM_SECONDS (default 5). The real Main Output
// Loop writes to an output that notes slot 5, slot 7 and the start of every
// pass. Printed: OSC messages applied or merged (goal: at least 99 %), GOs
// that reached the output and the longest a GO took to get there, how long
// after the last message its value was on the output (goal for both: at
// most 2 output periods), web answers a second (goal: at least 1,000) and
// output gaps (passes more than 2 periods apart; goal: 0).
#include "BenchWebActions.h"
#include "OSCRemoteShow.h"
#include "remote/ConnectionFlood.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "platform/CTError.h"
#include "platform/UdpSocket.h"
#include "playback/QZLiveController.h"
#include "remote/QZNetSharingController.h"
#include "remote/QZOSCSendMessage.h"
#include "remote/QZRemoteControl.h"
#include "remote/QZShowWebPages.h"
#include "platform/CTUserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/resource.h>

using namespace tessaline;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kChannels = 512;

// Notes each pass's start and the bytes of slots 5 and 7 (output thread, no allocation).
class WatchingOutput : public QZDMXOutputInterface
{
public:
    void prepareBufferForWrite() override { m_passStart = Clock::now(); }
    void writeToBufferAddressUseProfiles(Levels l, QZDMXAddressUse, Levels) override { note(l); }
    void addToBufferAddressUseProfiles(Levels l, QZDMXAddressUse, Levels) override { note(l); }
    void finishBufferWrite() override
    {
        const int n = m_passes.load();
        if (n < int(m_starts.size()))
            m_starts[size_t(n)] = m_passStart;
        m_passes.store(n + 1);
    }
    int slot5() const { return m_slot5.load(); }
    // The start of the first pass that carried slot 5 at its current value.
    Clock::time_point slot5Since() const { return m_slot5Since.load(); }
    int slot7() const { return m_slot7.load(); }
    Clock::time_point slot7Since() const { return m_slot7Since.load(); }
    int passes() const { return m_passes.load(); }
    Clock::time_point start(int i) const { return m_starts[size_t(i)]; }
    int capacity() const { return int(m_starts.size()); }

private:
    void note(Levels l)
    {
        if (l.size() < 7)
            return;
        if (l[4] != m_slot5.load()) {
            m_slot5Since.store(m_passStart);
            m_slot5.store(l[4]);
        }
        if (l[6] != m_slot7.load()) {
            m_slot7Since.store(m_passStart);
            m_slot7.store(l[6]);
        }
    }
    Clock::time_point m_passStart;
    std::atomic<int> m_slot5{-1};
    std::atomic<Clock::time_point> m_slot5Since{};
    std::atomic<int> m_slot7{-1};
    std::atomic<Clock::time_point> m_slot7Since{};
    std::atomic<int> m_passes{0};
    std::array<Clock::time_point, 1 << 16> m_starts{};
};

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void runEvents(Clock::duration length)
{
    const auto end = Clock::now() + length;
    while (Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    const char *env = std::getenv("BENCH_STORM_SECONDS");
    const double seconds = env ? std::max(1.0, std::atof(env)) : 5.0;
    CTUserDefaults::standardUserDefaults().setBoolForKey(false, QStringLiteral("no_double_go"));

    const auto output = std::make_shared<WatchingOutput>();
    OSCRemoteShow<QZRemoteControl> show{output,
                                        [](QZCueDocument &doc, QZDocumentPlayback &playback) {
                                            return std::make_unique<QZRemoteControl>(QZRemoteShow{doc, playback});
                                        },
                                        kChannels};
    // Cues 1, 2, 3 ... alternate channel 7 between full and 40 %, at once;
    // each level is the cue's own (marked), so no tracking carries the level
    // before it into the cue.
    const int gos = int(seconds * 2);
    for (int n = 1; n <= gos + 1; ++n) {
        auto cue = show.doc.cues()->cueForCueNumberCreateChannelsSetup(float(n), true, show.doc.channelsSetup().get());
        cue->setUp(0);
        cue->setDown(0);
        cue->setChannelSubindexLevel(7, 0, n % 2 ? 100 : 40);
        cue->setChannelSubindexMark(7, 0, true);
    }
    show.playback->liveController().windowDidBecomeKey();
    show.playback->setLiveCueNextCueWithNumberString(QStringLiteral("1"));
    const double period = show.manager.outputSpeed();

    show.doc.setFileURL(QStringLiteral("/shows/Show"));
    BenchWebActions actions;
    QZShowWebPages page(show.doc, actions, &show.playback->liveController());
    QZNetSharingController::Options options;
    options.bindAddress = QHostAddress::LocalHost;
    options.publish = false;
    QZNetSharingController web(&page, 0, options);
    if (!web.beginNetSharing()) {
        std::printf("the sharing server could not listen on 127.0.0.1\n");
        return 1;
    }
    QTemporaryDir folder;
    UdpSocket sender;
    sender.open();
    sender.bind(UdpSocket::ipv4(127, 0, 0, 1), 0);
    const auto send = [&](const QString &address, float value) {
        const QZOSCSendMessage m = QZOSCSendMessage::messageWithValue(address, value);
        sender.sendTo(m.bytes(), m.length(), UdpSocket::ipv4(127, 0, 0, 1), show.oscPort());
    };
    runEvents(std::chrono::milliseconds(200));

    const QZOSCInbox::Counts countsBefore = show.notifier.counts();
    const int firstPass = output->passes();
    test::ConnectionFlood load(web.chosenPort(), 64,
                               "GET /Show/window.html HTTP/1.1\r\nHost: console\r\nUser-Agent: storm\r\n\r\n",
                               0x7f000002);
    const int count = int(5000 * seconds);
    const int goEvery = 2500;
    std::vector<Clock::time_point> goSent;
    // A GO on its way (the last one sent), and slot 7 before it.
    bool goPending = false;
    int slot7Before = -1;
    double longestGo = 0;
    int gosSeen = 0;
    const auto checkGo = [&] {
        if (goPending && output->slot7() != slot7Before) {
            longestGo = std::max(longestGo, ms(output->slot7Since() - goSent.back()));
            ++gosSeen;
            goPending = false;
        }
    };
    bool saved = false;
    double saveMs = 0;
    int lastValue = 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) {
        const Clock::time_point due = start + std::chrono::microseconds(200) * i;
        while (Clock::now() < due)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        checkGo();
        lastValue = 1 + (i % 254);
        send(QStringLiteral("/qzchannel/5"), float(lastValue) / 255.0f);
        if (i % goEvery == goEvery / 2 && int(goSent.size()) < gos && !goPending) {
            slot7Before = output->slot7();
            goSent.push_back(Clock::now());
            goPending = true;
            send(QStringLiteral("/cmd.tessaline/GO"), 1.0f);
        }
        if (!saved && i >= count / 2) {
            const Clock::time_point before = Clock::now();
            CTError error;
            if (!show.doc.saveDocumentTo(folder.filePath(QStringLiteral("storm.tsl")),
                                         QString::fromLatin1(QZCueDocument::kShowFileType), &error))
                std::printf("the save failed\n");
            saveMs = ms(Clock::now() - before);
            saved = true;
        }
    }
    const Clock::time_point lastSent = Clock::now();
    // The last value, and every GO, on the output.
    const Clock::time_point settle = lastSent + std::chrono::seconds(5);
    const int wantedByte = lastValue;
    while ((output->slot5() != wantedByte || goPending) && Clock::now() < settle) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        checkGo();
    }
    const double lastAfter = output->slot5() == wantedByte ? ms(output->slot5Since() - lastSent) : -1;
    load.stop();
    const double webSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    runEvents(std::chrono::milliseconds(300));
    const int lastPass = output->passes();

    const QZOSCInbox::Counts counts = show.notifier.counts();
    const quint64 received = counts.received - countsBefore.received;
    const quint64 sent = quint64(count) + goSent.size();
    const quint64 refused = counts.refused - countsBefore.refused;
    const double applied = 100.0 * double(received - refused) / double(sent);
    int gaps = 0;
    double longestGap = 0;
    for (int i = firstPass + 1; i < lastPass && i < output->capacity(); ++i) {
        const double gap = std::chrono::duration<double>(output->start(i) - output->start(i - 1)).count();
        longestGap = std::max(longestGap, gap);
        if (gap > 2 * period)
            ++gaps;
    }
    std::printf("storm of %.0f s (output period %.1f ms): OSC %llu sent, %.2f %% applied or merged (%llu merged, "
                "%llu lost at the socket, %llu refused)\n",
                seconds, period * 1000, static_cast<unsigned long long>(sent), applied,
                static_cast<unsigned long long>(counts.merged - countsBefore.merged),
                static_cast<unsigned long long>(sent - std::min(sent, received)),
                static_cast<unsigned long long>(refused));
    std::printf("GO: %d of %zu on the output, the slowest %.1f ms (%.2f periods) after it was sent\n", gosSeen,
                goSent.size(), longestGo, longestGo / (period * 1000));
    std::printf("last value on the output %.1f ms (%.2f periods) after it was sent\n", lastAfter,
                lastAfter / (period * 1000));
    std::printf("web: %.0f answers/s (%ld unanswered); save %.1f ms; output gaps over 2 periods: %d (longest %.1f ms)\n",
                double(load.answered()) / webSeconds, load.failed(), saveMs, gaps, longestGap * 1000);
    web.endNetSharing();
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("no_double_go"));
    return 0;
}
