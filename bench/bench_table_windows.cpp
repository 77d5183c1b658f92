// The table windows of a 1,000-cue show (2,048 channels each) on the main
// thread, with the real widgets offscreen: opening the cue sheet and the
// track sheet, one scroll step of each, and the cue sheet printed to PDF.
// Goals: a window opens in under 200 ms, a scroll step takes under 16 ms,
// the PDF under 5 s.
#include "ThousandCueShow.h"

#include "app/tables/QZShowTables.h"
#include "commandline/QZCommandLineController.h"
#include "ui/tables/QZCueListTableView.h"
#include "ui/tables/QZCueListWindow.h"
#include "ui/tables/QZTrackSheetWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>

#include <memory>

using namespace tessaline;

namespace {

struct TablesShow
{
    TablesShow()
    {
        show.fill();
        for (const auto &cue : show.doc.cues()->cues())
            cue->setWhat(CTAttributedString(QStringLiteral("Cue %1: a what text long enough to wrap in its column "
                                                           "once or twice on the sheet")
                                                .arg(cue->numberString())));
        commandLine = std::make_unique<QZCommandLineController>(show.doc);
        tables = std::make_unique<QZShowTables>(*commandLine, nullptr);
    }
    ThousandCueShow show;
    std::unique_ptr<QZCommandLineController> commandLine;
    std::unique_ptr<QZShowTables> tables;
};

TablesShow &tablesShow()
{
    static TablesShow shared;
    return shared;
}

template <typename Window> void open(benchmark::State &state, Window *(*make)(TablesShow &))
{
    TablesShow &s = tablesShow();
    for (auto _ : state) {
        std::unique_ptr<Window> window(make(s));
        window->resize(1000, 700);
        window->show();
        window->repaint();
        QApplication::processEvents();
    }
}

QZCueListWindow *makeCueSheet(TablesShow &s)
{
    return new QZCueListWindow(s.tables->cueSheet());
}

QZTrackSheetWindow *makeTrackSheet(TablesShow &s)
{
    return new QZTrackSheetWindow(s.tables->trackSheet());
}

void BM_OpenCueSheet(benchmark::State &state)
{
    open<QZCueListWindow>(state, makeCueSheet);
}
BENCHMARK(BM_OpenCueSheet)->Unit(benchmark::kMillisecond);

void BM_OpenTrackSheet(benchmark::State &state)
{
    open<QZTrackSheetWindow>(state, makeTrackSheet);
}
BENCHMARK(BM_OpenTrackSheet)->Unit(benchmark::kMillisecond);

// One page down, painted at once, wrapping to the top at the end.
void scroll(benchmark::State &state, QWidget &window, QTableView &table)
{
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    QScrollBar *bar = table.verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        table.viewport()->repaint();
    }
}

void BM_ScrollCueSheet(benchmark::State &state)
{
    QZCueListWindow window(tablesShow().tables->cueSheet());
    scroll(state, window, *window.table());
}
BENCHMARK(BM_ScrollCueSheet)->Unit(benchmark::kMillisecond);

void BM_ScrollTrackSheet(benchmark::State &state)
{
    QZTrackSheetWindow window(tablesShow().tables->trackSheet());
    scroll(state, window, *window.table());
}
BENCHMARK(BM_ScrollTrackSheet)->Unit(benchmark::kMillisecond);

void BM_CueSheetPDF(benchmark::State &state)
{
    QZCueListWindowController &sheet = tablesShow().tables->cueSheet();
    sheet.reload();
    for (auto _ : state)
        benchmark::DoNotOptimize(sheet.pdfData());
}
BENCHMARK(BM_CueSheetPDF)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
