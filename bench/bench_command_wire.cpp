// A command over the whole patch, from the moment it is sent to the wire: a
// show of 2,048 channels patched one to one on four universes, its real Main
// Output Loop sending Art-Net to a receiver on 127.0.0.1, and "1>2048@N" (a
// new N every time) arriving by each path a user has: typed into the command
// line, an OSC "/cmd.tessaline" datagram into the real endpoint, and a
// doCommandFromScript call on the show's scripting object over a session bus
// of the bench's own (a private dbus-daemon, never the machine's). One OSC
// "/qzchannel/2048" value per message is measured the same way beside them.
// Each path runs BENCH_COMMANDS commands (default 200), each started at
// another point of the output period, and reports p50 and p99 of the time
// from sending to the arrival of the first ArtDmx packet carrying channel
// 2,048's new level, in output periods (goal: p99 at most one period).
#include "OSCRemoteShow.h"

#include "app/QZShowRemoteControl.h"
#include "app/scripting/QZShowScripting.h"
#include "common/LoopbackArtNet.h"
#include "dmx/QZDMXPagesConfig.h"
#include "platform/UdpSocket.h"
#include "remote/QZOSCSendMessage.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>

using namespace tessaline;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kChannels = 2048;
// Channel 2,048 is the last slot of the fourth page (universe).
constexpr int kWatchedPage = 3;
constexpr int kWatchedSlot = 512;

int commandsPerPath()
{
    const char *env = std::getenv("BENCH_COMMANDS");
    return env ? std::max(10, std::atoi(env)) : 200;
}

// Receives the show's Art-Net on 127.0.0.1 on a thread of its own and notes
// when each ArtDmx packet of the watched universe arrived (the kernel's
// receive time) and the watched slot's level in it.
class WireWatch
{
public:
    WireWatch()
    {
        m_socket.open();
        m_socket.bind(UdpSocket::ipv4(127, 0, 0, 1), 0);
        const int on = 1;
        ::setsockopt(m_socket.descriptor(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    }
    ~WireWatch() { stop(); }
    WireWatch(const WireWatch &) = delete;
    WireWatch &operator=(const WireWatch &) = delete;

    quint16 port() const { return m_socket.localPort(); }
    void start(int portAddressLow)
    {
        m_thread = std::thread([this, portAddressLow] { receive(portAddressLow); });
    }
    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    // The watched level in the last packet (-1 before the first).
    int lastLevel() const
    {
        const int n = m_count.load(std::memory_order_acquire);
        return n == 0 ? -1 : m_arrivals[size_t(n - 1)].level;
    }
    // When the first packet after `after` arrived that did not carry `old`.
    std::optional<Clock::time_point> firstChangeAfter(Clock::time_point after, int old) const
    {
        const int n = m_count.load(std::memory_order_acquire);
        for (int i = 0; i < n; ++i) {
            const Arrival &a = m_arrivals[size_t(i)];
            if (a.at >= after && a.level != old)
                return a.at;
        }
        return std::nullopt;
    }

private:
    struct Arrival
    {
        Clock::time_point at;
        int level;
    };

    void receive(int portAddressLow)
    {
        std::array<char, 1024> packet{};
        while (m_running) {
            pollfd pfd{m_socket.descriptor(), POLLIN, 0};
            if (::poll(&pfd, 1, 100) <= 0)
                continue;
            Clock::time_point at;
            const qint64 n = receiveStamped(packet.data(), packet.size(), &at);
            const auto level = artDmxSlot(packet.data(), n, kWatchedSlot, portAddressLow);
            const int count = m_count.load(std::memory_order_relaxed);
            if (!level || count >= int(m_arrivals.size()))
                continue;
            m_arrivals[size_t(count)] = {at, *level};
            m_count.store(count + 1, std::memory_order_release);
        }
    }

    // The steady clock's reading at a wall-clock moment: the wall clock is read
    // between two steady readings close enough together that their midpoint
    // stands for it within a few microseconds.
    static Clock::time_point steadyFromWall(std::chrono::system_clock::time_point wall)
    {
        for (;;) {
            const Clock::time_point before = Clock::now();
            const auto wallNow = std::chrono::system_clock::now();
            const Clock::time_point after = Clock::now();
            if (after - before > 5us)
                continue;
            const Clock::time_point mid = before + (after - before) / 2;
            return mid - std::chrono::duration_cast<Clock::duration>(wallNow - wall);
        }
    }

    // Reads one datagram and the moment the kernel took it in, as a capture
    // on the interface would time it, so how late this thread is scheduled
    // does not count against the console.
    qint64 receiveStamped(char *buffer, std::size_t capacity, Clock::time_point *at)
    {
        iovec io{buffer, capacity};
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(timespec))> control{};
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        const ssize_t n = ::recvmsg(m_socket.descriptor(), &message, MSG_DONTWAIT);
        *at = Clock::now();
        for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS)
                continue;
            timespec stamp{};
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            const auto wallStamp = std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
            *at = steadyFromWall(wallStamp);
        }
        return n;
    }

    UdpSocket m_socket;
    std::array<Arrival, 1 << 17> m_arrivals{};
    std::atomic<int> m_count{0};
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

