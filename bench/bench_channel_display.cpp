// The channel display's main-thread work on a 2,048-channel show while every
// channel's level changes between refreshes (as in a fade): one full refresh
// (layout, every box's appearance, the whole picture drawn; goal < 8 ms) and
// one incremental refresh (appearances compared, only the changed boxes
// drawn; goal < 2 ms). Then the real show window (offscreen, all 2,048 boxes
// in view): one full paint, one refresh with its paint while every level
// moves, and the main thread's CPU per second of a fade refreshed at the
// throttle's rate (goal: at most 5 % of a core); the same when a tenth of
// the channels fade (only their boxes are worked out and drawn). And the
// paint alone of 2,048 changing boxes laid out for 2560x1600 (every box in
// view): all of them drawn, and only the changed parts of the boxes.
#include "app/QZChannelBoxLooks.h"
#include "app/QZChannelDisplay.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "platform/CTError.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"

#include "playback/QZDisplayRefresh.h"
#include "playback/QZFadeBufferManager.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueView.h"
#include "ui/QZShowWindowController.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <time.h>

using namespace tessaline;

namespace {

constexpr qint64 kChannels = 2048;
const QSizeF kViewport(1400, 900);
const QSizeF kLargeViewport(2560, 1600);

struct Show
{
    explicit Show(const QSizeF &viewport = kViewport)
    {
        doc.windowControllerDidLoadNib();
        doc.setUndoableNumberOfChannels(kChannels);
        doc.channelsSetup()->patchOneToOne();
        doc.updateAllForChannelsSetup();
        display.createChannelBoxesForViewport(viewport);
    }
    // Every channel one step further through a fade.
    void step(int pass)
    {
        const auto cue = doc.currentCueForMode(0);
        for (qint64 ch = 1; ch <= kChannels; ++ch)
            cue->setChannelSubindexLevel(ch, 0, float((pass + ch) % 100));
    }
    QZCueDocument doc;
    QZChannelDisplay display{doc};
};

void BM_FullRefresh(benchmark::State &state)
{
    Show show;
    QImage image(show.display.frameSize().toSize(), QImage::Format_ARGB32_Premultiplied);
    int pass = 0;
    for (auto _ : state) {
        state.PauseTiming();
        show.step(++pass);
        state.ResumeTiming();
        show.display.findFrameSize();
        show.display.createChannelBoxesForViewport(kViewport);
        QPainter painter(&image);
        show.display.draw(painter);
    }
}
BENCHMARK(BM_FullRefresh)->Unit(benchmark::kMillisecond);

void BM_IncrementalRefresh(benchmark::State &state)
{
    Show show;
    QImage image(show.display.frameSize().toSize(), QImage::Format_ARGB32_Premultiplied);
    auto shown = show.display.appearances(show.display.channelBoxContext());
    int pass = 0;
    for (auto _ : state) {
        state.PauseTiming();
        show.step(++pass);
        state.ResumeTiming();
        auto looks = show.display.appearances(show.display.channelBoxContext());
        QRegion changed;
        for (size_t i = 0; i < looks.size(); ++i)
            if (!(looks[i] == shown[i]))
                changed += show.display.widgetRectForBox(show.display.channelBoxes()[i]);
        QPainter painter(&image);
        painter.setClipRegion(changed);
        show.display.draw(painter, changed.boundingRect(), looks);
        shown = std::move(looks);
    }
}
BENCHMARK(BM_IncrementalRefresh)->Unit(benchmark::kMillisecond);

// The paint alone at 2560x1600, every box in view and every level moved
// since the last paint (the looks are worked out outside the timing).
struct LargeShow
{
    LargeShow()
        : image(show.display.frameSize().toSize(), QImage::Format_RGB32)
    {
        image.fill(Qt::black);
    }
    // Each iteration: one fade step, then the paint given (timed).
    template <typename Paint> void run(benchmark::State &state, Paint paint)
    {
        int pass = 0;
        for (auto _ : state) {
            state.PauseTiming();
            show.step(++pass);
            looks.refreshLevels(show.doc, show.display.channelBoxes(), show.display.channelBoxContext());
            state.ResumeTiming();
            QPainter painter(&image);
            paint(painter);
        }
    }
    Show show{kLargeViewport};
    QZChannelBoxLooks looks;
    QImage image;
};

void BM_LargeFullPaint(benchmark::State &state)
{
    LargeShow large;
    large.run(state, [&](QPainter &painter) { large.show.display.draw(painter, QRectF(), large.looks.looks()); });
    state.counters["boxes"] = double(large.show.display.channelBoxes().size());
}
BENCHMARK(BM_LargeFullPaint)->Unit(benchmark::kMillisecond);

// Only the lower parts (the levels) of the boxes, as a fade step repaints them.
void BM_LargeIncrementalPaint(benchmark::State &state)
{
    LargeShow large;
    const QZChannelDisplay &display = large.show.display;
    QRegion levels;
    for (size_t i = 0; i < display.channelBoxes().size(); ++i)
        levels += display.widgetRectForBoxPart(i, QZChannelDisplay::kLowerPart);
    std::vector<quint8> drawn;
    large.run(state, [&](QPainter &painter) {
        painter.setClipRegion(levels);
        display.drawRegion(painter, levels, large.looks.looks(), drawn);
    });
    const auto levelDrawn = [](quint8 parts) { return (parts & QZChannelDisplay::kLowerPart) != 0; };
    state.counters["boxes"] = double(std::count_if(drawn.begin(), drawn.end(), levelDrawn));
    state.counters["rectangles"] = double(levels.rectCount());
}
BENCHMARK(BM_LargeIncrementalPaint)->Unit(benchmark::kMillisecond);

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A show window of 2,048 patched channels, big enough to show every box,
// with no output loop thread (the benchmark is the only refresher).
struct ShowWindow
{
    ShowWindow()
    {
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        auto document = std::make_unique<QZCueDocument>();
        show = std::make_unique<QZShowWindowController>(std::move(document), [](QZShowWindowController &) {});
        show->document().setUndoableNumberOfChannels(kChannels);
        show->document().channelsSetup()->patchOneToOne();
        // The cues take the new channels (else only the first 100 have levels to fade).
        show->document().updateAllForChannelsSetup();
        show->mainWindow()->resize(2560, 1600);
        show->showWindow();
        view = show->cueView();
        view->findFrameSize();
        show->updateCueDisplay();
        QCoreApplication::processEvents();
    }
    ~ShowWindow()
    {
        show->windowWillClose();
        show->mainWindow()->hide();
        show.reset();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    // Every channel (or every stride-th) one step further through a fade,
    // in the cue the display shows (the live cue in live mode).
    void step(int pass, qint64 stride)
    {
        QZCueDocument &doc = show->document();
        const auto cue = doc.currentCueForMode(doc.displayMode());
        for (qint64 ch = 1; ch <= kChannels; ch += stride)
            cue->setChannelSubindexLevel(ch, 0, float((pass + ch) % 100));
    }
    // What the throttled redraw of a fade step does on the main thread: the
    // levels refresh, then the paint it asked for.
    void refreshAndPaint()
    {
        show->updateCueDisplayLevels();
        QCoreApplication::processEvents();
    }
    QZFadeBufferManager manager{false};
    std::unique_ptr<QZShowWindowController> show;
    QZCueView *view = nullptr;
};

void BM_WindowFullPaint(benchmark::State &state)
{
    ShowWindow window;
    for (auto _ : state)
        window.view->repaint();
    state.counters["boxes"] = double(window.view->display().channelBoxes().size());
}
BENCHMARK(BM_WindowFullPaint)->Unit(benchmark::kMillisecond);

// Every level moved since the last refresh: the refresh and its paint.
// Fades with every channel, or every tenth, moving one step before each
// refresh; the main thread's CPU per refresh and its paint, scaled to the
// throttle's rate (a live fade redraws at most every 0.075 s), and the box
// looks each refresh worked out.
void windowFadeRefresh(benchmark::State &state, qint64 channelStride)
{
    ShowWindow window;
    int pass = 0;
    double cpu = 0;
    const quint64 looks = window.view->looksWorkedOut();
    for (auto _ : state) {
        state.PauseTiming();
        window.step(++pass, channelStride);
        state.ResumeTiming();
        const double start = threadCpuSeconds();
        window.refreshAndPaint();
        cpu += threadCpuSeconds() - start;
    }
    const double perSecond = 1.0 / QZDisplayRefresh::kSimpleRefreshInterval;
    state.counters["main_cpu_pct_at_refresh_rate"] = cpu / double(state.iterations()) * perSecond * 100.0;
    state.counters["partial_paints"] = double(window.view->partialPaintCount());
    state.counters["looks_per_refresh"] =
        double(window.view->looksWorkedOut() - looks) / double(state.iterations());
}

void BM_WindowFadeRefresh(benchmark::State &state)
{
    windowFadeRefresh(state, 1);
}
BENCHMARK(BM_WindowFadeRefresh)->Unit(benchmark::kMillisecond);

// A tenth of the channels fade: only their boxes are worked out and drawn.
void BM_WindowPartialFadeRefresh(benchmark::State &state)
{
    windowFadeRefresh(state, 10);
}
BENCHMARK(BM_WindowPartialFadeRefresh)->Unit(benchmark::kMillisecond);

} // namespace

// For scripts/bench-window: a show of 2,048 channels patched one to one on
// four universes, in live mode, cue 1 all at 0 and cue 2 all at full, 5 s.
bool writeFadeShow(const QString &path)
{
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    doc.setUndoableNumberOfChannels(kChannels);
    doc.channelsSetup()->patchOneToOne();
    const auto cues = doc.cues();
    cues->cueForCueNumberCreateChannelsSetup(1, true, doc.channelsSetup().get());
    const auto full = cues->cueForCueNumberCreateChannelsSetup(2, true, doc.channelsSetup().get());
    for (qint64 ch = 1; ch <= kChannels; ++ch) {
        doc.setCueChannelSubindexLevel(full, ch, 0, 100);
        doc.setCueChannelSubindexMark(full, ch, 0, true);
    }
    full->setUp(5);
    full->setDown(5);
    doc.setModeToLive(true);
    CTError error;
    return doc.saveDocumentAs(path, &error);
}

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (const QByteArray arg(argv[i]); arg.startsWith("--write-show=")) {
            QCoreApplication core(argc, argv);
            return writeFadeShow(QString::fromLocal8Bit(arg.mid(13))) ? 0 : 1;
        }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
