// Channel data of QZCueDocument: the patch with groups, uses, colours and
// addresses imported from text, CSV, XML and plot files, and exported as
// text or XML.

#include "document/QZCueDocument.h"

#include "cues/QZAutoSubMaker.h"
#include "cues/QZCueList.h"
#include "cues/QZGroupList.h"
#include "cues/QZSubList.h"
#include "document/QZChannelSummaryImport.h"
#include "document/QZShowSettings.h"
#include "foundation/CTLog.h"
#include "foundation/CTTextConversions.h"
#include "foundation/CTXMLObject.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "patch/QZSubindexList.h"
#include "patch/QZSubindexRef.h"
#include "platform/CTNumberText.h"
#include "platform/CTSafeFile.h"
#include "platform/CTUserDefaults.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <map>
#include <functional>

namespace tessaline {

namespace {

// Reads channel data from delimited text, XML and plot files into a new patch, installs that patch
// in the document, and writes the patch out again. Text and plot rows go through
// ChannelSummaryReader, which edits a copy of the current patch and fills a QZChannelSummaryImport
// with what it read, skipped, added or unpatched; its finish() has to follow the last row, since
// it compares the copy with the original. XML is turned into a setup by the patch classes instead.
// Each route ends in setChannelsSetupWithUndo with a complete setup, and the import preferences
// decide which values are taken.
constexpr qint64 kFineSubindexBase = 500;

bool pref(const char *key)
{
    return CTUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(key));
}

// Gives no text in two cases: the bytes are absent, where error is left as it came, or they are
// not valid UTF-8, where error is filled in here. A badly encoded file is refused whole, so no
// replacement characters end up in group or use names.
std::optional<QString> decodeUtf8File(const std::optional<QByteArray> &bytes, CTError *error)
{
    if (!bytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The bytes are converted when the result becomes a QString, so hasError() says something
    // about this file only after this line.
    QString text = decoder(*bytes);
    if (decoder.hasError()) {
        if (error) {
            error->localizedDescription = QStringLiteral("The file could not be read.");
            error->localizedFailureReason = QStringLiteral("The file is not UTF-8 text.");
        }
        return std::nullopt;
    }
    return text;
}

// The part takes the texts its preferences allow (an empty text changes nothing).
void importChannelPart(QZChannelPart &part, const QString &group, const QString &use, const QString &note,
                       const QString &dimmer)
{
    if (pref("import_group") && !group.isEmpty())
        part.setGroup(group);
    if (pref("import_use") && !use.isEmpty())
        part.setUse(use);
    if (pref("import_color") && !note.isEmpty())
        part.setNote(note);
    // An empty address text must stay out of this call. readRow relies on that for a row such as
    // "12.2": it patches the one parameter itself and passes no address, so the rest of the part
    // does not move.
    if (pref("import_patch") && !dimmer.isEmpty())
        part.patchBaseAddressExclusively(dmxAddressFromString(dimmer));
}

// A missing child counts as false, so a plot layer without a "show" entry is not imported.
bool isChildTrue(const CTXMLObject &element, const QString &name)
{
    const auto child = element.oneChildWithIdent(name);
    return child && child->boolData();
}

} // namespace

// Packs the ticked import preferences into the bit mask the XML import takes. Bit 1, which asks
// for a merge, is left clear, so that a caller can set it by adding 1: group and patch ticked give
// 8 + 64 = 72, and 73 for a merge.
qint64 QZCueDocument::findImportMode()
{
    qint64 mode = 0;
    if (pref("import_group"))
        mode |= 8;
    if (pref("import_color"))
        mode |= 16;
    if (pref("import_use"))
        mode |= 32;
    if (pref("import_patch"))
        mode |= 64;
    if (pref("import_vdim"))
        mode |= 128;
    return mode;
}

// The suffix, in any case, picks the reader. The text is decoded first for each kind, so a plot
// file that is not UTF-8 is refused here, before importQZXWithPath reads it again from its path.
// Only the delimited text import is handed the check.
bool QZCueDocument::importChannelSummaryWithPath(const QString &path, CTError *error, const ChannelSummaryCheck &check)
{
    const auto text = decodeUtf8File(readFileError(path, error), error);
    if (!text)
        return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("qzxplot"))
        return importQZXWithPath(path);
    if (suffix == QLatin1String("xml") || suffix == QLatin1String("qzchannels") || suffix == QLatin1String("qzsetup"))
        return importXMLChannelSummary(*text);
    return importChannelSummary(*text, check);
}