// Calls doCommandFromScript on its own thread and connection, as a script
// would, one call at a time.
class ScriptClient
{
public:
    ScriptClient(QString busAddress, QString objectPath)
        : m_bus(std::move(busAddress)), m_path(std::move(objectPath)), m_thread([this] { run(); })
    {
    }
    ~ScriptClient()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        // The last reply may need the main thread.
        while (!m_finished)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        m_thread.join();
    }
    ScriptClient(const ScriptClient &) = delete;
    ScriptClient &operator=(const ScriptClient &) = delete;

    // Hands the command over and answers the moment the call left, serving
    // the main thread's events meanwhile.
    Clock::time_point call(const QString &command)
    {
        m_sent = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_command = command;
        }
        m_wake.notify_all();
        while (!m_sent.load(std::memory_order_acquire))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return m_sentAt;
    }
    bool idle() const { return !m_busy; }

private:
    void run()
    {
        const QString name = QStringLiteral("command-wire");
        {
            QDBusConnection connection = QDBusConnection::connectToBus(m_bus, name);
            for (;;) {
                QString command;
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    m_wake.wait(lock, [this] { return m_quit || m_command; });
                    if (m_quit)
                        break;
                    command = *m_command;
                    m_command.reset();
                    m_busy = true;
                }
                QDBusMessage message = QDBusMessage::createMethodCall(
                    QLatin1String(QZShowScripting::kServiceName), m_path,
                    QLatin1String(QZShowScripting::kInterfaceName), QStringLiteral("doCommandFromScript"));
                message << command;
                m_sentAt = Clock::now();
                m_sent.store(true, std::memory_order_release);
                connection.call(message, QDBus::Block, 5000);
                m_busy = false;
            }
        }
        QDBusConnection::disconnectFromBus(name);
        m_finished = true;
    }

    QString m_bus;
    QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<QString> m_command;
    bool m_quit = false;
    Clock::time_point m_sentAt; // written before m_sent is set
    std::atomic<bool> m_sent{false};
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(std::min<double>(double(values.size() - 1), std::floor(p * double(values.size()))))];
}

struct Show
{
    explicit Show(const QString &busAddress)
    {
        sender.open();
        sender.bind(UdpSocket::ipv4(127, 0, 0, 1), 0);
        wire.start(QZDMXPagesConfig::sharedDMXPagesConfig()->artNetOutLowBytePortAddressForPage(kWatchedPage));
        show.endpoint->setPrint_diagnostics(false); // no log line per message
        if (!busAddress.isEmpty())
            script = std::make_unique<ScriptClient>(busAddress, show.remote->scripting().objectPath());
    }
    ~Show()
    {
        // The script's last call is answered before the show goes.
        script.reset();
    }
    Show(const Show &) = delete;
    Show &operator=(const Show &) = delete;

    void sendOSC(const QZOSCSendMessage &message)
    {
        sender.sendTo(message.bytes(), message.length(), UdpSocket::ipv4(127, 0, 0, 1), show.oscPort());
    }

    WireWatch wire;
    std::shared_ptr<QZDMXEthernetInterface> artnet = loopbackArtNetInterface(wire.port());
    OSCRemoteShow<QZShowRemoteControl> show{std::make_shared<QZDMXEthernetOutput>(artnet),
                                            [](QZCueDocument &doc, QZDocumentPlayback &playback) {
                                                return std::make_unique<QZShowRemoteControl>(doc, playback);
                                            },
                                            kChannels};
    UdpSocket sender;
    std::unique_ptr<ScriptClient> script;
};

