// Text parsers of side files: a defined-value table of 10,000 CSV lines with
// quoted fields, and Base64 of 1 MB of level data both ways.
#include "foundation/CTBase64Codec.h"
#include "foundation/CTDelimitedDataParser.h"

#include <benchmark/benchmark.h>

using namespace tessaline;

namespace {

QString makeTable()
{
    QString text;
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("%1,%2,\"Gobo %3, \"\"rotating\"\"\"\r\n").arg(i % 256).arg(i * 0.39, 0, 'f', 2).arg(i);
    return text;
}

void BM_ParseCsvTable(benchmark::State &state)
{
    const QString text = makeTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(CTDelimitedDataParser::parseStringDelimiter(text, u','));
    // QChar takes two bytes, so the rate is for UTF-16 text in memory, not for a file on disk.
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_ParseCsvTable);

QByteArray makeLevels()
{
    QByteArray bytes(1 << 20, '\0');
    // The shifted term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256
    // is 1.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 37) ^ (i >> 8));
    return bytes;
}

void BM_Base64Encode(benchmark::State &state)
{
    const QByteArray bytes = makeLevels();
    for (auto _ : state)
        benchmark::DoNotOptimize(CTBase64Codec::encodeDataAsBase64(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Base64Encode);

void BM_Base64Decode(benchmark::State &state)
{
    const QString text = CTBase64Codec::encodeDataAsBase64(makeLevels());
    for (auto _ : state)
        benchmark::DoNotOptimize(CTBase64Codec::decodeBase64String(text));
    // Counts the Base64 characters read, while the encoder's rate counts raw bytes, so the two
    // rates have different bases.
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_Base64Decode);

} // namespace

BENCHMARK_MAIN();