// Takes the file as XML whatever its suffix. The added 1 sets the merge bit, so the document's
// patch is copied and changed instead of being replaced by the file's.
bool QZCueDocument::mergeChannelSummaryWithPath(const QString &path, CTError *error)
{
    const auto text = decodeUtf8File(readFileError(path, error), error);
    if (!text)
        return false;
    return importXMLChannelSummaryImportMode(*text, findImportMode() + 1);
}

namespace {

// The order matters twice: it is the field order of a five-field line without a header, and
// readFields finds the preference of a column from GroupColumn on at index c - 1. A new or moved
// column needs both kept in step.
enum Column { ChannelColumn, GroupColumn, UseColumn, NoteColumn, AddressColumn, ColumnCount };

// The column a header field names, or -1.
int columnNamed(const QString &field)
{
    // The keys are lower case because the field is trimmed and lowered before the lookup; a key
    // with a capital would never be found.
    static const QHash<QString, int> names = {
        {QStringLiteral("channel"), ChannelColumn}, {QStringLiteral("chan"), ChannelColumn},
        {QStringLiteral("ch"), ChannelColumn},      {QStringLiteral("group"), GroupColumn},
        {QStringLiteral("grp"), GroupColumn},       {QStringLiteral("use"), UseColumn},
        {QStringLiteral("label"), UseColumn},       {QStringLiteral("purpose"), UseColumn},
        {QStringLiteral("colour"), NoteColumn},     {QStringLiteral("color"), NoteColumn},
        {QStringLiteral("note"), NoteColumn},       {QStringLiteral("gel"), NoteColumn},
        {QStringLiteral("address"), AddressColumn}, {QStringLiteral("dimmer"), AddressColumn},
        {QStringLiteral("patch"), AddressColumn},   {QStringLiteral("dmx"), AddressColumn},
        {QStringLiteral("dmx address"), AddressColumn}};
    return names.value(field.trimmed().toLower(), -1);
}

// A line's fields: split at tabs when it holds one, else at commas; a field
// in double quotes may hold the delimiter ("" is a quote). A line ending in
// the delimiter has an empty last field.
QStringList summaryFields(QStringView line)
{
    // Decided anew for each line. One tab anywhere, even inside quotes, makes the tab the
    // delimiter, and commas are then ordinary characters.
    const QChar delimiter = line.contains(u'\t') ? u'\t' : u',';
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // Inside quotes the delimiter is plain text and a doubled quote stands for one, so "a
            // ""b""" gives a "b". A quote left open runs to the end of the line, since the text
            // was split into lines beforehand.
            if (c != u'"')
                field += c;
            else if (i + 1 < line.size() && line[i + 1] == u'"')
                field += line[++i];
            else
                quoted = false;
        } else if (c == u'"' && field.trimmed().isEmpty()) {
            // Blanks before an opening quote are dropped. A quote that follows other text does not
            // get here and stays an ordinary character, as in 6" fresnel.
            field.clear();
            quoted = true;
        } else if (c == delimiter) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

// Every parameter's coarse and fine address, by channel, part and subindex.
struct PatchedParameter
{
    qint64 channel;
    // Counted from 0, whereas channel is counted from 1.
    qint64 part;
    qint64 subindex;
    bool fine;
};

// Visits the coarse and the fine address as separate entries and passes over addresses below 1,
// which mean unpatched. A parameter with coarse address 10 and fine address 11 gives two visits,
// the second with fine set. finish() runs this over the original and the changed patch to compare
// them.
template <typename Visit> void forEachPatchedAddress(const QZChannelsSetup &setup, Visit visit)
{
    for (qint64 n = 1; n <= setup.numberOfChannels(); ++n) {
        const auto channel = setup.channelTemplateForNumber(n);
        if (!channel)
            continue;
        for (qint64 p = 0; p < channel->parts().size(); ++p)
            for (const auto &sc : channel->parts().at(p)->subchannels()) {
                if (sc->address() > 0)
                    visit(sc->address(), PatchedParameter{n, p, sc->subindex(), false});
                if (sc->fineAddress() > 0)
                    visit(sc->fineAddress(), PatchedParameter{n, p, sc->subindex(), true});
            }
    }
}

// Writes a parameter the way a row names it: "12" for subindex 0 and "12.2" for subindex 2, with "
// fine" added for the fine half. The part is not named, so parameters in two parts of channel 12
// can read the same.
QString parameterName(const PatchedParameter &parameter)
{
    const QString name = parameter.subindex == 0 ? QString::number(parameter.channel)
                                                 : QStringLiteral("%1.%2").arg(parameter.channel).arg(parameter.subindex);
    return parameter.fine ? name + QStringLiteral(" fine") : name;
}

} // namespace

