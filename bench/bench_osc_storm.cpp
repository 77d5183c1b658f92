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
//
// BM_CommandFlood: a surface sends "/cmd.tessaline" "8>512@50" at 10,000
// messages a second for BENCH_FLOOD_SECONDS (default 20), far more than the
// main thread can run, with a "/cmd.tessaline/GO" every two seconds and a web
// request every quarter second from another client. Counters: the slowest GO
// from its datagram to the output, in ms and in output periods (goal: at most
// 2), the slowest web answer (goal: under a second), and how many commands
// the console dropped or refused to stay within a second of work.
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
#include <mutex>
#include <vector>

#include <benchmark/benchmark.h>

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tessaline;
using Clock = std::chrono::steady_clock;

namespace {

// The flood's "8>512@50" ends at this channel, so a smaller value here would leave part of that
// command without channels.
constexpr int kChannels = 512;

// Notes each pass's start and the bytes of slots 5 and 7 (output thread, no allocation).
class WatchingOutput : public QZDMXOutputInterface
{
public:
    // Later notes of the pass use this time rather than their own, so a latency runs to the start
    // of the pass that carried the value, not to the moment its bytes were handed over.
    void prepareBufferForWrite() override { m_passStart = Clock::now(); }
    // A write and an add are noted alike and nothing is merged here: note() sees the levels of one
    // call, and when calls of one pass differ, the last one stands.
    void writeToBufferAddressUseProfiles(Levels l, QZDMXAddressUse, Levels) override { note(l); }
    void addToBufferAddressUseProfiles(Levels l, QZDMXAddressUse, Levels) override { note(l); }
    // The start is stored before the count goes up, so a reader that stays below passes() finds a
    // finished entry. Once m_starts is full the count still rises but no more starts are kept,
    // which is why readers must also stay below capacity().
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
    // Slots count from 1 and the span from 0, so slot 5 is l[4] and slot 7 is l[6]; a span of
    // fewer than 7 levels has no slot 7 and is passed over.
    void note(Levels l)
    {
        if (l.size() < 7)
            return;
        // The time goes in before the value. The main thread reads the value first, so once it
        // sees the new byte, slot5Since() can no longer give the time of the byte before. Swapping
        // the two stores would break that.
        if (l[4] != m_slot5.load()) {
            m_slot5Since.store(m_passStart);
            m_slot5.store(l[4]);
        }
        // Same order as for slot 5: time first, then value. An unchanged byte leaves both alone,
        // so the time stays that of the first pass with this value.
        if (l[6] != m_slot7.load()) {
            m_slot7Since.store(m_passStart);
            m_slot7.store(l[6]);
        }
    }
    // Not atomic because prepareBufferForWrite(), note() and finishBufferWrite() use it on the
    // output thread alone; other threads get times through the atomics or through start().
    Clock::time_point m_passStart;
    // No byte equals -1, so the first levels noted count as a change even when the slot is at 0.
    std::atomic<int> m_slot5{-1};
    std::atomic<Clock::time_point> m_slot5Since{};
    std::atomic<int> m_slot7{-1};
    std::atomic<Clock::time_point> m_slot7Since{};
    std::atomic<int> m_passes{0};
    // 65,536 starts in a fixed array, so that noting one costs the output thread no allocation.
    std::array<Clock::time_point, 1 << 16> m_starts{};
};

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Keeps the main thread's event loop turning for the given time. With nothing pending it polls
// again at once instead of sleeping, so it uses a full core while it waits.
void runEvents(Clock::duration length)
{
    const auto end = Clock::now() + length;
    while (Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Sends from the main thread itself, between turns of the event loop, so whatever holds up that
// thread also holds up the sending. Returns 1 when the web server can't listen, otherwise 0;
// missed goals are printed and do not change the result.
int runChannelStorm()
{
    const char *env = std::getenv("BENCH_STORM_SECONDS");
    // Text that isn't a number reads as 0 and, like any value below 1, becomes one second.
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
    // One cue more than there are GOs, so the last GO does not run off the list: 5 s gives gos =
    // 10 and cues 1 to 11.
    for (int n = 1; n <= gos + 1; ++n) {
        auto cue = show.doc.cues()->cueForCueNumberCreateChannelsSetup(float(n), true, show.doc.channelsSetup().get());
        // Zero times let slot 7 jump once per GO. A fade would move it in pass after pass, and
        // checkGo, which takes a change of the slot as the GO's arrival, could mistake a late step
        // of one GO for the next.
        cue->setUp(0);
        cue->setDown(0);
        // Neighbouring cues must differ on channel 7, since a GO that left slot 7 as it was would
        // look like one that did not arrive.
        cue->setChannelSubindexLevel(7, 0, n % 2 ? 100 : 40);
        cue->setChannelSubindexMark(7, 0, true);
    }
    show.playback->liveController().windowDidBecomeKey();
    show.playback->setLiveCueNextCueWithNumberString(QStringLiteral("1"));
    // In seconds, as the gap check below needs it; the printed lines multiply by 1000.
    const double period = show.manager.outputSpeed();

    show.doc.setFileURL(QStringLiteral("/shows/Show"));
    BenchWebActions actions;
    QZShowWebPages page(show.doc, actions, &show.playback->liveController());
    QZNetSharingController::Options options;
    options.bindAddress = QHostAddress::LocalHost;
    options.publish = false;
    // Port 0 lets the system pick a free port, so a run can't clash with another server; the
    // clients ask chosenPort() for it.
    QZNetSharingController web(&page, 0, options);
    if (!web.beginNetSharing()) {
        std::printf("the sharing server could not listen on 127.0.0.1\n");
        return 1;
    }
    // The save halfway goes here, and the folder is deleted with its contents when the function
    // returns.
    QTemporaryDir folder;
    UdpSocket sender;
    sender.open();
    sender.bind(UdpSocket::ipv4(127, 0, 0, 1), 0);
    // Builds a fresh message for each call and reads the port from the show, so the surface's
    // messages reach the same socket as any real sender's would.
    const auto send = [&](const QString &address, float value) {
        const QZOSCSendMessage m = QZOSCSendMessage::messageWithValue(address, value);
        sender.sendTo(m.bytes(), m.length(), UdpSocket::ipv4(127, 0, 0, 1), show.oscPort());
    };
    // Lets the start-up work finish before the first counts are taken, so that it does not show in
    // the figures.
    runEvents(std::chrono::milliseconds(200));

    // The counters run on from before the storm, so the results are differences from this
    // snapshot.
    const QZOSCInbox::Counts countsBefore = show.notifier.counts();
    const int firstPass = output->passes();
    test::ConnectionFlood load(web.chosenPort(), 64,
                               "GET /Show/window.html HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: storm\r\n\r\n",
                               0x7f000002);
    const int count = int(5000 * seconds);
    // 2,500 messages at 200 microseconds each make the half second between GOs.
    const int goEvery = 2500;
    std::vector<Clock::time_point> goSent;
    // A GO on its way (the last one sent), and slot 7 before it.
    bool goPending = false;
    int slot7Before = -1;
    double longestGo = 0;
    int gosSeen = 0;
    // Polled from the main thread, but the time comes from slot7Since(), so a late poll does not
    // lengthen the result. It can tell one GO at a time, because a second one sent meanwhile could
    // put slot 7 back to its old level.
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
        // Each due time is counted from the start, not from the message before, so delays do not
        // add up: message 2,500 is due at 0.5 s whatever came earlier. When the loop is behind,
        // messages go out back to back, without a turn of the event loop between them, until it
        // has caught up.
        const Clock::time_point due = start + std::chrono::microseconds(200) * i;
        while (Clock::now() < due)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        checkGo();
        // Runs from 1 to 254 and starts over (i = 253 gives 254, i = 254 gives 1), so each message
        // differs from the one before it and the fader keeps moving.
        lastValue = 1 + (i % 254);
        // The message carries a fraction of full: with 25,000 messages the last i is 24,999,
        // lastValue is 108 and 108/255 is sent, which must come out as byte 108 on slot 5.
        send(QStringLiteral("/qzchannel/5"), float(lastValue) / 255.0f);
        // GOs fall in the middle of each half second: i = 1,250, 3,750 and so on, ten of them in
        // 25,000 messages. That keeps them away from the save, which comes at i = 12,500. While a
        // GO is still on its way the next is left out, so fewer than gos may be sent.
        if (i % goEvery == goEvery / 2 && int(goSent.size()) < gos && !goPending) {
            // Must be read before the GO is sent; read afterwards it might already hold the new
            // level, and checkGo would wait in vain.
            slot7Before = output->slot7();
            goSent.push_back(Clock::now());
            goPending = true;
            send(QStringLiteral("/cmd.tessaline/GO"), 1.0f);
        }
        // The save runs on this thread, so no events are handled until it returns; its length is
        // printed as its own figure. A failure is reported and the storm goes on.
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
    // Ends as soon as slot 5 shows the last value and no GO is open, or after 5 s. A GO still open
    // then stays out of gosSeen and longestGo.
    while ((output->slot5() != wantedByte || goPending) && Clock::now() < settle) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        checkGo();
    }
    // -1 stands for a last value that did not show up in time, not for a latency.
    const double lastAfter = output->slot5() == wantedByte ? ms(output->slot5Since() - lastSent) : -1;
    load.stop();
    // The clients go on through the settling, so their answers are spread over the whole time
    // since the start, not just the sending.
    const double webSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    runEvents(std::chrono::milliseconds(300));
    const int lastPass = output->passes();

    const QZOSCInbox::Counts counts = show.notifier.counts();
    const quint64 received = counts.received - countsBefore.received;
    // Channel messages and GOs together: 25,000 and 10 make 25,010.
    const quint64 sent = quint64(count) + goSent.size();
    const quint64 refused = counts.refused - countsBefore.refused;
    // Merged messages are not taken off, so they count as delivered. With 25,010 sent, 25,000
    // received and 10 refused this gives 24,990 of 25,010, or 99.92 %.
    const double applied = 100.0 * double(received - refused) / double(sent);
    int gaps = 0;
    double longestGap = 0;
    // Starts at firstPass + 1 because each pass is compared with the one before it. The check
    // against capacity() keeps the loop to starts that were really stored.
    for (int i = firstPass + 1; i < lastPass && i < output->capacity(); ++i) {
        const double gap = std::chrono::duration<double>(output->start(i) - output->start(i - 1)).count();
        longestGap = std::max(longestGap, gap);
        if (gap > 2 * period)
            ++gaps;
    }
    // The lost count subtracts at most sent from sent: these are unsigned, and a plain difference
    // would wrap to a huge number if more had been received than were sent.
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

void BM_ChannelStormBesideTheWeb(benchmark::State &state)
{
    for (auto _ : state)
        if (runChannelStorm() != 0)
            state.SkipWithError("the storm could not start");
}
// One iteration, as the storm sets its own length and Google Benchmark would otherwise choose how
// often to repeat it. Real time is used because most of what counts here is waiting and other
// threads' work.
BENCHMARK(BM_ChannelStormBesideTheWeb)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();


// One GET on a connection of its own; the milliseconds until the answer has
// come in full (the server closes), or -1.
double timedGet(quint16 port, const QByteArray &request)
{
    // Taken before the socket exists, so the result includes connecting and any wait to be
    // accepted.
    const Clock::time_point sent = Clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(port);
    bool answered = false;
    // MSG_NOSIGNAL turns a connection closed by the server into an error return; without it
    // SIGPIPE would end the whole benchmark. A request sent in part counts as unanswered.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) == 0
        && ::send(fd, request.constData(), std::size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            answered = true;
        // Needs at least one byte and then an orderly close (n == 0). A reset connection gives n <
        // 0 and counts as unanswered, even if part of the page had come. The status line is not
        // looked at.
        answered = answered && n == 0;
    }
    ::close(fd);
    return answered ? ms(Clock::now() - sent) : -1;
}

// Three threads work together: surface sends the datagrams at a steady rate, browser times web
// requests, and this one turns the event loop and decides when a GO is due. A GO goes round
// through two atomics: this thread sets goWanted, surface clears it and puts the sending time in
// goSentAt, and this thread sets that back to 0 once slot 7 has changed.
void BM_CommandFlood(benchmark::State &state)
{
    const char *env = std::getenv("BENCH_FLOOD_SECONDS");
    // At least 2 s, since one GO is planned for every two seconds and less would give gos = 0.
    const double seconds = env ? std::max(2.0, std::atof(env)) : 20.0;
    constexpr int kRate = 10000;
    CTUserDefaults::standardUserDefaults().setBoolForKey(false, QStringLiteral("no_double_go"));
    const auto output = std::make_shared<WatchingOutput>();
    OSCRemoteShow<QZRemoteControl> show{output,
                                        [](QZCueDocument &doc, QZDocumentPlayback &playback) {
                                            return std::make_unique<QZRemoteControl>(QZRemoteShow{doc, playback});
                                        },
                                        kChannels};
    // Cues 1, 2, 3 ... alternate channel 7 (which the flood leaves alone)
    // between full and 40 %, at once.
    const int gos = int(seconds / 2);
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
        state.SkipWithError("the sharing server could not listen on 127.0.0.1");
        return;
    }
    runEvents(std::chrono::milliseconds(200));

    for (auto _ : state) {
        const QZOSCInbox::Counts before = show.notifier.counts();
        std::atomic<bool> flooding{true};
        std::atomic<bool> goWanted{false};
        std::atomic<long> goSentAt{0}; // steady ticks of the last GO sent, 0 for none pending
        const quint16 oscPort = show.oscPort();
        std::thread surface([&] {
            UdpSocket peer;
            peer.open();
            peer.bind(UdpSocket::ipv4(127, 0, 0, 1), 0);
            // Both messages are built once, so the loop does nothing but wait and send, which it
            // must to keep up 10,000 a second.
            const QZOSCSendMessage levels =
                QZOSCSendMessage::messageWithString(QStringLiteral("/cmd.tessaline"), QStringLiteral("8>512@50"));
            const QZOSCSendMessage go = QZOSCSendMessage::messageWithValue(QStringLiteral("/cmd.tessaline/GO"), 1.0f);
            const int count = int(kRate * seconds);
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < count; ++i) {
                // 1,000,000 / 10,000 is 100 microseconds a message, counted from the start so that
                // a late one does not shift the rest.
                const Clock::time_point due = start + std::chrono::microseconds(1000000 / kRate) * i;
                while (Clock::now() < due)
                    std::this_thread::yield();
                peer.sendTo(levels.bytes(), levels.length(), UdpSocket::ipv4(127, 0, 0, 1), oscPort);
                // Reads and clears the request in one step, so one request gives exactly one GO.
                if (goWanted.exchange(false)) {
                    // Stored before the datagram leaves. The other way round, the GO could reach
                    // the output while goSentAt was still 0, and the main loop would not yet know
                    // that one was pending.
                    goSentAt = long(Clock::now().time_since_epoch().count());
                    peer.sendTo(go.bytes(), go.length(), UdpSocket::ipv4(127, 0, 0, 1), oscPort);
                }
            }
            flooding = false;
        });
        std::vector<double> webAnswers;
        std::atomic<int> webUnanswered{0};
        std::mutex webLock;
        // One request at a time with a quarter second's rest after each answer, so slow answers
        // also make for fewer requests.
        std::thread browser([&] {
            while (flooding) {
                const double took = timedGet(web.chosenPort(), "GET /Show/window.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                if (took < 0) {
                    ++webUnanswered;
                } else {
                    std::lock_guard guard(webLock);
                    webAnswers.push_back(took);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
        });
        double slowestGo = 0;
        int gosSeen = 0;
        int gosSent = 0;
        int slot7Before = output->slot7();
        // The first GO waits a second, so it meets a flood already under way.
        Clock::time_point nextGo = Clock::now() + std::chrono::seconds(1);
        // Goes on after the flood has ended for as long as a GO is still pending, so a GO sent
        // near the end is measured too.
        while (flooding || goSentAt != 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            // Read once a turn so that the checks below agree: a GO completed in this turn still
            // counts as pending until the next one.
            const long sentTicks = goSentAt;
            if (sentTicks != 0 && output->slot7() != slot7Before) {
                // The ticks were taken from the same clock's time_since_epoch(), so this gives
                // back the exact time of sending.
                const Clock::time_point sent{Clock::duration(sentTicks)};
                slowestGo = std::max(slowestGo, ms(output->slot7Since() - sent));
                ++gosSeen;
                goSentAt = 0;
            }
            // A new GO needs the last one finished and its request taken up. Between surface
            // clearing goWanted and storing the time both look idle for a moment; nextGo, two
            // seconds on, keeps a second request from slipping in there.
            if (sentTicks == 0 && !goWanted && flooding && Clock::now() >= nextGo && gosSent < gos) {
                slot7Before = output->slot7();
                goWanted = true;
                ++gosSent;
                nextGo = Clock::now() + std::chrono::seconds(2);
            }
            // Gives up ten seconds after the next GO would have been due. The lost GO then shows
            // as gos_sent being one more than gos_on_output.
            if (!flooding && sentTicks != 0 && Clock::now() > nextGo + std::chrono::seconds(10))
                break; // a GO lost
        }
        // webAnswers is read without the lock further down, which is allowed because both threads
        // have ended by then.
        surface.join();
        browser.join();
        // Commands still waiting get time to run before the counts are read.
        runEvents(std::chrono::milliseconds(1500));
        const QZOSCInbox::Counts after = show.notifier.counts();
        std::sort(webAnswers.begin(), webAnswers.end());
        state.counters["gos_sent"] = gosSent;
        state.counters["gos_on_output"] = gosSeen;
        state.counters["go_max_ms"] = slowestGo;
        state.counters["go_max_periods"] = slowestGo / (period * 1000);
        state.counters["web_answers"] = double(webAnswers.size());
        state.counters["web_unanswered"] = webUnanswered.load();
        // The list is sorted, so its last entry is the slowest; -1 means that no request was
        // answered.
        state.counters["web_max_ms"] = webAnswers.empty() ? -1 : webAnswers.back();
        state.counters["osc_received"] = double(after.received - before.received);
        state.counters["osc_delivered"] = double(after.delivered - before.delivered);
        state.counters["osc_dropped"] = double(after.dropped - before.dropped);
        state.counters["osc_refused"] = double(after.refused - before.refused);
    }
    web.endNetSharing();
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("no_double_go"));
}
BENCHMARK(BM_CommandFlood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    rlimit files{};
    // Client and server ends of the web connections are all in this process, and each takes a
    // descriptor, so the soft limit is raised to the hard one. If that fails the benchmarks run
    // with the limit they have.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

