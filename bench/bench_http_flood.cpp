// HTTP sharing under a flood from one address: the real sharing server on
// 127.0.0.1 answers a small page while 8, 64 and 1,000 connections from
// 127.0.0.2 each send a request, read the answer and reconnect at once, for
// BENCH_FLOOD_SECONDS (default 5) each. Printed per run: answers per
// second, connections that ended unanswered, the main thread's CPU time,
// and the longest the main thread's event loop went without running a
// 10 ms timer; then resident memory before the runs and after them. The
// stall should stay small and the answers should not fall as connections
// grow past one address's share; memory should come back.
#include "ResidentMemory.h"
#include "remote/ConnectionFlood.h"

#include "remote/QZHTTPResponse.h"
#include "remote/QZNetSharingController.h"
#include "remote/QZNetSharingDelegate.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <malloc.h>
#include <sys/resource.h>

using namespace tessaline;
using Clock = std::chrono::steady_clock;

namespace {

struct SmallPage : QZNetSharingDelegate
{
    bool respondsTo(Operation) const override { return true; }
    void writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &) override
    {
        handle.setHTML(QStringLiteral("<html><body><p>Cue 1</p></body></html>"));
    }
    void writeSharingDataToFileHandleForGETRequestArgs(QZHTTPResponse &handle, const QString &path,
                                                       const QZHTTPArgs &) override
    {
        writeSharingDataToFileHandleForGETRequest(handle, path);
    }
    void writeSharingDataToFileHandleForPOSTRequestArgs(QZHTTPResponse &, const QString &, const QZHTTPArgs *) override {}
    void writeSharingDataToFileHandleForPUTRequestDataString(QZHTTPResponse &, const QString &, const QString &) override {}
};

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void runEvents(Clock::duration length)
{
    const auto end = Clock::now() + length;
    while (Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void flood(QZNetSharingController &server, int connections, double seconds)
{
    // The longest gap between two ticks of a 10 ms timer: how long the main
    // thread was kept from everything else it runs.
    auto last = Clock::now();
    Clock::duration longest{};
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(10);
    const double cpuBefore = threadSeconds();
    const auto length = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    test::ConnectionFlood load(server.chosenPort(), connections,
                               "GET /Show/window.html HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: flood\r\n\r\n",
                               0x7f000002);
    runEvents(length);
    load.stop();
    const double cpu = threadSeconds() - cpuBefore;
    tick.stop();
    std::printf("%5d connections: %8.0f answers/s, %ld unanswered, main thread %.2f s CPU in %.1f s, "
                "longest stall %.1f ms\n",
                connections, double(load.answered()) / seconds, load.failed(), cpu, seconds,
                std::chrono::duration<double, std::milli>(longest).count());
    // The server lets go of what the run left before the next one.
    const auto settle = Clock::now() + std::chrono::seconds(10);
    while ((server.numberOfConnections() > 0 || server.numberOfWaitingConnections() > 0) && Clock::now() < settle)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Both ends of 1,000 connections live in this process.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    const char *env = std::getenv("BENCH_FLOOD_SECONDS");
    const double seconds = env ? std::max(0.5, std::atof(env)) : 5.0;
    SmallPage page;
    QZNetSharingController::Options options;
    options.bindAddress = QHostAddress::LocalHost;
    options.publish = false;
    QZNetSharingController server(&page, 0, options);
    if (!server.beginNetSharing()) {
        std::printf("the sharing server could not listen on 127.0.0.1\n");
        return 1;
    }
    runEvents(std::chrono::milliseconds(100));
    malloc_trim(0);
    const double before = residentMegabytes();
    for (const int connections : {8, 64, 1000})
        flood(server, connections, seconds);
    runEvents(std::chrono::milliseconds(200)); // sockets let go later
    malloc_trim(0);
    std::printf("resident memory: %.1f MB before, %.1f MB after\n", before, residentMegabytes());
    return 0;
}