// Reads rows into a copy of the patch and keeps what it could not read.
class QZCueDocument::ChannelSummaryReader
{
public:
    // Only references are kept, so both the original patch and the result must outlive the reader.
    // The original has to stay unchanged until finish() has run, as it is the state the report is
    // measured against.
    ChannelSummaryReader(const QZChannelsSetup &original, QZChannelSummaryImport &result)
        : m_original(original), m_result(result)
    {
        m_result.setup = original.copy();
        // Moves keep each parameter's offset from its part's first address.
        m_result.setup->findBaseAddressAndOffsets();
    }

    // A whole text, line by line; a first line naming its columns is a header.
    void readText(const QString &text)
    {
        // The lines are views into text, not copies. Splitting at the line feed and then dropping
        // one carriage return takes both Unix and Windows line ends.
        const auto lines = QStringView(text).split(u'\n');
        bool first = true;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QStringView line = lines[i];
            if (line.endsWith(u'\r'))
                line.chop(1);
            // Blank lines are passed over before the header test, so a header may follow them.
            // They still count in the line numbers reported, which are i + 1.
            if (line.trimmed().isEmpty())
                continue;
            const QStringList fields = summaryFields(line);
            // Only the first line that is not blank can be a header. A later line such as
            // "channel,use" is taken as data and ends up among the skipped rows.
            if (first && readHeader(fields)) {
                first = false;
                continue;
            }
            first = false;
            readFields(fields, i + 1, line.toString());
        }
    }

    // Fields are placed by the header if there was one, else by the fixed order when there are
    // exactly five, else by the ticked preferences. With only use and patch ticked, "12,Front,101"
    // gives channel 12, use Front and address 101.
    void readFields(const QStringList &fields, qint64 lineNumber, const QString &line)
    {
        QString values[ColumnCount];
        if (!m_columns.isEmpty()) {
            // Fields beyond the header's columns are ignored, and columns a short line lacks stay
            // empty. When two header fields name the same column, the later field wins, even if it
            // is empty.
            for (qsizetype i = 0; i < fields.size() && i < m_columns.size(); ++i)
                if (m_columns[i] >= 0)
                    values[m_columns[i]] = fields[i];
        } else if (fields.size() < 2) {
            skip(lineNumber, line, QStringLiteral("a channel without other columns"));
            return;
        } else if (fields.size() == 5) {
            // All five are placed whatever is ticked; the preferences are applied further on, in
            // readRow and importChannelPart.
            for (int c = 0; c < ColumnCount; ++c)
                values[c] = fields[c];
        } else {
            // The columns after the channel are those ticked, in order.
            values[ChannelColumn] = fields[0];
            const char *keys[4] = {"import_group", "import_use", "import_color", "import_patch"};
            qsizetype next = 1;
            for (int c = GroupColumn; c < ColumnCount; ++c) {
                if (!pref(keys[c - 1]))
                    continue;
                // A short line is refused here, before readRow has touched the patch, so no part
                // of it is imported. Fields left over after the last ticked column are ignored.
                if (next >= fields.size()) {
                    skip(lineNumber, line, QStringLiteral("fewer columns than those ticked"));
                    return;
                }
                values[c] = fields[next++];
            }
        }
        const QString reason = readRow(values[ChannelColumn], values[GroupColumn], values[UseColumn],
                                       values[NoteColumn], values[AddressColumn]);
        // Success is a null text, not merely an empty one, so a reason returned by readRow must
        // never be null.
        if (reason.isNull())
            ++m_result.rowsRead;
        else
            skip(lineNumber, line, reason);
    }

    // One channel (or one parameter, "12.2") with its texts; the reason it
    // could not be read, or a null text.
    QString readRow(const QString &channel, const QString &group, const QString &summaryUse, const QString &note,
                    const QString &dimmer)
    {
        // What an export writes for a dimmer without a use is not a use.
        const QString use =
            summaryUse.trimmed() == QLatin1String(QZChannelPart::kUnnamedIntensityUse) ? QString() : summaryUse;
        QZChannelsSetup &setup = *m_result.setup;
        const QString trimmed = channel.trimmed();
        // Nine digits at most on either side keep the conversions from overflowing, and no sign is
        // accepted. "12.2" captures 12 and 2, while "12" leaves the second group uncaptured, which
        // is how a whole channel is told from one parameter.
        static const QRegularExpression channelText(QStringLiteral("^(\\d{1,9})(?:\\.(\\d{1,9}))?$"));
        const auto match = channelText.match(trimmed);
        if (!match.hasMatch())
            return trimmed.isEmpty() ? QStringLiteral("no channel") : QStringLiteral("not a channel number");
        const qint64 number = match.captured(1).toLongLong();
        if (number < 1 || number > QZChannelsSetup::kMaximumChannels)
            return QStringLiteral("channel outside 1-%1").arg(QZChannelsSetup::kMaximumChannels);
        // Rows for one channel (or one parameter): the last one read counts.
        const qint64 subindexNamed = match.hasCaptured(2) ? match.captured(2).toLongLong() : -1;
        // Testing for exactly 2 lists a repeated key once, however many rows follow. The -1 for a
        // whole channel cannot clash with a named subindex, as the pattern allows no minus sign;
        // "12" and "12.0" are therefore counted apart. A row refused further down has been counted
        // already.
        if (++m_rowsNaming[{number, subindexNamed}] == 2)
            m_result.channelsRepeated << number;
        // With import_patch off the address is blanked here, so an unusable address does not cost
        // the row its group, use and note.
        const QString addressText = pref("import_patch") ? dimmer.trimmed() : QString();
        const qint64 address = addressText.isEmpty() ? 0 : dmxAddressFromString(addressText);
        // An address outside the range refuses the whole row before the copy is changed. An empty
        // one passes as 0 and leaves the patching alone.
        if (!addressText.isEmpty() && (address < 1 || address > QZChannelsSetup::kNumberOfAddresses))
            return QStringLiteral("address outside 1-%1").arg(QZChannelsSetup::kNumberOfAddresses);
        // Asked of the original, not of the copy, so a part that an earlier row created does not
        // count as one the show already had. Channels past the original's last one had none.
        const bool hadPart = number <= m_original.numberOfChannels() && m_original.channelTemplateForNumber(number) &&
                             !m_original.channelTemplateForNumber(number)->parts().isEmpty();
        if (match.hasCaptured(2)) {
            const qint64 subindex = match.captured(2).toLongLong();
            // Subindexes from 500 up name the fine half of the parameter 500 below: 12.502 is the
            // fine half of 12.2. That is why the limit lies 500 above the last custom subindex.
            if (subindex > QZLastCustomSubindex + kFineSubindexBase)
                return QStringLiteral("no such parameter");
            const auto part = firstPart(number, hadPart);
            if (!part)
                return QStringLiteral("no such channel");
            if (subindex >= kFineSubindexBase) {
                // The fine half of a parameter: that parameter becomes 16-bit.
                const auto coarse = part->subchannelForSubindex(subindex - kFineSubindexBase);
                if (!coarse)
                    return QStringLiteral("channel %1 has no parameter %2").arg(number).arg(subindex - kFineSubindexBase);
                // Setting the resolution is all that a row for a fine half does; its texts and
                // address are not applied. The null text counts the row as read.
                coarse->setResolution(2);
                return QString();
            }
            auto subchannel = part->subchannelForSubindex(subindex);
            if (!subchannel) {
                // takesParameters looks at the original patch, so rows 12.1 and 12.2 can both add
                // to a channel that began as a plain dimmer, although after the first row it no
                // longer is one in the copy. A channel that had a profile keeps it, and an unknown
                // subindex is refused.
                if (!takesParameters(number))
                    return QStringLiteral("channel %1 has no parameter %2").arg(number).arg(subindex);
                subchannel = part->addSubchannelWithSubindexKey(subindex, QZSubindexList::keyForStandardSubindex(subindex));
            }
            // The parameter takes the address from whatever held it (said).
            if (subchannel && address > 0)
                setup.patchAddressStringExclusivelyToSubchannel(QString::number(address), subchannel.get());
            // Group and note belong to the part, so a row for any of its parameters may set them,
            // but the use is taken from "12.0" and not from "12.2". The address is passed empty
            // because the parameter was patched just above.
            importChannelPart(*part, group, subindex == 0 ? use : QString(), note, QString());
            return QString();
        }
        const auto part = firstPart(number, hadPart);
        if (!part)
            return QStringLiteral("no such channel");
        // A part without parameters has nothing to hold an address, so it is given subindex 0
        // before the row is applied.
        if (part->subchannels().isEmpty())
            part->addSubchannelWithSubindexKey(0, QString());
        // The channel's first part moves to the address with all its parameters.
        importChannelPart(*part, group, use, note, address > 0 ? QString::number(address) : QString());
        return QString();
    }

    // Call it once, after the last row and before the patch is installed. It recomputes base
    // addresses and offsets, then fills in the parts of the report that show only when the whole
    // copy is compared with the original.
    void finish()
    {
        QZChannelsSetup &setup = *m_result.setup;
        setup.findBaseAddressAndOffsets();
        // Parameters that had an address and lost it to another channel.
        QHash<QString, qint64> before;
        // The key leaves the address out, so a parameter that merely moved is found again in the
        // new patch and removed from the list. What remains had an address and has none now; the
        // fine half has a key of its own.
        forEachPatchedAddress(m_original, [&](qint64, const PatchedParameter &p) {
            before.insert(QStringLiteral("%1/%2/%3/%4").arg(p.channel).arg(p.part).arg(p.subindex).arg(p.fine), p.channel);
        });
        forEachPatchedAddress(setup, [&](qint64, const PatchedParameter &p) {
            before.remove(QStringLiteral("%1/%2/%3/%4").arg(p.channel).arg(p.part).arg(p.subindex).arg(p.fine));
        });
        for (const qint64 channel : std::as_const(before))
            if (!m_result.channelsUnpatched.contains(channel))
                m_result.channelsUnpatched << channel;
        // The channels come out of a QHash, which has no order, so they are sorted for a report
        // that runs by channel number.
        std::sort(m_result.channelsUnpatched.begin(), m_result.channelsUnpatched.end());
        if (setup.numberOfChannels() > m_original.numberOfChannels()) {
            m_result.channelsBefore = m_original.numberOfChannels();
            m_result.channelsAfter = setup.numberOfChannels();
        }
        // std::unique removes only neighbours, so the sort must come first. Duplicates arise when
        // rows for "12" and rows for "12.2" both repeat, as each key adds channel 12 once.
        std::sort(m_result.channelsRepeated.begin(), m_result.channelsRepeated.end());
        m_result.channelsRepeated.erase(std::unique(m_result.channelsRepeated.begin(), m_result.channelsRepeated.end()),
                                        m_result.channelsRepeated.end());
        // Addresses two parameters share now and did not before.
        QHash<qint64, int> sharedBefore;
        forEachPatchedAddress(m_original, [&](qint64 address, const PatchedParameter &) { ++sharedBefore[address]; });
        QMap<qint64, QStringList> holders;
        forEachPatchedAddress(setup, [&](qint64 address, const PatchedParameter &p) { holders[address] << parameterName(p); });
        // An address that 3 held alone before and 3 and 7 hold now had a count of 1 and is
        // reported. One that already had two holders is not, even if the holders have changed.
        // QMap gives the addresses in ascending order.
        for (auto it = holders.cbegin(); it != holders.cend(); ++it)
            if (it.value().size() > 1 && sharedBefore.value(it.key()) < 2)
                m_result.sharedAddresses.append({it.key(), it.value()});
    }

