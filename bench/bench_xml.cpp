// Show-file XML: our writer and parser against Qt's stream writer and reader
// on a show-sized document (1,000 cues, each with a 2,048-channel level block
// and about 20 further children, about 10 MB). Qt's reader builds the same
// CTXMLObject tree; Qt's writer writes the same tree. The ratios come last.
#include "foundation/CTXMLObject.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using tessaline::CTXMLObject;

namespace {

// Builds the document in memory from loop counters alone, so each run measures the same tree. The
// cue number varies the texts, the levels and the block flag from cue to cue.
CTXMLObject::Ptr makeShow()
{
    auto root = CTXMLObject::objectWithIdent("qzcues");
    root->addAttributeChildWithIdentData("version", "3.2");
    auto cues = root->addChildWithIdent("cues");
    for (int c = 1; c <= 1000; ++c) {
        auto cue = cues->addChildWithIdent("cue");
        // Halves give whole and fractional numbers in turn: cue 1 is 0.5, cue 2 is 1 and cue 1000
        // is 500.
        cue->addAttributeChildWithIdentFloatData("n", float(c) / 2.0f);
        cue->addChildWithIdentFloatData("num", float(c) / 2.0f);
        // The quotes, the ampersand and the angle brackets put characters with a special meaning
        // in XML into each cue, so escaping and its reversal are part of what is timed.
        cue->addChildWithIdentData("what", QStringLiteral("Scene %1: \"Lights\" & <shadows>").arg(c));
        cue->addChildWithIdentData("when", QStringLiteral("On the line 'go'"));
        cue->addChildWithIdentFloatData("up", 3.0f);
        cue->addChildWithIdentFloatData("down", 5.5f);
        cue->addChildWithIdentFloatData("updelay", -1.0f);
        cue->addChildWithIdentFloatData("downdelay", -1.0f);
        cue->addChildWithIdentFloatData("follow", -1.0f);
        cue->addChildWithIdentIntData("link", 0);
        cue->addChildWithIdentBoolData("block", c % 7 == 0);
        cue->addChildWithIdentBoolData("pagebreak", false);
        cue->addChildWithIdentBoolData("only", false);
        cue->addChildWithIdent("actions");
        auto parts = cue->addChildWithIdent("parts");
        for (int p = 1; p <= 3; ++p) {
            auto part = parts->addChildWithIdent("part");
            part->addAttributeChildWithIdentIntegerData("i", p);
            part->addChildWithIdentFloatData("up", 2.0f);
        }
        cue->addChildWithIdentData("script", QStringLiteral("/home/lx/scripts/cue%1.sh").arg(c));
        cue->addChildWithIdentData("colour", "1.000000 , 0.500000 , 0.250000 , 1.000000");
        cue->addChildWithIdentData("notes", QStringLiteral("Stand-by on the follow spots; fade the cyc with the music.\n")
                                                .repeated(32));
        // 2,048 levels, 16 to a line headed by the line's first channel.
        QString ascii;
        // Four characters a level is room for a space and three digits. Most levels have one or
        // two digits, and the slack also holds the line heads: a block comes to about 7,300 of the
        // 8,192 characters.
        ascii.reserve(2048 * 4);
        for (int ch = 1; ch <= 2048; ++ch) {
            // Channels 1, 17, 33 and so on up to 2033 open a line.
            if (ch % 16 == 1)
                ascii += QStringLiteral("chan %1:").arg(ch);
            ascii += u' ';
            // Gives 0 to 100 in a scattered order: in cue 1, channels 1, 2 and 3 get 38, 75 and
            // 11. Adding c shifts the pattern, so neighbouring cues hold different blocks.
            ascii += QString::number((ch * 37 + c) % 101);
            // 2048 is a multiple of 16, so the block ends in a line break, the one that the
            // reading below takes off again.
            if (ch % 16 == 0)
                ascii += u'\n';
        }
        cue->addChildWithIdentData("ascii", ascii);
    }
    return root;
}

// The tree is built on the first call and shared from then on. The benchmarks fetch it before
// their timed loops, so building it is not measured.
const CTXMLObject::Ptr &show()
{
    static const CTXMLObject::Ptr tree = makeShow();
    return tree;
}

// The document as our writer puts it out, made once. Both parsers read these same bytes, and the
// byte rates of all four benchmarks are worked out from their size.
const QByteArray &showBytes()
{
    static const QByteArray bytes = show()->nsdataWithDocType(QString());
    return bytes;
}

// Qt's reader building our tree, keeping our reading of texts: the text after
// the last child, leading line breaks skipped, one trailing line break removed.
CTXMLObject::Ptr readWithQt(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    CTXMLObject::Ptr root;
    // A plain pointer to the element being filled. It relies on root, and each parent in turn,
    // keeping the elements alive.
    CTXMLObject *current = nullptr;
    QString text; // kept allocated between elements
    bool sawText = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            CTXMLObject *element;
            // The first start tag makes the root; later ones hang below the element still open,
            // which current points to.
            if (!root) {
                root = CTXMLObject::objectWithIdent(reader.name().toString());
                element = root.get();
            } else {
                element = current->addChildWithIdent(reader.name().toString()).get();
            }
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &a : attributes)
                element->addAttributeChildWithIdentData(a.name().toString(), a.value().toString());
            current = element;
            // Text read before a child is dropped here, so in <a>x<b/>y</a> the element a ends up
            // with "y".
            text.truncate(0);
            sawText = false;
            break;
        }
        case QXmlStreamReader::Characters:
            text += reader.text();
            sawText = true;
            break;
        case QXmlStreamReader::EndElement: {
            qsizetype start = 0;
            while (start < text.size() && (text.at(start) == u'\n' || text.at(start) == u'\r'))
                ++start;
            qsizetype end = text.size();
            // The check against start matters for a text of line breaks alone: the loop above has
            // skipped them all, and there is nothing left to take off. For "\n\nab\n\n" start is 2
            // and end goes from 6 to 5, which leaves "ab\n".
            if (end > start && text.at(end - 1) == u'\n')
                --end;
            // No text at all is no data, as for our empty-element tags.
            current->setData(sawText ? QString(text.constData() + start, end - start) : QString());
            // Back to the parent, so that the next start tag adds a sibling of the element just
            // closed.
            current = current->parent();
            text.truncate(0);
            sawText = false;
            break;
        }
        default:
            break;
        }
    }
    // On malformed input the part of the tree built so far is dropped and the caller gets null.
    return reader.hasError() ? nullptr : root;
}

