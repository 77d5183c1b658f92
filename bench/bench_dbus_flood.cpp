// How long another client waits for the console while D-Bus clients flood a
// show's scripting object, on a session bus of the bench's own, with the
// show's real object on the main thread of this process and every client a
// process of its own (this program, started with a client's role), as
// scripts are:
//  - property reads: one client asks for currentChannelLevels of a
//    512-channel show 5,000 times a second without waiting for answers;
//  - heavy commands: eight clients send doCommandFromScript calls of 300
//    pieces each, 400 a second in all, without waiting.
// The flood's calls ask for answers that their client never waits for (the
// costlier kind for the console: each is answered). A probe client calls
// doCommandFromScript once every 100 ms and waits for the answer; the
// counters give its slowest and middle answer times (the goal: under a
// second), how many flood calls were sent, and the console's resident
// memory before the flood and once its answers are out.
// The flood lasts FLOOD_SECONDS (default 5); FLOOD_SCALE multiplies its rate
// (default 1), to find where the console stops keeping up.
#include "OSCRemoteShow.h"
#include "PrivateSessionBus.h"
#include "ResidentMemory.h"

#include "app/QZShowRemoteControl.h"
#include "app/scripting/QZShowScripting.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace tessaline;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char *kClientRole = "--dbus-client";

class NullOutput : public QZDMXOutputInterface
{
public:
    void prepareBufferForWrite() override {}
    void writeToBufferAddressUseProfiles(Levels, QZDMXAddressUse, Levels) override {}
    void addToBufferAddressUseProfiles(Levels, QZDMXAddressUse, Levels) override {}
    void finishBufferWrite() override {}
};

enum Flood { PropertyReads = 0, HeavyCommands = 1 };

QDBusMessage showCall(const QString &path, const QString &member)
{
    return QDBusMessage::createMethodCall(QLatin1String(QZShowScripting::kServiceName), path,
                                          QLatin1String(QZShowScripting::kInterfaceName), member);
}

QString heavyCommand()
{
    QStringList pieces;
    for (int c = 1; c <= 300; ++c)
        pieces << QStringLiteral("%1@%2").arg(1 + c % 512).arg(c % 101);
    return pieces.join(u';');
}

// A client process: "reads" or "commands" floods at perSecond calls a second
// and prints how many it sent; "probe" calls every 100 ms, waiting for each
// answer, and prints each answer's time in milliseconds ("error" for an
// error answer). Both stop after the given seconds.
int runClient(const QStringList &arguments)
{
    const QString role = arguments.value(0);
    const QString address = arguments.value(1);
    const QString path = arguments.value(2);
    const auto length = std::chrono::duration<double>(arguments.value(3).toDouble());
    const double perSecond = arguments.value(4).toDouble();
    QDBusConnection connection = QDBusConnection::connectToBus(address, QStringLiteral("client"));
    if (!connection.isConnected())
        return 1;
    const auto start = Clock::now();
    if (role == QLatin1String("probe")) {
        for (int n = 0; Clock::now() - start < length; ++n) {
            const auto asked = Clock::now();
            const QDBusMessage reply = connection.call(
                showCall(path, QStringLiteral("doCommandFromScript")) << QStringLiteral("2@%1").arg(n % 101),
                QDBus::Block, 300000);
            if (reply.type() == QDBusMessage::ErrorMessage)
                std::printf("error\n");
            else
                std::printf("%f\n", std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }
    const QDBusMessage call = role == QLatin1String("reads")
                                  ? QDBusMessage::createMethodCall(QLatin1String(QZShowScripting::kServiceName), path,
                                                                   QStringLiteral("org.freedesktop.DBus.Properties"),
                                                                   QStringLiteral("Get"))
                                        << QLatin1String(QZShowScripting::kInterfaceName)
                                        << QStringLiteral("currentChannelLevels")
                                  : showCall(path, QStringLiteral("doCommandFromScript")) << heavyCommand();
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / perSecond));
    long sent = 0;
    for (auto next = start; Clock::now() - start < length; next += period) {
        connection.asyncCall(call); // an answer is asked for, never awaited
        ++sent;
        std::this_thread::sleep_until(next + period);
    }
    std::printf("%ld\n", sent);
    return 0;
}