Show *g_show = nullptr;

// Sends the level (in percent) by one path; answers the moment it was sent.
using SendLevel = std::function<Clock::time_point(int percent)>;

void measure(benchmark::State &state, const SendLevel &send)
{
    Show &s = *g_show;
    const double period = s.show.manager.outputSpeed();
    const int commands = commandsPerPath();
    std::vector<double> periods;
    int missed = 0;
    for (auto _ : state) {
        // The first command only sets a known level on the wire.
        for (int i = 0; i <= commands; ++i) {
            const auto offset = std::chrono::microseconds(1000 + (i * 7919) % int(period * 1e6));
            const Clock::time_point begin = Clock::now() + offset;
            while (Clock::now() < begin || (s.script && !s.script->idle()))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            const int old = s.wire.lastLevel();
            const int percent = 5 + (i * 37) % 90; // never the level before
            const Clock::time_point sent = send(percent);
            std::optional<Clock::time_point> seen;
            const Clock::time_point deadline = sent + 2s;
            while (!(seen = s.wire.firstChangeAfter(sent, old)) && Clock::now() < deadline)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (i == 0)
                continue;
            if (seen)
                periods.push_back(std::chrono::duration<double>(*seen - sent).count() / period);
            else
                ++missed;
        }
    }
    state.counters["p50_periods"] = percentile(periods, 0.5);
    state.counters["p99_periods"] = percentile(periods, 0.99);
    state.counters["max_periods"] = periods.empty() ? 0 : *std::max_element(periods.begin(), periods.end());
    state.counters["missed"] = missed;
    state.counters["period_ms"] = period * 1e3;
}

QString fullPatchCommand(int percent)
{
    return QStringLiteral("1>2048@%1").arg(percent);
}

void BM_TypedFullPatchToWire(benchmark::State &state)
{
    QZCommandLineController &commandLine = g_show->show.remote->commandLine();
    measure(state, [&](int percent) {
        const QString keys = fullPatchCommand(percent);
        for (QChar c : keys.chopped(1))
            commandLine.addCharacterFromStringToCommandLineSetSelection(QString(c), true);
        // A level's second digit already runs the command; a one-digit
        // level waits for Enter. Either way it is sent from the last digit on.
        const Clock::time_point sent = Clock::now();
        commandLine.addCharacterFromStringToCommandLineSetSelection(keys.right(1), true);
        commandLine.addCharacterFromStringToCommandLineSetSelection(QStringLiteral("\r"), true);
        return sent;
    });
}

void BM_OSCCommandFullPatchToWire(benchmark::State &state)
{
    measure(state, [](int percent) {
        const QZOSCSendMessage m =
            QZOSCSendMessage::messageWithString(QStringLiteral("/cmd.tessaline"), fullPatchCommand(percent));
        const Clock::time_point sent = Clock::now();
        g_show->sendOSC(m);
        return sent;
    });
}

void BM_DBusCommandFullPatchToWire(benchmark::State &state)
{
    if (!g_show->script) {
        state.SkipWithError("no dbus-daemon");
        return;
    }
    measure(state, [](int percent) { return g_show->script->call(fullPatchCommand(percent)); });
}

void BM_OSCChannelToWire(benchmark::State &state)
{
    measure(state, [](int percent) {
        const QZOSCSendMessage m =
            QZOSCSendMessage::messageWithValue(QStringLiteral("/qzchannel/2048"), float(percent) / 100.0f);
        const Clock::time_point sent = Clock::now();
        g_show->sendOSC(m);
        return sent;
    });
}

BENCHMARK(BM_TypedFullPatchToWire)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_OSCCommandFullPatchToWire)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_DBusCommandFullPatchToWire)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_OSCChannelToWire)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QString busAddress;
    if (bus.waitForStarted() && bus.waitForReadyRead(10000)) {
        busAddress = QString::fromUtf8(bus.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toUtf8());
    } else {
        // Never the machine's bus: the show's scripting object says once that it has none.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    }
    QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
    {
        Show show(busAddress);
        g_show = &show;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        g_show = nullptr;
    }
    QZDMXPagesConfig::releaseSharedDMXPagesConfig();
    bus.kill();
    bus.waitForFinished();
    return 0;
}
