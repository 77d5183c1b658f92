// How long another client waits for the console while D-Bus clients flood a
// show's scripting object, on a session bus of the bench's own, with the
// show's real object on the main thread:
//  - property reads: one client asks for currentChannelLevels of a
//    512-channel show 5,000 times a second without waiting for answers;
//  - heavy commands: eight clients send doCommandFromScript calls of 300
//    pieces each, 400 a second in all, without waiting.
// A probe client calls doCommandFromScript once every 100 ms and waits for
// the answer; the counters give its slowest and middle answer times (the
// goal: under a second) and how many flood calls were sent.
// The flood lasts FLOOD_SECONDS (default 5).
#include "OSCRemoteShow.h"
#include "PrivateSessionBus.h"

#include "app/QZShowRemoteControl.h"
#include "app/scripting/QZShowScripting.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

using namespace tessaline;
using Clock = std::chrono::steady_clock;

namespace {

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

    QStringList pieces;
    for (int c = 1; c <= 300; ++c)
        pieces << QStringLiteral("%1@%2").arg(1 + c % 512).arg(c % 101);
    const QString heavy = pieces.join(u';');

    std::atomic<bool> flooding{true};
    std::atomic<long> floodSent{0};
    std::vector<std::thread> clients;
    const int floodClients = kind == PropertyReads ? 1 : 8;
    const double perSecond = kind == PropertyReads ? 5000.0 : 400.0 / floodClients;
    for (int c = 0; c < floodClients; ++c) {
        clients.emplace_back([&, c] {
            const QString name = QStringLiteral("flood%1").arg(c);
            QDBusConnection connection = QDBusConnection::connectToBus(busAddress, name);
            QDBusMessage call = kind == PropertyReads
                                    ? QDBusMessage::createMethodCall(QLatin1String(QZShowScripting::kServiceName), path,
                                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                                     QStringLiteral("Get"))
                                          << QLatin1String(QZShowScripting::kInterfaceName)
                                          << QStringLiteral("currentChannelLevels")
                                    : showCall(path, QStringLiteral("doCommandFromScript")) << heavy;
            const auto period = std::chrono::duration<double>(1.0 / perSecond);
            auto next = Clock::now();
            while (flooding) {
                connection.send(call); // no answer awaited
                ++floodSent;
                next += std::chrono::duration_cast<Clock::duration>(period);
                std::this_thread::sleep_until(next);
            }
            QDBusConnection::disconnectFromBus(name);
        });
    }
    std::mutex probeLock;
    std::vector<double> answers; // seconds
    long probeErrors = 0;
    clients.emplace_back([&] {
        QDBusConnection connection = QDBusConnection::connectToBus(busAddress, QStringLiteral("probe"));
        for (int n = 0; flooding; ++n) {
            QDBusMessage call = showCall(path, QStringLiteral("doCommandFromScript")) << QStringLiteral("2@%1").arg(n % 101);
            const auto asked = Clock::now();
            const QDBusMessage reply = connection.call(call, QDBus::Block, 60000);
            const double took = std::chrono::duration<double>(Clock::now() - asked).count();
            {
                std::lock_guard lock(probeLock);
                answers.push_back(took);
                probeErrors += reply.type() == QDBusMessage::ErrorMessage;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("probe"));
    });

    const auto start = Clock::now();
    for (auto _ : state) {
        while (Clock::now() - start < std::chrono::duration<double>(seconds))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    flooding = false;
    // The clients' last calls are answered while the main thread still runs.
    std::atomic<bool> joined{false};
    std::thread joiner([&] {
        for (auto &c : clients)
            c.join();
        joined = true;
    });
    while (!joined)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    joiner.join();

    std::sort(answers.begin(), answers.end());
    state.counters["probe_calls"] = double(answers.size());
    state.counters["probe_errors"] = double(probeErrors);
    state.counters["probe_median_ms"] = answers.empty() ? 0 : answers[answers.size() / 2] * 1000;
    state.counters["probe_max_ms"] = answers.empty() ? 0 : answers.back() * 1000;
    state.counters["flood_sent"] = double(floodSent.load());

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