// Writes one element and, by recursion, all below it. The children are walked twice because the
// stream writer takes attributes only straight after the start tag, wherever they stand in the
// child list.
void writeWithQt(QXmlStreamWriter &writer, const CTXMLObject &element)
{
    writer.writeStartElement(element.ident());
    for (const auto &child : element.children()) {
        // An attribute with null data is left out; one with an empty but non-null string is
        // written with an empty value.
        if (child->isAttribute() && !child->data().isNull())
            writer.writeAttribute(child->ident(), child->data());
    }
    if (!element.data().isEmpty())
        writer.writeCharacters(element.data());
    for (const auto &child : element.children()) {
        if (!child->isAttribute())
            writeWithQt(writer, *child);
    }
    writer.writeEndElement();
}

// Writes a whole document into a fresh array. Automatic formatting stays off, as is Qt's default,
// so no indentation is added to the texts.
QByteArray writeWithQt(const CTXMLObject &root)
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.writeStartDocument();
    writeWithQt(writer, root);
    writer.writeEndDocument();
    return out;
}

void BM_WriteOurs(benchmark::State &state)
{
    const auto &root = show();
    for (auto _ : state) {
        // The array lives for one iteration, so allocating and freeing it is part of the time,
        // here as in BM_WriteQt.
        QByteArray bytes = root->nsdataWithDocType(QString());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * showBytes().size());
}

void BM_WriteQt(benchmark::State &state)
{
    const auto &root = show();
    for (auto _ : state) {
        QByteArray bytes = writeWithQt(*root);
        benchmark::DoNotOptimize(bytes.data());
    }
    // Counts the size of our writer's output, not of Qt's, so that both writers' byte rates refer
    // to the same amount of show.
    state.SetBytesProcessed(state.iterations() * showBytes().size());
}

void BM_ParseOurs(benchmark::State &state)
{
    const QByteArray &bytes = showBytes();
    for (auto _ : state) {
        // The tree is released at the end of each iteration, so the time covers building it and
        // tearing it down, as in BM_ParseQt.
        CTXMLObject::Ptr root = CTXMLObject::rootWithData(bytes);
        if (!root)
            state.SkipWithError("our parser refused the show");
        benchmark::DoNotOptimize(root.get());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_ParseQt(benchmark::State &state)
{
    const QByteArray &bytes = showBytes();
    for (auto _ : state) {
        CTXMLObject::Ptr root = readWithQt(bytes);
        if (!root)
            state.SkipWithError("Qt's reader refused the show");
        benchmark::DoNotOptimize(root.get());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The registered name is the function's name, which main looks up as a string to form the ratios:
// rename both together. The millisecond unit is also what main's "ms" labels rely on.
BENCHMARK(BM_WriteOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteQt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseQt)->Unit(benchmark::kMillisecond);

// Remembers each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Failed runs and aggregates such as means are passed over. When a benchmark is
            // repeated under one name, the last repetition's times stay.
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Wall and CPU time per iteration; on a busy machine the CPU time is the steadier.
    std::map<std::string, std::pair<double, double>> times;
};

} // namespace

int main(int argc, char **argv)
{
    // Takes the library's own flags out of argv; whatever is left over counts as unrecognised and
    // ends the program.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("show document: %lld bytes, %lld cues\n", static_cast<long long>(showBytes().size()),
                static_cast<long long>(show()->oneChildWithIdent("cues")->numberOfChildren()));
    // Both readers must see the same tree for the comparison to mean anything.
    const auto ours = CTXMLObject::rootWithData(showBytes());
    const auto qts = readWithQt(showBytes());
    // The trees are compared through the text our writer makes of them, which covers idents, data
    // and order in one go.
    if (!ours || !qts || ours->xmlString() != qts->xmlString()) {
        std::fprintf(stderr, "the two readers build different trees\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints nothing when either benchmark has no stored time, for instance because a filter left
    // it out or it failed. Below 1 ours is the faster: 20 ms against 40 ms prints 0.50.
    const auto ratio = [&](const char *label, const char *a, const char *b) {
        const auto x = reporter.times.find(a);
        const auto y = reporter.times.find(b);
        if (x == reporter.times.end() || y == reporter.times.end() || y->second.first <= 0 || y->second.second <= 0)
            return;
        const auto [oursWall, oursCpu] = x->second;
        const auto [qtWall, qtCpu] = y->second;
        std::printf("%-6s ours / Qt = %.2f wall (%.1f ms / %.1f ms), %.2f CPU (%.1f ms / %.1f ms)\n", label,
                    oursWall / qtWall, oursWall, qtWall, oursCpu / qtCpu, oursCpu, qtCpu);
    };
    ratio("write", "BM_WriteOurs", "BM_WriteQt");
    ratio("parse", "BM_ParseOurs", "BM_ParseQt");
    benchmark::Shutdown();
    return 0;
}