private:
    // A line is a header only if one of its fields names the channel, so "group,use" is read as
    // data. On false nothing has been changed, and m_columns stays empty, which is how readFields
    // knows that there was no header.
    bool readHeader(const QStringList &fields)
    {
        QList<int> columns;
        bool namesChannel = false;
        for (const QString &field : fields) {
            const int column = columnNamed(field);
            namesChannel = namesChannel || column == ChannelColumn;
            columns << column;
        }
        if (!namesChannel)
            return false;
        m_columns = columns;
        m_result.headerSkipped = true;
        for (qsizetype i = 0; i < fields.size(); ++i)
            if (columns[i] < 0 && !fields[i].trimmed().isEmpty())
                m_result.columnsNotRead << fields[i].trimmed();
        return true;
    }

    void skip(qint64 line, const QString &text, const QString &reason)
    {
        m_result.skipped.append({line, text, reason});
    }

    // The channel's first part; a channel without one is given one (said).
    std::shared_ptr<QZChannelPart> firstPart(qint64 number, bool hadPart)
    {
        const auto part = m_result.setup->partForAnyChannelNumberPartCreate(number, 1, true);
        // hadPart describes the original patch and stays false for every row of a new channel, so
        // the contains test is what keeps the channel from being listed again.
        if (part && !hadPart && !m_result.partsAdded.contains(number))
            m_result.partsAdded << number;
        return part;
    }

    // Parameters are added only to a channel that had no profile before the
    // import: no part, no parameter, or a plain dimmer.
    bool takesParameters(qint64 number) const
    {
        // A channel past the original's last one is new, ends up without a part here and so takes
        // parameters.
        const auto channel = number <= m_original.numberOfChannels() ? m_original.channelTemplateForNumber(number) : nullptr;
        const auto part = channel && !channel->parts().isEmpty() ? channel->parts().first() : nullptr;
        if (!part || part->subchannels().isEmpty())
            return true;
        // A single parameter is a plain dimmer only with subindex 0; one with another subindex
        // already counts as a profile.
        return part->subchannels().size() == 1 && part->subchannels().first()->subindex() == 0;
    }

    const QZChannelsSetup &m_original;
    QZChannelSummaryImport &m_result;
    QList<int> m_columns; // from a header: the column of each field, -1 for none
    std::map<std::pair<qint64, qint64>, int> m_rowsNaming; // rows per channel and subindex (-1: the channel)
};

