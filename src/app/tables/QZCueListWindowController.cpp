/*
 * Turns the show's cue list into rows of number, "when" and "what" text and feeds them to the
 * views, the printout, the CSV file and the web page. Row heights are measured late: a reload only
 * empties them, and the next request for a height measures the whole sheet, reusing texts already
 * measured at the same width. Edits run inside the undoable editor and end in a reload, which
 * tells the listeners. Selection runs both ways: a pick in a view goes to playback, and a move in
 * playback is posted as a notification for the views.
 */
#include "app/tables/QZCueListWindowController.h"

#include "app/tables/CueTableEditing.h"
#include "app/tables/TableExport.h"
#include "commandline/QZCommandLineController.h"
#include "commandline/QZCueStructureEditor.h"
#include "commandline/QZDocumentEditor.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZCueDocument.h"
#include "foundation/CTTextConversions.h"
#include "document/QZShowSettings.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"

#include <algorithm>

namespace tessaline {

namespace {

// Stands in when the show's own row height is 0 or less, and for a row outside the measured ones.
constexpr double kDefaultRowHeight = 25;

// A cue without a text gives an empty string, so the exports and cells need no case of their own
// for it.
QString plain(const std::optional<CTAttributedString> &text)
{
    return text ? text->string() : QString();
}

// Undoable "when" text (undo puts the old text back through the same path).
void setCueWhen(QZCueDocument &doc, const std::shared_ptr<QZCue> &cue, const std::optional<CTAttributedString> &when)
{
    // The old text is copied into the step before the new one is set. The step also shares
    // ownership of the cue, so the cue stays alive as long as the step can still be run. Running
    // it calls this function again, which registers the way back.
    doc.undoManager().registerUndoWithTarget(cue.get(), [&doc, cue, old = cue->when()] { setCueWhen(doc, cue, old); });
    cue->setWhen(when);
}

} // namespace

QZCueListWindowController::QZCueListWindowController(QZCommandLineController &commandLine,
                                                     QZDocumentPlayback *playback)
    : CueTableController(commandLine, playback)
{
}

QZCueListWindowController::~QZCueListWindowController() = default;

qsizetype QZCueListWindowController::numberOfRows() const
{
    // A show without a cue list counts as a sheet of 0 rows.
    const auto list = cueList();
    return list ? list->count() : 0;
}

// ---- rows and heights ----

void QZCueListWindowController::reload()
{
    // The listeners run inside this call; one that asks for a reload itself is turned away here
    // instead of recursing.
    if (m_reloading)
        return;
    m_reloading = true;
    // Measured when a view or the printout asks: a reload at every refresh
    // of a long show costs nothing while the sheet is closed.
    m_heights.clear();
    // The heights are emptied before this, so a listener that asks for one at once gets it
    // measured from the new texts.
    notifyReloaded();
    m_reloading = false;
}

// The number column's width lives in this object and not with the show, so a new controller starts
// with its default again.
double QZCueListWindowController::columnWidth(Column column) const
{
    const QZCueDocWindowAttributes &attributes = cueDocument().windowAttributes();
    switch (column) {
    case WhenColumn: return attributes.cuesheetWhenColumnWidth();
    case WhatColumn: return attributes.cuesheetWhatColumnWidth();
    default: return m_numberWidth;
    }
}

void QZCueListWindowController::setColumnWidth(Column column, double width)
{
    QZCueDocWindowAttributes &attributes = cueDocument().windowAttributes();
    if (column == WhenColumn)
        attributes.setCuesheetWhenColumnWidth(width);
    else if (column == WhatColumn)
        attributes.setCuesheetWhatColumnWidth(width);
    else
        m_numberWidth = width;
}

void QZCueListWindowController::calculateHeights()
{
    // The list ends up with one height per row in row order; heightOfRow() relies on that when it
    // compares sizes to see whether the heights are current.
    m_heights.clear();
    m_heights.reserve(numberOfRows());
    for (qsizetype row = 0; row < numberOfRows(); ++row)
        m_heights.append(calculateHeightOfRow(row));
}

double QZCueListWindowController::calculateHeightOfRow(qsizetype row) const
{
    const auto cue = cueAtIndex(row);
    // The show's row height is the least a row can have; a setting of 0 or below falls back to 25.
    const double base = cueDocument().settings().cueListRowHeight() > 0 ? cueDocument().settings().cueListRowHeight()
                                                                         : kDefaultRowHeight;
    if (!cue)
        return base;
    // The tallest cell decides. With a base of 25, a "when" of 40 and a "what" of 62, the row is
    // 62 high. Blank texts are not measured and leave the base as it is.
    double height = base;
    for (Column column : {NumberColumn, WhenColumn, WhatColumn}) {
        const QString text = textForColumnRow(column, row);
        if (!text.trimmed().isEmpty())
            height = std::max(height, textHeight(text, columnWidth(column)));
    }
    return height;
}

double QZCueListWindowController::textHeight(const QString &text, double width) const
{
    // Laying text out is what measuring costs; most texts stay as they were
    // from one reload to the next, so each text and width is measured once.
    const QString key = QString::number(width) + QLatin1Char('\x1f') + text;
    // The width is part of the key, so after a column is resized the same text is measured again
    // and the old height is not returned. The separator keeps the digits of the width apart from a
    // text that begins with digits.
    if (const auto found = m_textHeights.constFind(key); found != m_textHeights.constEnd())
        return *found;
    // Keeps old texts and old widths from piling up. With 100 rows the limit is 464 entries, while
    // one pass over three columns needs at most 300, so a full measuring fits. Once over the
    // limit, the whole table is emptied and fills again as rows are asked for.
    if (m_textHeights.size() > 4 * numberOfRows() + 64)
        m_textHeights.clear();
    const double height = PrintableSheet::textHeight(text, width);
    m_textHeights.insert(key, height);
    return height;
}

double QZCueListWindowController::heightOfRow(qsizetype row)
{
    // The sizes differ after a reload, which empties the list, and when cues were added or removed
    // without one. A change that keeps the number of rows goes unnoticed here, so whoever changes
    // a text has to call reload().
    if (m_heights.size() != numberOfRows())
        calculateHeights();
    return m_heights.value(row, kDefaultRowHeight);
}

QString QZCueListWindowController::titleOfColumn(Column column)
{
    // Indexed by Column, so the order here has to follow the enum.
    static const char *const titles[] = {"Cue", "When", "What"};
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(titles[column]) : QString();
}

QString QZCueListWindowController::textForColumnRow(Column column, qsizetype row) const
{
    const auto cue = cueAtIndex(row);
    if (!cue)
        return QString();
    switch (column) {
    // The formatting of the number cell is dropped here, as it is for the two text columns.
    case NumberColumn: return cue->cueListString().string();
    case WhenColumn: return plain(cue->when());
    case WhatColumn: return plain(cue->what());
    default: return QString();
    }
}

bool QZCueListWindowController::setTextForColumnRow(Column column, qsizetype row, const QString &text)
{
    // The plain text replaces the whole rich text, so colours given to single words before are
    // gone after such an edit.
    return setAttributedTextForColumnRow(column, row, CTAttributedString(text));
}

std::optional<CTAttributedString> QZCueListWindowController::attributedTextForColumnRow(Column column,
                                                                                        qsizetype row) const
{
    const auto cue = cueAtIndex(row);
    if (!cue)
        return std::nullopt;
    // The number column has no rich text to hand out and falls through to none, as a missing cue
    // does.
    if (column == WhenColumn)
        return cue->when();
    if (column == WhatColumn)
        return cue->what();
    return std::nullopt;
}

bool QZCueListWindowController::setAttributedTextForColumnRow(Column column, qsizetype row,
                                                              const CTAttributedString &text)
{
    const auto cue = cueAtIndex(row);
    // The number column cannot be edited through the cue sheet. False means that nothing was
    // changed and no undo step was made.
    if (!cue || (column != WhenColumn && column != WhatColumn))
        return false;
    // The two texts take different ways inside the same named step: "when" registers its own undo
    // through setCueWhen(), "what" is handed to the document.
    m_editor.undoableEdit(CueTableEditing::undoName(*cue, column == WhenColumn ? QStringLiteral("When")
                                                                                : QStringLiteral("What")),
                          [&] {
        if (column == WhenColumn)
            setCueWhen(cueDocument(), cue, text);
        else
            cueDocument().setCueWhat(cue, text);
    });
    // Drops the measured heights, as the new text may need a higher or lower row.
    reload();
    return true;
}

QString QZCueListWindowController::titleForTextColor(TextColor color)
{
    static const char *const titles[] = {"Black", "Red", "Green", "Blue", "Yellow", "Purple", "Gray"};
    return color >= 0 && color < TextColorCount ? QString::fromLatin1(titles[color]) : QString();
}

CTTextAttributes QZCueListWindowController::attributesForTextColor(TextColor color)
{
    // One row per TextColor in the order of the enum: Purple is 5 and reads 0.5, 0, 0.5. The first
    // row is never read, since Black leaves early, but it keeps the other indices in place.
    static const double rgb[][3] = {{0, 0, 0},   {1, 0, 0},   {0, 1, 0},    {0, 0, 1},
                                    {1, 1, 0},   {0.5, 0, 0.5}, {0.5, 0.5, 0.5}};
    CTTextAttributes attributes;
    // A value outside the enum is treated like Black, which also keeps it from indexing the table.
    if (color == Black || color < 0 || color >= TextColorCount) {
        attributes.foreground = CTTextAttributes::Foreground::TextColor;
        return attributes;
    }
    attributes.foreground = CTTextAttributes::Foreground::Color;
    attributes.color = CTColor::colorWithCalibratedRed(rgb[color][0], rgb[color][1], rgb[color][2], 1);
    return attributes;
}

// ---- pages ----

QList<TablePagination::Row> QZCueListWindowController::paginationRows()
{
    QList<TablePagination::Row> rows;
    // Pairs each row's height with its break mark. The first height asked for measures all rows if
    // a reload has emptied them.
    for (qsizetype row = 0; row < numberOfRows(); ++row)
        rows.append({heightOfRow(row), cueAtIndex(row)->hasPageBreak()});
    return rows;
}

// The pagination is built anew from the current rows here and in rectForPagePageRectSpacing().
// Page numbers agree between the two only when both get the same height and spacing and the rows
// have not changed in between.
qint64 QZCueListWindowController::numberOfPagesForHeightSpacing(double height, double spacing)
{
    return TablePagination(paginationRows(), height, spacing).numberOfPages();
}

QRectF QZCueListWindowController::rectForPagePageRectSpacing(qint64 page, const QRectF &pageRect, double spacing)
{
    return TablePagination(paginationRows(), pageRect.height(), spacing).rectForPage(page, pageRect);
}

void QZCueListWindowController::setPageBreak(const QList<qsizetype> &rows, bool on)
{
    // A printing aid: not an edit of the show, so no undo and no change count.
    for (const auto &cue : cuesOfRows(rows))
        cue->setHasPageBreak(on);
    // This also drops the row heights, but the texts are unchanged and their heights come from the
    // table of measured texts.
    reload();
}

// The sheet's closures refer to this controller and read the cues when they are called, while the
// row count is taken now. Use the sheet while the controller lives and before cues are added or
// removed.
PrintableSheet QZCueListWindowController::printableSheet()
{
    const QZShowSettings &settings = cueDocument().settings();
    PrintableSheet sheet;
    sheet.title = QStringLiteral("Cue Sheet");
    sheet.headingLines = {settings.show(), settings.venue(), settings.designer()};
    for (int column = 0; column < ColumnCount; ++column) {
        sheet.columnTitles.append(titleOfColumn(Column(column)));
        sheet.columnWidths.append(columnWidth(Column(column)));
    }
    sheet.rowCount = numberOfRows();
    sheet.cellText = [this](qsizetype row, int column) {
        QString text = textForColumnRow(Column(column), row);
        // On paper the cue's waits go under its times.
        const auto cue = cueAtIndex(row);
        // One wait above 0 is enough to print both: a cue with an up wait of 2 and no down wait
        // gets "Delay 2 / 0". The row heights measured for the screen do not include this extra
        // line.
        if (column == NumberColumn && cue && (cue->upDelay() > 0 || cue->downDelay() > 0)) {
            const auto orZero = [](const QString &time) { return time.isEmpty() ? QStringLiteral("0") : time; };
            text += QStringLiteral("\nDelay %1 / %2").arg(orZero(cue->upDelayString()), orZero(cue->downDelayString()));
        }
        return text;
    };
    // The colours given to words of the "when" and "what" texts print too.
    sheet.cellColors = [this](qsizetype row, int column) {
        QList<PrintableSheet::ColorRun> colors;
        const auto text = attributedTextForColumnRow(Column(column), row);
        if (!text)
            return colors;
        // Runs carry lengths but no positions, so the start is summed up over all of them,
        // coloured or not. With runs of 5, 3 and 4 characters and a colour on the second, the
        // result is one run at 5 with length 3.
        qsizetype start = 0;
        for (const auto &run : text->runs()) {
            // Text in the system's text colour has no fixed colour to print and is left out.
            if (run.attributes.foreground == CTTextAttributes::Foreground::Color)
                colors.append({start, run.length, run.attributes.color.toQColor()});
            start += run.length;
        }
        return colors;
    };
    sheet.minimumRowHeight = cueDocument().settings().cueListRowHeight();
    sheet.pageBreak = [this](qsizetype row) { return cueAtIndex(row)->hasPageBreak(); };
    // Read when the sheet is made, so a later change of the setting reaches the next sheet and not
    // this one.
    sheet.outlineRows = CTUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(kBorderModeKey));
    return sheet;
}

