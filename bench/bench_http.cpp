// HTTP sharing: requests parsed per second, a main page answered for an
// unchanged show and for one changed before every request, and the server
// under load. Before the Google Benchmark runs it serves a show's main page
// on 127.0.0.1 and prints the Main Output Loop's pass-start jitter (p99) over
// BENCH_WRK_SECONDS (default 20) with no requests, then again while wrk
// keeps 64 connections busy on the main page, with wrk's requests per
// second, p99 latency and errors. The two jitter figures should match.
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "remote/QZHTTPRequestParser.h"
#include "remote/QZHTTPResponse.h"
#include "remote/QZNetSharingController.h"
#include "remote/QZShowWebPages.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "BenchWebActions.h"
#include "PassStarts.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

using namespace tessaline;
using Clock = std::chrono::steady_clock;

namespace {

const QByteArray kRequest = "POST /Show%20One/window.html?cmdline=1%2B2&d=1 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n"
                            "User-Agent: Mozilla/5.0 (X11; Linux x86_64)\r\nAccept: text/html,*/*;q=0.8\r\n"
                            "Accept-Language: en\r\nConnection: keep-alive\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 20\r\n\r\n"
                            "next=next&cmd=1%2B2x";

void BM_ParseRequest(benchmark::State &state)
{
    for (auto _ : state) {
        QZHTTPRequestParser parser;
        benchmark::DoNotOptimize(parser.feed(kRequest));
    }
    state.SetBytesProcessed(state.iterations() * kRequest.size());
}
BENCHMARK(BM_ParseRequest);

// One request for the main page of a show with a current cue: while the show
// is unchanged the kept page is sent; with a change before every request
// (the last command here) the page is built each time.
void mainPageRequests(benchmark::State &state, bool changeEachTime)
{
    QZCueDocument doc;
    doc.setFileURL(QStringLiteral("/shows/Show One"));
    doc.setCurrentQZCue(doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, doc.channelsSetup().get()));
    BenchWebActions actions;
    QZShowWebPages pages(doc, actions, nullptr);
    const QString path = QStringLiteral("/Show One/window.html");
    qint64 n = 0;
    for (auto _ : state) {
        if (changeEachTime)
            doc.setLastCommand(QString::number(++n));
        QZHTTPResponse response;
        pages.writeSharingDataToFileHandleForGETRequest(response, path);
        benchmark::DoNotOptimize(response.toBytes());
    }
}
void BM_MainPageUnchangedShow(benchmark::State &state)
{
    mainPageRequests(state, false);
}
BENCHMARK(BM_MainPageUnchangedShow);
void BM_MainPageChangedBeforeEachRequest(benchmark::State &state)
{
    mainPageRequests(state, true);
}
BENCHMARK(BM_MainPageChangedBeforeEachRequest);

struct LoadFigures
{
    double jitterUs = 0;
    int passes = 0;
    QString wrk;
};

// The loop fading a show for the given seconds while the server answers; with
// wrk, 64 connections ask for the main page all the time.
LoadFigures measure(double seconds, bool load)
{
    QZFadeBufferManager manager;
    QZFadeBufferManager::setSharedFadeBufferManager(&manager);
    auto out = std::make_shared<PassStarts>();
    manager.setInterfacesForDMXOutput({out});
    FadingShow show(manager);
    show.doc.setFileURL(QStringLiteral("/shows/Show One"));
    BenchWebActions actions;
    QZShowWebPages pages(show.doc, actions, &show.playback->liveController());
    QZNetSharingController::Options options;
    options.bindAddress = QHostAddress::LocalHost;
    options.publish = false;
    QZNetSharingController server(&pages, 0, options);
    server.beginNetSharing();

    LoadFigures figures;
    QProcess wrk;
    if (load) {
        wrk.start(QStringLiteral("wrk"),
                  {QStringLiteral("-t2"), QStringLiteral("-c64"), QStringLiteral("-d%1s").arg(int(seconds)),
                   QStringLiteral("--latency"),
                   QStringLiteral("http://127.0.0.1:%1/Show%20One/window.html").arg(server.chosenPort())});
        wrk.waitForStarted();
    }
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end || (load && wrk.state() != QProcess::NotRunning))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (load)
        figures.wrk = QString::fromUtf8(wrk.readAllStandardOutput());
    const double period = manager.outputSpeed();
    manager.stopALL();
    show.playback.reset();
    QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    figures.passes = out->count();
    figures.jitterUs = out->p99JitterUs(period);
    return figures;
}

QString wrkFigure(const QString &text, const char *pattern)
{
    const QRegularExpressionMatch m = QRegularExpression(QLatin1String(pattern)).match(text);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("0");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *env = std::getenv("BENCH_WRK_SECONDS");
    const double seconds = env ? std::atof(env) : 20.0;
    const LoadFigures quiet = measure(seconds, false);
    std::printf("output loop %.0f s, no requests: %d passes, start jitter p99 %.1f us\n", seconds, quiet.passes,
                quiet.jitterUs);
    if (QStandardPaths::findExecutable(QStringLiteral("wrk")).isEmpty()) {
        std::printf("wrk is not installed (scripts/setup installs it)\n");
    } else {
        const LoadFigures busy = measure(seconds, true);
        const QString &w = busy.wrk;
        std::printf("output loop %.0f s, wrk 64 connections on the main page: %d passes, start jitter p99 %.1f us\n"
                    "  wrk: %s requests/s, latency p99 %s, socket errors: %s, non-2xx answers: %s\n",
                    seconds, busy.passes, busy.jitterUs, qPrintable(wrkFigure(w, R"(Requests/sec:\s+([\d.]+))")),
                    qPrintable(wrkFigure(w, R"(99%\s+([\d.]+\w+))")),
                    qPrintable(w.contains(QLatin1String("Socket errors")) ? wrkFigure(w, R"(Socket errors:\s*(.*))")
                                                                          : QStringLiteral("none")),
                    qPrintable(wrkFigure(w, R"(Non-2xx or 3xx responses:\s+(\d+))")));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
