/*
 * Turns the show's cues, groups or subs into a grid of channel levels, takes typed levels back as
 * edits, and writes the grid out as text or as a sheet for printing. Cells are worked out from the
 * show at each call; between calls it keeps the view settings, the list of patched channels and
 * the row count. Each setter and each successful edit ends in reload(), which drops the count and
 * rebuilds the channel list before it tells the listeners, so a view that asks for cells while
 * being told already meets the new shape. An edit runs from levelTextForTyped() through
 * setLevelsInRows() into one undoable edit.
 */
#include "app/tables/QZTrackSheetWindowController.h"

#include "app/tables/CueTableEditing.h"
#include "app/tables/TableExport.h"
#include "commandline/QZCommandLineController.h"
#include "commandline/QZDocumentEditor.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZTrackedLevels.h"
#include "document/ChannelDisplayQueries.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "platform/CTNumberText.h"

#include <QFileInfo>
#include <algorithm>
#include <QRegularExpression>

namespace tessaline {

namespace {

// A plain decimal level ("57", "-3.5", ".5"), as opposed to "FL", "H…",
// "d…" or a relative step.
bool isDecimalText(const QString &text)
{
    // Takes "5.", ".5" and "-5" but no leading "+", so a step such as "+5" passes by the range
    // checks that rest on this test.
    static const QRegularExpression decimal(QStringLiteral("^\\s*-?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    return decimal.match(text).hasMatch();
}

// Copies the level out of the pointer; null becomes "no level", which levelText() shows as empty
// text.
std::optional<QZQLevel> optionalLevel(const QZQLevel *level)
{
    return level ? std::optional<QZQLevel>(*level) : std::nullopt;
}

} // namespace

QZTrackSheetWindowController::QZTrackSheetWindowController(QZCommandLineController &commandLine)
    : m_cl(commandLine)
    , m_doc(commandLine.document())
    , m_editor(commandLine.editor())
{
    // The sheet starts at the show's subindex but then keeps its own: setCurrentSubindex() moves
    // this sheet and leaves the document alone.
    m_currentsubindex = cueDocument().currentSubindex();
}

QZCueDocument &QZTrackSheetWindowController::cueDocument() const
{
    return m_doc;
}

std::shared_ptr<QZCueList> QZTrackSheetWindowController::cueList() const
{
    switch (m_mode) {
    case GroupMode: return cueDocument().groups();
    case SubMode: return cueDocument().subs();
    default: return cueDocument().cues();
    }
}

std::shared_ptr<QZCue> QZTrackSheetWindowController::cueAtIndex(qsizetype row) const
{
    const auto list = cueList();
    // Tests the list's live count, not the cached m_numberOfCues, so a row that views still show
    // after the list has shrunk gives null instead of an index past the end.
    if (!list || row < 0 || row >= list->count())
        return nullptr;
    return list->cues()[row];
}

void QZTrackSheetWindowController::setMode(Mode mode)
{
    m_mode = mode;
    reload();
}

void QZTrackSheetWindowController::setCurrentSubindex(qint64 subindex)
{
    m_currentsubindex = subindex < 0 ? 0 : subindex;
    reload();
}

void QZTrackSheetWindowController::setLevelDisplayMode(LevelDisplay mode)
{
    m_levelDisplayMode = mode;
    reload();
}

void QZTrackSheetWindowController::setShowPatchedOnly(bool on)
{
    m_showPatchedOnly = on;
    reload();
}

void QZTrackSheetWindowController::updateForPatchedChannels()
{
    if (!m_showPatchedOnly) {
        // No list at all means that every channel is shown. An empty list is something else: no
        // channel is patched, and the grid has no channel columns.
        m_patchedChannelList.reset();
        return;
    }
    QList<qint64> channels;
    const qint64 count = cueDocument().numberOfChannels();
    for (qint64 channel = 1; channel <= count; ++channel)
        if (channelIsPatched(cueDocument(), channel, m_currentsubindex))
            channels.append(channel);
    m_patchedChannelList = std::move(channels);
}

void QZTrackSheetWindowController::reload()
{
    m_numberOfCues.reset();
    updateForPatchedChannels();
    m_reloadListeners.notify();
}

// ---- the grid ----

qsizetype QZTrackSheetWindowController::numberOfRows()
{
    // Counted at the first request after a reload and kept until the next one, so the count stays
    // the same between reloads even if the list changes meanwhile.
    if (!m_numberOfCues) {
        const auto list = cueList();
        m_numberOfCues = list ? list->count() : 0;
    }
    return *m_numberOfCues;
}

qsizetype QZTrackSheetWindowController::numberOfChannelColumns() const
{
    return m_patchedChannelList ? m_patchedChannelList->size() : qsizetype(cueDocument().numberOfChannels());
}

qint64 QZTrackSheetWindowController::channelForColumn(qsizetype column) const
{
    if (column < 0 || column >= numberOfChannelColumns())
        return 0;
    // With channels 3, 7 and 12 patched, column 1 is channel 7; without the list it is channel 2.
    // A column out of range gives 0, which is no channel, as they count from 1, and
    // levelStringForChannelRow() answers it with empty text.
    return m_patchedChannelList ? m_patchedChannelList->at(column) : column + 1;
}

QString QZTrackSheetWindowController::numberStringForRow(qsizetype row) const
{
    const auto cue = cueAtIndex(row);
    return cue ? cue->numberString() : QString();
}

QString QZTrackSheetWindowController::levelStringForChannelRow(qint64 channel, qsizetype row) const
{
    const auto cue = cueAtIndex(row);
    if (!cue || channel < 1 || channel > cueDocument().numberOfChannels())
        return QString();
    // A cue's row shows what it plays.
    return levelText(cueDocument().trackedLevels().qLevelForChannelSubindex(*cue, channel, m_currentsubindex));
}

QString QZTrackSheetWindowController::levelText(const std::optional<QZQLevel> &level) const
{
    if (!level)
        return QString();
    switch (m_levelDisplayMode) {
    case HexDisplay: return level->hexLevelString();
    case DMXDisplay: return level->dmxLevelString();
    default: return level->levelString();
    }
}

// Compares what the cue plays with what the row above plays: 50 after 30 is Increased, and 0 after
// 30 is Decreased, not Zero, because the comparison comes first. Row 0, groups and subs are not
// compared and give only Zero or Same, as does a cue whose level equals the one before.
QZTrackSheetWindowController::Change QZTrackSheetWindowController::changeForChannelRow(qint64 channel,
                                                                                      qsizetype row) const
{
    const auto cue = cueAtIndex(row);
    if (!cue)
        return Change::Zero;
    const QZTrackedLevels played = cueDocument().trackedLevels();
    const double level = played.levelForChannelSubindex(*cue, channel, m_currentsubindex);
    if (m_mode == CueMode && row > 0) {
        // The row above is within the list here, since this row was found and is greater than 0;
        // that is why the result is used without a null test.
        const double before = played.levelForChannelSubindex(*cueAtIndex(row - 1), channel, m_currentsubindex);
        if (level > before)
            return Change::Increased;
        if (level < before)
            return Change::Decreased;
    }
    return level == 0 ? Change::Zero : Change::Same;
}

// ---- edits ----

QString QZTrackSheetWindowController::levelTextForTyped(const QString &typed) const
{
    QString text = typed;
    text.replace(QRegularExpression(QStringLiteral("fl"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("100"));
    if (text.isEmpty())
        return text;
    // Taken before any prefix is added, so the tests below look at the start of the text itself
    // and not at an added "H".
    const QChar first = text.front();
    // In hexadecimal display "80" becomes "H80". The prefix also keeps it out of the percent check
    // at the end, as it no longer reads as a plain decimal.
    if (m_levelDisplayMode == HexDisplay && first != u'h' && first != u'H')
        text.prepend(QLatin1Char('H'));
    // DMX numbers are turned into percent: "128" becomes "50.196078" and "255" becomes
    // "100.000000", which the percent check still lets through. "256" and "-5" are refused. Text
    // that starts with "+" or a letter is not converted.
    if (m_levelDisplayMode == DMXDisplay && (first.isDigit() || first == u'-' || first == u'.')) {
        if (isDecimalText(text) && (intValue(text) < 0 || intValue(text) > 255))
            return QString();
        text = QString::asprintf("%f", double(intValue(text)) / 255.0 * 100.0);
    }
    // In percent and DMX display "d255" passes, with its "d" kept, and "d256" is refused.
    if ((first == u'd' || first == u'D') && (intValue(QStringView(text).mid(1)) > 255))
        return QString();
    // A plain number is a level in percent; a leading "-" or "+" is a step.
    if (isDecimalText(text) && !text.trimmed().startsWith(QLatin1Char('-')) && floatValue(text) > 100)
        return QString();
    // In percent display "57" comes back as typed, "-3" passes as a step, and "100.5" has been
    // refused above.
    return text;
}

bool QZTrackSheetWindowController::setLevelForChannelRow(qint64 channel, qsizetype row, const QString &typed)
{
    // A single cell takes the same path as many rows, so it gets the same refusal message, undo
    // step and reload.
    return setLevelsInRows({row}, QString::number(channel), typed);
}

bool QZTrackSheetWindowController::setLevelsInRows(const QList<qsizetype> &rows, const QString &channels,
                                                   const QString &level)
{
    if (level.isEmpty() || rows.isEmpty())
        return false;
    const QString text = levelTextForTyped(level);
    // Null, not merely empty, is the sign of a refusal. It is tested before the edit begins, so a
    // refused level changes nothing and leaves no undo step.
    if (text.isNull()) {
        CueTableEditing::refuseEdit(QStringLiteral("\"%1\" is not a level this parameter takes.").arg(level),
                                    QStringLiteral("Levels run from 0 to 100 %, or 0 to 255 in DMX."));
        return false;
    }
    const qsizetype arrow = channels.indexOf(QLatin1Char('>'));
    // "3>7" gives 3 and 7; a plain "5" gives 5 for both ends.
    const qint64 from = intValue(arrow < 0 ? channels : channels.left(arrow));
    const qint64 to = arrow < 0 ? from : intValue(channels.mid(arrow + 1));
    const qint64 count = cueDocument().numberOfChannels();
    // Only a reversed range, or one wholly outside the show's channels, is turned down. One that
    // overlaps goes on and is cut to size in the loop below: with 10 channels, "8>20" sets 8 to
    // 10.
    if (from > to || to < 1 || from > count)
        return false;
    // Rows without a cue are dropped and the others still edited. The shared pointers keep the
    // cues alive until the edit is done.
    QList<std::shared_ptr<QZCue>> cues;
    for (qsizetype row : rows)
        if (const auto cue = cueAtIndex(row))
            cues.append(cue);
    if (cues.isEmpty())
        return false;
    const QString what = QStringLiteral("Channel %1@%2").arg(channels, level);
    // The undo name quotes the level as typed, not the converted text: three cues give "3 Cues
    // Channel 1>4@50".
    const QString name = cues.size() == 1 ? CueTableEditing::undoName(*cues.first(), what)
                                          : QStringLiteral("%1 Cues %2").arg(cues.size()).arg(what);
    m_editor.undoableEdit(name, [&] {
        // Cue by cue, each cue's levels running on into the cues after it
        // together (each channel tracks on its own, so the order of cues
        // for a channel, and so the result, is that of channel by channel);
        // cues in list order share one pass over the cues after them.
        QZCueDocument::TrackedCuesBatch together(cueDocument());
        for (const auto &cue : cues) {
            // Declared inside the loop so that it ends with each cue's turn, while the batch
            // around the loop ends last, still within the undoable edit. Moving either one changes
            // when the levels run on into later cues.
            QZCueDocument::TrackedLevelsBatch batch(cueDocument(), cue);
            for (qint64 channel = std::max<qint64>(from, 1); channel <= std::min(to, count); ++channel)
                m_editor.setCueChannelSubindexLevelString(cue, channel, m_currentsubindex, text);
        }
    });
    reload();
    return true;
}

// ---- export ----

QString QZTrackSheetWindowController::delimitedStringForRowToDelimiter(qsizetype first, qsizetype last,
                                                                       const QString &delimiter)
{
    // The first line written is the header, and line r holds grid row r - 1, so the grid rows
    // written are first to last - 1. With 0 and 3 that is the header and rows 0, 1 and 2, which is
    // why exportTextFile() passes the full row count as last.
    QString text;
    const qsizetype columns = numberOfChannelColumns();
    // Every row at once: the levels the cues play, worked out in one pass.
    const auto list = cueList();
    // Cue numbers come from cueList() and levels from this list, so both must hold the cues in the
    // same order. Groups and subs are written from their own list as it stands.
    const auto played = m_mode == CueMode && list ? cueDocument().trackedLevels().playedList() : list;
    for (qsizetype r = first; r <= last; ++r) {
        QStringList fields;
        fields.reserve(columns + 1);
        if (r == first) {
            fields.append(QString());
            for (qsizetype c = 0; c < columns; ++c)
                fields.append(QString::number(channelForColumn(c)));
        } else {
            fields.append(numberStringForRow(r - 1));
            // A row beyond the list still gets an empty field for each channel, so the columns
            // stay aligned.
            const auto cue = played && r - 1 < played->count() ? played->cueAtIndex(r - 1) : nullptr;
            for (qsizetype c = 0; c < columns; ++c) {
                const qint64 channel = channelForColumn(c);
                fields.append(cue ? levelText(optionalLevel(cue->qLevelForChannelSubindex(channel, m_currentsubindex)))
                                  : QString());
            }
        }
        text += csvLine(fields, delimiter);
    }
    return text;
}

PrintableSheet QZTrackSheetWindowController::printableSheet()
{
    // Indexed by the value of Mode, so the titles must stay in the order of that enum.
    static const char *const rowTitles[] = {"Cue", "Group", "Sub"};
    PrintableSheet sheet;
    sheet.title = QStringLiteral("Track Sheet: %1").arg(cueDocument().settings().show());
    sheet.headingLines = {cueDocument().titleForSubindex(m_currentsubindex)};
    const qsizetype columns = numberOfChannelColumns();
    sheet.columnTitles.append(QLatin1String(rowTitles[std::clamp(int(m_mode), 0, 2)]));
    for (qsizetype c = 0; c < columns; ++c)
        sheet.columnTitles.append(QString::number(channelForColumn(c)));
    sheet.columnWidths = QList<double>(sheet.columnTitles.size(), 0);
    sheet.rowCount = numberOfRows();
    // Cells are worked out when the sheet asks for them, so the controller must outlive the sheet.
    // The titles and row count above are fixed now: a change of mode or channels before printing
    // would put other cells beneath them. Column 0 is the cue number, so sheet column n is grid
    // column n - 1.
    sheet.cellText = [this](qsizetype row, int column) {
        return column == 0 ? numberStringForRow(row) : levelStringForChannelRow(channelForColumn(column - 1), row);
    };
    return sheet;
}

bool QZTrackSheetWindowController::exportTextFile(const QString &path)
{
    const QString delimiter = QFileInfo(path).suffix() == QLatin1String("csv") ? QStringLiteral(",")
                                                                               : QStringLiteral("\t");
    return CueTableEditing::saveExport(path, delimitedStringForRowToDelimiter(0, numberOfRows(), delimiter));
}

} // namespace tessaline