QByteArray QZCueListWindowController::pdfData()
{
    return printableSheet().pdfData();
}

// ---- selection ----

void QZCueListWindowController::selectionDidChange(const QList<qsizetype> &rows, bool shift, bool option)
{
    // Holding option lets a pick through even when selecting from the sheet is switched off.
    if (CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("disable_qlist_selection")) && !option)
        return;
    // Extending the selection over several rows with shift leaves playback where it is.
    if (shift && rows.size() > 1)
        return;
    if (!rows.isEmpty())
        setCueSheetSelectedCueAndGo(rows.first(), false);
}

void QZCueListWindowController::setCueSheetSelectedCueAndGo(qsizetype row, bool go)
{
    // The window is asked at the moment of the pick whether it is the main one, and the answer
    // goes to playback with the cue.
    if (const auto cue = cueAtIndex(row); cue && m_playback)
        m_playback->setCueSheetSelectedCueAndGo(cue, go, isMainWindow());
}

void QZCueListWindowController::setCueFadePercentage(double fraction)
{
    // Stored before the notification goes out, because observers read the value back from this
    // object.
    m_fade = fraction;
    CTNotificationCenter::defaultCenter().postNotificationName(QLatin1String(kFadePercentageNotification), this);
}

void QZCueListWindowController::selectCueAtIndex(qsizetype row)
{
    // A row that does not exist is dropped here, so observers never receive one.
    if (row < 0 || row >= numberOfRows())
        return;
    if (m_playback && m_playback->liveController().quickmode() && isMainWindow())
        return;
    CTNotificationCenter::defaultCenter().postNotificationName(QLatin1String(kSelectRowNotification), this,
                                                               {{QStringLiteral("row"), row}});
}

