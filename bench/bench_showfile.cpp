// Opening and saving a show of 1,000 cues on a 2,048-channel patch: the show
// file's bytes read into a show document, and the show written back to bytes.
// Every cue sets all 2,048 channels. Each benchmark reports its own peak
// resident memory (peak_MB, the process's high-water mark reset when it
// starts, so it counts what the process already holds); the process's overall
// peak prints at the end.
#include "PeakMemory.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "patch/QZChannelsSetup.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

using namespace tessaline;

namespace {

const QString kType = QString::fromLatin1(QZCueDocument::kShowFileType);

QByteArray makeShowBytes()
{
    QZCueDocument document;
    document.setUndoableNumberOfChannels(2048);
    document.patchOneToOne();
    const auto setup = document.channelsSetup();
    for (int c = 1; c <= 1000; ++c) {
        auto cue = document.cues()->cueForCueNumberCreateChannelsSetup(float(c), true, setup.get());
        for (qint64 channel = 1; channel <= 2048; ++channel)
            cue->setChannelSubindexLevel(channel, 0, float((channel + c) % 101));
        cue->setWhat(CTAttributedString(QStringLiteral("Scene %1").arg(c)));
    }
    return document.xmlObject()->nsdataWithDocType(QString());
}

const QByteArray &showBytes()
{
    static const QByteArray bytes = makeShowBytes();
    return bytes;
}

void BM_OpenShow(benchmark::State &state)
{
    const QByteArray &bytes = showBytes();
    const PeakMemory memory;
    for (auto _ : state) {
        QZCueDocument document;
        CTError error;
        if (!document.readFromDataOfTypeError(bytes, kType, &error))
            state.SkipWithError("the show did not open");
        benchmark::DoNotOptimize(document.numberOfChannels());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    memory.report(state);
}
BENCHMARK(BM_OpenShow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveShow(benchmark::State &state)
{
    const QByteArray &bytes = showBytes();
    QZCueDocument document;
    CTError error;
    if (!document.readFromDataOfTypeError(bytes, kType, &error))
        state.SkipWithError("the show did not open");
    const PeakMemory memory;
    for (auto _ : state) {
        const auto data = document.dataOfTypeError(kType, &error);
        benchmark::DoNotOptimize(data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    memory.report(state);
}
BENCHMARK(BM_SaveShow)->Unit(benchmark::kMillisecond)->UseRealTime();

// Revert reads the file into a fresh show and swaps it in; the playing show
// is locked only for the swap.
void BM_RevertShow(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("show.qzcues"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(showBytes()) != showBytes().size()) {
        state.SkipWithError("the show could not be written");
        return;
    }
    file.close();
    QZCueDocument document;
    CTError error;
    if (!document.readFromURLOfTypeError(path, kType, &error))
        state.SkipWithError("the show did not open");
    const PeakMemory memory;
    for (auto _ : state) {
        if (!document.revertDocumentToSaved(&error))
            state.SkipWithError("the show did not revert");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * showBytes().size());
    memory.report(state);
}
BENCHMARK(BM_RevertShow)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Preferences the save writes, and the log lines of each read, go to a
    // private folder.
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    CTLog::beginSharedCTLogWithPathStartMessage(config.filePath(QStringLiteral("tessaline.log")), QString());
    benchmark::Initialize(&argc, argv);
    std::printf("show file: %.1f MB\n", double(showBytes().size()) / 1e6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("peak memory: %.1f MB\n", PeakMemory::processPeakMegabytes());
    CTLog::endSharedCTLog();
    return 0;
}