// Leaves the document as it is: the rows change only the copy in the plan, so a caller can show
// the plan and drop it without anything to undo.
QZChannelSummaryImport QZCueDocument::planChannelSummary(const QString &text) const
{
    QZChannelSummaryImport plan;
    ChannelSummaryReader reader(*channelsSetup(), plan);
    reader.readText(text);
    reader.finish();
    return plan;
}

// Expects a plan on which finish() has run. The plan holds a whole patch, not a list of changes,
// so whatever was changed in the document's patch after the plan was made is replaced.
void QZCueDocument::installChannelSummary(const QZChannelSummaryImport &plan)
{
    // The whole patch is installed at once: the output thread never reads a
    // patch that is being changed.
    setChannelsSetupWithUndo(plan.setup);
    finishChannelImport();
}

bool QZCueDocument::importChannelSummary(const QString &text, const ChannelSummaryCheck &check)
{
    // The content outranks the suffix here: XML in a file with a text suffix still goes to the XML
    // import, and check is then not called.
    if (text.startsWith(QLatin1String("<?xml")))
        return importXMLChannelSummary(text);
    const QZChannelSummaryImport plan = planChannelSummary(text);
    // With a check, the caller alone decides and nothing is logged here. Without one, skipped rows
    // are logged but do not stop the import; only a refusal by the plan does.
    if (check) {
        if (!check(plan))
            return false;
    } else {
        if (const QString skipped = plan.skippedText(); !skipped.isNull())
            CTLog::reportStatusLevel(skipped, StatusLevelError);
        if (const QString refused = plan.refusal(); !refused.isNull()) {
            CTLog::reportStatusLevel(QStringLiteral("Channel data not imported. ") + refused, StatusLevelError);
            return false;
        }
    }
    installChannelSummary(plan);
    return true;
}