void QZCueListWindowController::selectCueWithNumber(float number)
{
    const auto list = cueList();
    const auto cue = list ? list->existingCueForCueNumber(number) : nullptr;
    if (!cue)
        return;
    const qint64 index = list->indexOfCue(cue.get());
    // A cue missing from the list has a marker for its index, which must be tested before it is
    // used as a row.
    if (index != QZCue::kNotFound)
        selectCueAtIndex(qsizetype(index));
}

void QZCueListWindowController::doDoubleClickForRow(qsizetype row, bool control, bool option)
{
    const qint64 mode = CTUserDefaults::standardUserDefaults().integerForKey(QStringLiteral("qlist-doubleclick_mode"));
    // Control comes first and runs the cue in whatever mode. Option comes next: in mode 3, which
    // runs cues on a plain double click, it selects without running. Without either key, mode 2
    // selects and mode 1 opens the text sheet, provided a handler is set and the row has a cue;
    // other modes do nothing.
    if (control || (!option && mode == 3)) {
        setCueSheetSelectedCueAndGo(row, true);
    } else if (option) {
        if (m_playback)
            m_playback->cueSheetSettingSelectedCueByOption();
        setCueSheetSelectedCueAndGo(row, false);
    } else if (mode == 2) {
        setCueSheetSelectedCueAndGo(row, false);
    } else if (mode == 1 && m_textSheet && cueAtIndex(row)) {
        m_textSheet(row);
    }
}

