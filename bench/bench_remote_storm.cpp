// Memory under a long remote-command storm: one show driven at once over OSC
// (UDP datagrams of "/cmd.tessaline" commands into the real endpoint), HTTP
// (command GETs to the real sharing server, handled as the show's pages
// handle "cmdline") and D-Bus (doCommandFromScript calls on the show's real
// scripting object, on a session bus of the bench's own). Every command is
// an edit with its undo, so the history and the hand-overs to the main
// thread are what could grow. Resident memory is sampled each second; the
// counters give it after a warm-up and at the end, and its growth per minute
// over the second half of the run (flat: about 0).
// The storm lasts STORM_SECONDS (default 10; scripts/bench runs 600).
#include "OSCRemoteShow.h"
#include "PrivateSessionBus.h"
#include "ResidentMemory.h"

#include "app/QZShowRemoteControl.h"
#include "app/scripting/QZShowScripting.h"
#include "commandline/QZCommandLineController.h"
#include "platform/CTUndoManager.h"
#include "platform/TcpSocket.h"
#include "platform/UdpSocket.h"
#include "remote/QZHTTPResponse.h"
#include "remote/QZNetSharingController.h"
#include "remote/QZNetSharingDelegate.h"
#include "remote/QZOSCSendMessage.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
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

// Answers "?cmdline=" as the show's main page does: the command line runs it.
class CommandPages : public QZNetSharingDelegate
{
public:
    explicit CommandPages(QZCommandLineController &commandLine) : m_commandLine(commandLine) {}
    bool respondsTo(Operation) const override { return true; }
    void writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &) override
    {
        handle.setHTML(QStringLiteral("unknown request"));
    }
    void writeSharingDataToFileHandleForGETRequestArgs(QZHTTPResponse &handle, const QString &,
                                                       const QZHTTPArgs &args) override
    {
        m_commandLine.interpretExternalCommandString(args.value(QStringLiteral("cmdline")));
        handle.setHTML(QStringLiteral("command received"));
    }
    void writeSharingDataToFileHandleForPOSTRequestArgs(QZHTTPResponse &, const QString &, const QZHTTPArgs *) override {}
    void writeSharingDataToFileHandleForPUTRequestDataString(QZHTTPResponse &, const QString &, const QString &) override {}

private:
    QZCommandLineController &m_commandLine;
};

// The command a client sends at its n-th turn: levels that keep changing.
QByteArray command(int n)
{
    return QByteArray::number(1 + n % 90) + '>' + QByteArray::number(10 + n % 90) + '@' + QByteArray::number(n % 101);
}

void BM_RemoteCommandStorm(benchmark::State &state)
{
    const char *env = std::getenv("STORM_SECONDS");
    const double seconds = env ? std::max(1.0, std::atof(env)) : 10.0;

    const PrivateSessionBus bus;
    const QString busAddress = bus.address();
    if (busAddress.isEmpty()) {
        state.SkipWithError("no dbus-daemon");
        return;
    }

    OSCRemoteShow<QZShowRemoteControl> show{std::make_shared<NullOutput>(),
                                            [](QZCueDocument &doc, QZDocumentPlayback &playback) {
                                                return std::make_unique<QZShowRemoteControl>(doc, playback);
                                            }};
    const QString objectPath = show.remote->scripting().objectPath();
    show.endpoint->setPrint_diagnostics(false); // a line per message would be the storm's memory
    CommandPages pages(show.remote->commandLine());
    QZNetSharingController::Options options;
    options.bindAddress = QHostAddress::LocalHost;
    options.publish = false;
    QZNetSharingController http(&pages, 0, options);
    http.beginNetSharing();
    const quint16 oscPort = show.oscPort();
    const quint16 httpPort = http.chosenPort();

    std::atomic<bool> storming{true};
    std::atomic<long> oscSent{0}, httpDone{0}, dbusDone{0};
    std::vector<std::thread> clients;
    clients.emplace_back([&] {
        UdpSocket peer;
        peer.open();
        for (int n = 0; storming; ++n) {
            const QZOSCSendMessage m =
                QZOSCSendMessage::messageWithString(QStringLiteral("/cmd.tessaline"), QString::fromLatin1(command(n)));
            peer.sendTo(m.bytes(), m.length(), UdpSocket::ipv4(127, 0, 0, 1), oscPort);
            ++oscSent;
            if (n % 20 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10)); // about 2,000 a second
        }
    });
    clients.emplace_back([&] {
        for (int n = 0; storming; ++n) {
            TcpSocket socket;
            if (socket.connect(UdpSocket::ipv4(127, 0, 0, 1), httpPort, std::chrono::milliseconds(2000)) != 0)
                continue;
            const QByteArray request = "GET /Show/window.html?cmdline=" + command(n) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            socket.send(request.constData(), std::size_t(request.size()));
            char buffer[1024];
            while (socket.receive(buffer, sizeof buffer, std::chrono::milliseconds(2000)) > 0) {
            }
            ++httpDone;
        }
    });
    clients.emplace_back([&] {
        QDBusConnection connection = QDBusConnection::connectToBus(busAddress, QStringLiteral("storm"));
        for (int n = 0; storming; ++n) {
            QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(QZShowScripting::kServiceName), objectPath,
                                                               QLatin1String(QZShowScripting::kInterfaceName),
                                                               QStringLiteral("doCommandFromScript"));
            call << QString::fromLatin1(command(n));
            connection.call(call, QDBus::Block, 5000);
            ++dbusDone;
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("storm"));
    });

    std::vector<double> samples; // one a second
    const auto start = Clock::now();
    auto nextSample = start;
    for (auto _ : state) {
        while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (Clock::now() >= nextSample) {
                samples.push_back(residentMegabytes());
                nextSample += std::chrono::seconds(1);
            }
        }
    }
    storming = false;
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

    const std::size_t n = samples.size();
    const std::size_t warm = std::min<std::size_t>(n - 1, std::max<std::size_t>(1, n / 10));
    const std::size_t half = n / 2;
    double slope = 0;
    if (n - half >= 2) {
        // Least squares over the second half, in MB per minute.
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        const double m = double(n - half);
        for (std::size_t i = half; i < n; ++i) {
            sx += double(i);
            sy += samples[i];
            sxx += double(i) * double(i);
            sxy += double(i) * samples[i];
        }
        slope = (m * sxy - sx * sy) / (m * sxx - sx * sx) * 60.0;
    }
    state.counters["seconds"] = seconds;
    state.counters["rss_after_warmup_MB"] = n ? samples[warm] : 0;
    state.counters["rss_end_MB"] = n ? samples.back() : 0;
    state.counters["rss_growth_MB_per_min"] = slope;
    state.counters["osc_sent"] = double(oscSent.load());
    state.counters["http_commands"] = double(httpDone.load());
    state.counters["dbus_commands"] = double(dbusDone.load());
    state.counters["undo_groups"] = show.doc.undoManager().undoGroupCount();

    http.endNetSharing();
}
BENCHMARK(BM_RemoteCommandStorm)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