QProcess &startClient(std::vector<std::unique_ptr<QProcess>> &clients, const QStringList &arguments)
{
    auto &client = clients.emplace_back(std::make_unique<QProcess>());
    client->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client->start(QCoreApplication::applicationFilePath(), QStringList{QLatin1String(kClientRole)} + arguments);
    return *client;
}

void BM_DBusFloodProbeLatency(benchmark::State &state)
{
    const char *env = std::getenv("FLOOD_SECONDS");
    const double seconds = env ? std::max(1.0, std::atof(env)) : 5.0;
    const Flood kind = Flood(state.range(0));

    const PrivateSessionBus bus;
    const QString busAddress = bus.address();
    if (busAddress.isEmpty()) {
        state.SkipWithError("no dbus-daemon");
        return;
    }

    OSCRemoteShow<QZShowRemoteControl> show{std::make_shared<NullOutput>(),
                                            [](QZCueDocument &doc, QZDocumentPlayback &playback) {
                                                return std::make_unique<QZShowRemoteControl>(doc, playback);
                                            },
                                            512};
    const QString path = show.remote->scripting().objectPath();
    const double rssBefore = residentMegabytes();

    const int floodClients = kind == PropertyReads ? 1 : 8;
    const char *scale = std::getenv("FLOOD_SCALE");
    const double perSecond = (kind == PropertyReads ? 5000.0 : 400.0 / floodClients) * (scale ? std::atof(scale) : 1.0);
    const QString length = QString::number(seconds);
    std::vector<std::unique_ptr<QProcess>> clients;
    for (int c = 0; c < floodClients; ++c)
        startClient(clients, {kind == PropertyReads ? QStringLiteral("reads") : QStringLiteral("commands"), busAddress,
                              path, length, QString::number(perSecond)});
    QProcess &probe = startClient(clients, {QStringLiteral("probe"), busAddress, path, length, QStringLiteral("0")});

    // The console answers until every client has stopped by itself.
    for (auto _ : state) {
        const auto running = [&] {
            return std::any_of(clients.begin(), clients.end(),
                               [](const auto &c) { return c->state() != QProcess::NotRunning; });
        };
        const auto giveUp = Clock::now() + std::chrono::duration<double>(seconds + 600);
        while (running() && Clock::now() < giveUp)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // What the flood left queued goes out before memory is read again.
    const auto settle = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < settle)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    std::vector<double> answers; // milliseconds
    long probeErrors = 0;
    for (const QByteArray &line : probe.readAllStandardOutput().split('\n')) {
        if (line == "error")
            ++probeErrors;
        else if (!line.isEmpty())
            answers.push_back(line.toDouble());
    }
    long floodSent = 0;
    for (const auto &c : clients)
        if (c.get() != &probe)
            floodSent += c->readAllStandardOutput().trimmed().toLong();

    std::sort(answers.begin(), answers.end());
    state.counters["probe_calls"] = double(answers.size());
    state.counters["probe_errors"] = double(probeErrors);
    state.counters["probe_median_ms"] = answers.empty() ? 0 : answers[answers.size() / 2];
    state.counters["probe_max_ms"] = answers.empty() ? 0 : answers.back();
    state.counters["flood_sent"] = double(floodSent);
    state.counters["rss_before_mb"] = rssBefore;
    state.counters["rss_after_mb"] = residentMegabytes();
}
BENCHMARK(BM_DBusFloodProbeLatency)
    ->ArgName("flood")
    ->Arg(PropertyReads)
    ->Arg(HeavyCommands)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], kClientRole) == 0)
        return runClient(app.arguments().mid(2));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
