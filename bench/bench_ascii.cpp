// USITT ASCII cue text of a large show: 1,000 cues over a full 2,048-channel
// patch, written as text and read back into a fresh show. Prints wall time
// per direction and, as counters, each direction's peak resident memory
// (peak_MB) and the memory one run leaves in use (held_MB). Also an import
// into a new show whose patch grows and whose parameters first appear late,
// and the show opened from and saved as cue text through the show document,
// with the show's own in-memory size (show_MB) beside the peak. Last, cue
// texts of patch lines that put channels on many dimmers, opened through the
// show document: from 64 KB to 3 MB, the time grows with the size.
#include "PeakMemory.h"
#include "ThousandCueShow.h"
#include "common/PatchLineText.h"

#include "cues/QZCueAsciiWriter.h"
#include "cues/QZCueListParser.h"
#include "platform/CTUserDefaults.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace tessaline;

namespace {

using Show = ThousandCueShow;
constexpr qint64 kChannels = ThousandCueShow::kChannels;

const QString &showText()
{
    static const QString text = [] {
        Show show;
        show.fill();
        return QZCueAsciiWriter::asciiStringWithOptions(*show.doc.cues(), QZCueAsciiWriter::kShowFileOptions)
            + QStringLiteral("ENDDATA\n");
    }();
    return text;
}

// Heap in use, small blocks and mapped ones.
double heapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Memory of one direction: its peak (PeakMemory) and held_MB, what one run
// leaves in use: the text written, or the show read.
void reportMemory(benchmark::State &state, const PeakMemory &peak, double held)
{
    peak.report(state);
    state.counters["held_MB"] = held;
}

void BM_AsciiWriteThousandCues(benchmark::State &state)
{
    Show show;
    show.fill();
    const PeakMemory memory(true);
    qsizetype size = 0;
    double held = 0;
    for (auto _ : state) {
        const double before = heapMegabytes();
        const QString text =
            QZCueAsciiWriter::asciiStringWithOptions(*show.doc.cues(), QZCueAsciiWriter::kShowFileOptions);
        state.PauseTiming();
        held = heapMegabytes() - before;
        size = text.size();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(size);
    reportMemory(state, memory, held);
}
BENCHMARK(BM_AsciiWriteThousandCues)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads the text into a fresh show whose patch has the given channels, as an
// import does (the parser's highest channel is the patch size).
void readIntoNewShows(benchmark::State &state, const QString &text, qint64 channels, bool cold)
{
    const PeakMemory memory(cold);
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto show = std::make_unique<Show>(channels);
        QZCueListParser parser(show->doc.cues(), show->setup, false, nullptr);
        parser.setHighestChannel(channels);
        if (cold)
            malloc_trim(0);
        const double before = heapMegabytes();
        state.ResumeTiming();
        benchmark::DoNotOptimize(parser.processString(text));
        state.PauseTiming();
        held = heapMegabytes() - before;
        show.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(text.size());
    reportMemory(state, memory, held);
}

// cold:0 reads where the show before was freed, so the allocator hands its
// memory out again (an import in a running console); cold:1 first gives that
// memory back to the system, so every level's storage is new memory again.
void BM_AsciiReadThousandCues(benchmark::State &state)
{
    readIntoNewShows(state, showText(), kChannels, state.range(0) != 0);
}
BENCHMARK(BM_AsciiReadThousandCues)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// An import into a new show: the patch starts with one channel and grows to
// the file's 2,048 while the first cue is read; from the second cue on each
// cue brings a colour parameter that no cue had before (on the channel of its
// own number), and the last cue one more on every channel, so records are
// laid out for parameters that first appear late. The cue count is the
// argument: the time grows with the size of the file, not with the cues or
// channels times the new parameters.
QString lateParameterText(int cues)
{
    QString text;
    for (int i = 1; i <= cues; ++i) {
        text += QStringLiteral("\nCue %1\n").arg(i);
        for (qint64 n = 1; n <= kChannels; n += 9) {
            text += QStringLiteral("Chan ");
            for (qint64 m = n; m < n + 9 && m <= kChannels; ++m)
                text += QStringLiteral("%1@%2 ").arg(m).arg((m + i) % 101);
            text += u'\n';
        }
        if (i > 1)
            text += QStringLiteral("$$sChan %1.24@50\n").arg(i);
    }
    // The last cue brings another parameter on every channel at once.
    for (qint64 n = 1; n <= kChannels; ++n)
        text += QStringLiteral("$$sChan %1.16@25\n").arg(n);
    return text + QStringLiteral("ENDDATA\n");
}

void BM_AsciiImportLateParameters(benchmark::State &state)
{
    readIntoNewShows(state, lateParameterText(int(state.range(0))), 1, false);
}
BENCHMARK(BM_AsciiImportLateParameters)->ArgName("cues")->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

const QString kAsciiType = QString::fromLatin1(QZCueDocument::kAsciiType);

// The show's cue text as the document saves it, and the heap the show held.
struct DocumentText
{
    QByteArray bytes;
    double showMegabytes = 0;
};

const DocumentText &documentText()
{
    static const DocumentText text = [] {
        malloc_trim(0);
        const double before = heapMegabytes();
        auto show = std::make_unique<Show>();
        show->fill();
        DocumentText made;
        made.showMegabytes = heapMegabytes() - before;
        CTError error;
        made.bytes = show->doc.dataOfTypeError(kAsciiType, &error).value_or(QByteArray());
        return made;
    }();
    return text;
}

void BM_AsciiOpenThroughDocument(benchmark::State &state)
{
    const DocumentText &text = documentText();
    const PeakMemory memory(true);
    for (auto _ : state) {
        QZCueDocument document;
        CTError error;
        if (!document.readFromDataOfTypeError(text.bytes, kAsciiType, &error))
            state.SkipWithError("the show did not open");
        benchmark::DoNotOptimize(document.numberOfCues());
    }
    state.counters["bytes"] = double(text.bytes.size());
    state.counters["show_MB"] = text.showMegabytes;
    memory.report(state);
}
BENCHMARK(BM_AsciiOpenThroughDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AsciiSaveThroughDocument(benchmark::State &state)
{
    const DocumentText &text = documentText();
    QZCueDocument document;
    CTError error;
    if (!document.readFromDataOfTypeError(text.bytes, kAsciiType, &error))
        state.SkipWithError("the show did not open");
    const PeakMemory memory(true);
    for (auto _ : state) {
        const auto data = document.dataOfTypeError(kAsciiType, &error);
        benchmark::DoNotOptimize(data);
    }
    state.counters["bytes"] = double(text.bytes.size());
    state.counters["show_MB"] = text.showMegabytes;
    memory.report(state);
}
BENCHMARK(BM_AsciiSaveThroughDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shapes: one channel on every address (64 KB), eight channels on every
// address (0.5 MB), 48 channels on every address (3 MB), 2,048 channels
// sharing every address 48 ways (3 MB), and one channel on every address with
// each part's type named (0.3 MB).
PatchLineText patchLineShape(int shape)
{
    switch (shape) {
    case 0:
        return PatchLineText::everyAddress(1);
    case 1:
        return PatchLineText::everyAddress(8);
    case 2:
        return PatchLineText::everyAddress(48);
    case 3:
        return PatchLineText::sharedAddresses(2048, 48 * PatchLineText::kAddresses);
    default:
        return PatchLineText::everyAddress(1, true);
    }
}

void BM_AsciiOpenPatchLines(benchmark::State &state)
{
    const QByteArray text = patchLineShape(int(state.range(0))).text();
    for (auto _ : state) {
        QZCueDocument document;
        CTError error;
        if (!document.readFromDataOfTypeError(text, kAsciiType, &error))
            state.SkipWithError("the show did not open");
        benchmark::DoNotOptimize(document.numberOfCues());
    }
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_AsciiOpenPatchLines)->ArgName("shape")->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // The save and open read the program's cue-text preferences, kept in a
    // private folder.
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    auto &defaults = CTUserDefaults::standardUserDefaults();
    for (const char *key : {"ascii_cues_enabled", "ascii_groups_enabled", "ascii_subs_enabled", "ascii_patch_enabled",
                            "ascii_set_enabled", "ascii_subindices_enabled", "ascii_text_enabled",
                            "ascii_clear_enabled"})
        defaults.setBoolForKey(true, QString::fromLatin1(key));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