qsizetype QZCueListWindowController::rowOfCurrentCue() const
{
    const auto list = cueList();
    const auto current = cueDocument().currentQZCue();
    if (!list || !current)
        return -1;
    const qint64 index = list->indexOfCue(current.get());
    // The list's own marker for a missing cue is turned into the -1 that callers test for.
    return index == QZCue::kNotFound ? -1 : qsizetype(index);
}

bool QZCueListWindowController::liveCueIsRunning() const
{
    return m_playback && m_playback->liveCueIsRunning();
}

// ---- files and pages ----

QString QZCueListWindowController::csvString() const
{
    // The file has "What" before "When", the reverse of the sheet's columns. The fields in the
    // loop have to keep the order of these headings.
    QString text = csvLine({QStringLiteral("Cue"), QStringLiteral("Time"), QStringLiteral("What"),
                            QStringLiteral("When")});
    for (qsizetype row = 0; row < numberOfRows(); ++row) {
        const auto cue = cueAtIndex(row);
        // The times as the sheet shows them (a cue with parts: its length).
        // One line per cue: a spreadsheet reads the texts' line breaks as new rows.
        text += csvLine({cue->numberString(), cue->timeDescriptionString(), removeLineBreaks(plain(cue->what())),
                         removeLineBreaks(plain(cue->when()))});
    }
    return text;
}

