// The channel display's main-thread work on a 2,048-channel show while every
// channel's level changes between refreshes (as in a fade): one full refresh
// (layout, every box's appearance, the whole picture drawn; goal < 8 ms) and
// one incremental refresh (appearances compared, only the changed boxes
// drawn; goal < 2 ms).
#include "app/QZChannelDisplay.h"
#include "cues/QZCue.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace tessaline;

namespace {

constexpr qint64 kChannels = 2048;
const QSizeF kViewport(1400, 900);

struct Show
{
    Show()
    {
        doc.windowControllerDidLoadNib();
        doc.setUndoableNumberOfChannels(kChannels);
        doc.channelsSetup()->patchOneToOne();
        display.createChannelBoxesForViewport(kViewport);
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