// The text is treated like a whole file, so it may hold a header or several lines. The result is
// dropped, and a failure shows only in the status log.
void QZCueDocument::importChannelSummaryString(const QString &line)
{
    importChannelSummary(line);
}

void QZCueDocument::importChannelStringGroupUseNoteDimmer(const QString &channel, const QString &group,
                                                          const QString &use, const QString &note,
                                                          const QString &dimmer)
{
    QZChannelSummaryImport plan;
    ChannelSummaryReader reader(*channelsSetup(), plan);
    // The values arrive already separated, so no header or column rule applies. If the row is
    // refused, the plan is dropped and the document keeps its patch.
    if (const QString reason = reader.readRow(channel, group, use, note, dimmer); !reason.isNull()) {
        CTLog::reportStatusLevel(QStringLiteral("Channel %1 not imported: %2").arg(channel.left(20), reason),
                                 StatusLevelError);
        return;
    }
    reader.finish();
    installChannelSummary(plan);
}

bool QZCueDocument::importXMLChannelSummary(const QString &text)
{
    return importXMLChannelSummaryImportMode(text, findImportMode());
}

bool QZCueDocument::importXMLChannelSummaryImportMode(const QString &text, qint64 mode)
{
    const auto root = CTXMLObject::rootWithString(text);
    if (!root)
        return false;
    std::shared_ptr<QZChannelsSetup> setup;
    // A merge can be asked for by the caller, through bit 1, or by the file itself, through a
    // "merge" child.
    const bool merge = (mode & 1) || root->oneChildWithIdent(QStringLiteral("merge"));
    // Without bit 1 a file with this root fills a new setup, even if it has a "merge" child. With
    // the bit it falls to the branch below and is merged into a copy.
    if (root->ident() == QLatin1String("ml_master_channels") && !(mode & 1)) {
        setup = QZChannelsSetup::channelsSetup();
        setup->importMultimastersXMLFromRootImportMode(*root, mode);
    } else if (root->ident() == QLatin1String("channels_setup") || root->ident() == QLatin1String("ml_master_channels")) {
        if (merge) {
            setup = channelsSetup()->copy();
            // The bit is set again because the merge may come from the "merge" child alone, with
            // bit 1 of mode still clear.
            setup->setupWithXMLObjectChannelsImportMode(*root, setup->numberOfChannels(), mode | 1);
        } else {
            setup = QZChannelsSetup::channelsSetupWithXMLObject(*root, 0, mode);
        }
    }
    // A root of any other name leaves setup null and ends here, before the document has been
    // changed.
    if (!setup) {
        CTLog::reportStatusLevel(QStringLiteral("Could not import XML channel summary."), StatusLevelError);
        return false;
    }
    setChannelsSetupWithUndo(setup);
    finishChannelImport();
    return true;
}