bool QZCueListWindowController::exportCSVToFile(const QString &path)
{
    return CueTableEditing::saveExport(path, csvString());
}

QString QZCueListWindowController::HTMLStringForNetAddress(const QString &address) const
{
    QString page = sharingPageHead(cueDocument()) + QStringLiteral("<table border=1>\n");
    for (qsizetype row = 0; row < numberOfRows(); ++row) {
        const auto cue = cueAtIndex(row);
        // Number and time share the first cell. The cue's texts pass through htmlText() so that
        // their characters are not read as markup.
        page += QStringLiteral("<tr><td class=cue><b>") + htmlText(cue->numberString())
                + QStringLiteral("</b><p class=cue>") + htmlText(cue->timeDescriptionString())
                + QStringLiteral("</p></td><td>") + htmlText(plain(cue->when())) + QStringLiteral("</td><td>")
                + htmlText(plain(cue->what())) + QStringLiteral("</td></tr>\n");
    }
    page += QStringLiteral("</table>\n") + sharingPageLinks(address);
    return page + QStringLiteral("</body></html>");
}

bool QZCueListWindowController::exportHTMLDataToFile(const QString &path)
{
    // A page saved to a file belongs to no sharing address, so an empty one is passed.
    return CueTableEditing::saveExport(path, HTMLStringForNetAddress(QString()));
}

void QZCueListWindowController::writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &path)
{
    const QString address = netSharingAddress();
    // Page and PDF are handed over as closures, so the caller can build just the one the path asks
    // for. They refer to locals of this call and must not be kept beyond it.
    answerTablePageRequest(
        handle, path, [&] { return HTMLStringForNetAddress(address); }, [&] { return pdfData(); });
}

} // namespace tessaline