// Must run after the new patch is installed: the maker reads channelsSetup() and would otherwise
// build the groups and subs from the old patch. The output is refreshed after that, so it takes in
// subs made here.
void QZCueDocument::finishChannelImport()
{
    const bool groups = pref("create_groups_on_import");
    const bool subs = pref("create_subs_on_import");
    if (groups || subs) {
        const auto maker = QZAutoSubMaker::subMakerWithChannelsSetup(channelsSetup().get());
        if (groups)
            setGroupsWithUndo(maker->makeGroupListWithOwner(this));
        if (subs)
            setSubsWithUndo(maker->makeSubListWithOwner(this));
    }
    updateSubBuffer();
    sendCurrentCueToDMXInterface();
    // The display shows the patch as imported (channels it added included).
    updateDisplay();
}

// Lights go through the same readRow as text rows, so the same preferences and limits apply. A
// refused light is logged and the others carry on, and the patch is installed once at the end.
// Groups and subs are not made from a plot.
bool QZCueDocument::importQZXWithPath(const QString &path)
{
    const auto root = CTXMLObject::rootFromFilename(path);
    if (!root || root->ident() != QLatin1String("qzplot"))
        return false;
    QZChannelSummaryImport plan;
    ChannelSummaryReader reader(*channelsSetup(), plan);
    // Lights (and the lights inside groups, to any depth) hand their "chan",
    // "grp", "use", "color" and "dim" values to the channel import.
    std::function<void(const CTXMLObject &, int)> importShapes = [&](const CTXMLObject &shapes, int depth) {
        // The depth is the number of groups around these shapes. Shapes inside more than 64 groups
        // are left out, which bounds the recursion whatever the file holds.
        if (depth > 64)
            return;
        for (const auto &shape : shapes.allChildrenWithIdent(QStringLiteral("shape"))) {
            const auto kind = shape->oneChildWithIdent(QStringLiteral("class"));
            const QString name = kind ? kind->data() : QString();
            if (name == QLatin1String("QZGroup")) {
                if (const auto inner = shape->oneChildWithIdent(QStringLiteral("shapes")))
                    importShapes(*inner, depth + 1);
                continue;
            }
            if (name != QLatin1String("QZLight"))
                continue;
            QHash<QString, QString> values;
            // Each "info" carries one key and one value. An incomplete pair is ignored, and a
            // later pair with the same key replaces the earlier one.
            for (const auto &info : shape->allChildrenWithIdent(QStringLiteral("info"))) {
                const auto k = info->oneChildWithIdent(QStringLiteral("k"));
                const auto v = info->oneChildWithIdent(QStringLiteral("v"));
                if (k && v)
                    values.insert(k->data(), v->data());
            }
            const QString channel = values.value(QStringLiteral("chan"));
            // A light without a channel is passed over without a message, unlike one whose channel
            // or address cannot be used.
            if (!channel.isEmpty())
                if (const QString reason = reader.readRow(channel, values.value(QStringLiteral("grp")),
                                                          values.value(QStringLiteral("use")),
                                                          values.value(QStringLiteral("color")),
                                                          values.value(QStringLiteral("dim")));
                    !reason.isNull())
                    CTLog::reportStatusLevel(
                        QStringLiteral("Plot light %1 not imported: %2").arg(channel.left(20), reason),
                        StatusLevelError);
        }
    };
    if (const auto layers = root->oneChildWithIdent(QStringLiteral("layers"))) {
        for (const auto &layer : layers->allChildrenWithIdent(QStringLiteral("layer")))
            if (isChildTrue(*layer, QStringLiteral("show")))
                importShapes(*layer, 0);
    }
    reader.finish();
    setChannelsSetupWithUndo(plan.setup);
    // Taken without asking the import_show_info preference. A text the plot does not hold keeps
    // its present value.
    takeShowInfoWithUndo(*root);
    sendCurrentCueToDMXInterface();
    return true;
}

// The suffix alone, in any case, picks the format. The bytes are complete before writeFileSafely
// is called, and its result and error go straight back to the caller.
bool QZCueDocument::exportChannelDataToFile(const QString &path, CTError *error) const
{
    const auto setup = channelsSetup();
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The XML writer escapes every text the patch holds; a ".csv" file is
    // comma-separated (fields quoted as needed), any other tab-separated.
    const QByteArray bytes = suffix == QLatin1String("xml")
                                 ? setup->xmlObject()->nsdataWithDocType(QString())
                                 : setup->delimitedStringUsingCSVOldOrder(suffix == QLatin1String("csv"), true).toUtf8();
    return writeFileSafely(path, bytes, error);
}

} // namespace tessaline
