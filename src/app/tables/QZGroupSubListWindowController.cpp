/*
 * Serves the table of groups or of submasters, with m_mode deciding which list, columns and
 * selection behaviour apply. The rows are read from the document's list at each call, so an edit
 * changes the show first and then calls reload() to tell the listeners. Selecting a row acts on
 * the document and, for groups, also on the command line. The CSV, the HTML page and the printed
 * sheet are built from the same rows, each with its own choice of columns or text.
 */
#include "app/tables/QZGroupSubListWindowController.h"

#include "app/tables/CueTableEditing.h"
#include "app/tables/TableExport.h"
#include "commandline/QZCommandLineController.h"
#include "commandline/QZCueStructureEditor.h"
#include "commandline/QZDocumentEditor.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZSub.h"
#include "document/QZCueDocument.h"
#include "document/QZShowSettings.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTNumberText.h"
#include "playback/QZDocumentPlayback.h"

#include <algorithm>

namespace tessaline {

QZGroupSubListWindowController::QZGroupSubListWindowController(QZCommandLineController &commandLine,
                                                               QZDocumentPlayback *playback, Mode mode)
    : CueTableController(commandLine, playback)
    , m_mode(mode)
{
}

QZGroupSubListWindowController::~QZGroupSubListWindowController() = default;

std::shared_ptr<QZCueList> QZGroupSubListWindowController::cueList() const
{
    return m_mode == GroupMode ? cueDocument().groups() : cueDocument().subs();
}

void QZGroupSubListWindowController::reload()
{
    notifyReloaded();
}

QList<QZGroupSubListWindowController::Column> QZGroupSubListWindowController::columns() const
{
    if (m_mode == SubMode)
        return {NumberColumn, LevelColumn, WhatColumn};
    return {NumberColumn, WhatColumn};
}

QString QZGroupSubListWindowController::titleOfColumn(Column column)
{
    switch (column) {
    case NumberColumn: return QStringLiteral("Number");
    case LevelColumn: return QStringLiteral("Level");
    default: return QStringLiteral("What");
    }
}

qsizetype QZGroupSubListWindowController::numberOfRows() const
{
    const auto list = cueList();
    // The document may have no list, which counts as an empty table.
    return list ? list->count() : 0;
}

QString QZGroupSubListWindowController::valueForColumnRow(Column column, qsizetype row) const
{
    const auto entry = cueAtIndex(row);
    if (!entry)
        return QString();
    switch (column) {
    case NumberColumn: return entry->numberString();
    case WhatColumn: return entry->whatAsciiTextString();
    case LevelColumn:
        // Only a QZSub has a level, so another kind of entry shows an empty cell. The text has one
        // decimal: 50 reads "50.0".
        if (const auto sub = std::dynamic_pointer_cast<QZSub>(entry))
            return QString::asprintf("%3.1f", sub->masterLevel());
        return QString();
    }
    return QString();
}

// Answers whether the edit was taken. A row without an entry returns at once; otherwise the table
// reloads even after a refused number, so that the cell shows the stored value again.
bool QZGroupSubListWindowController::setValueForColumnRow(Column column, qsizetype row, const QString &text)
{
    const auto entry = cueAtIndex(row);
    if (!entry)
        return false;
    bool done = false;
    if (column == NumberColumn) {
        done = CueTableEditing::renumberEntry(m_editor, *m_structure, cueList(), entry, text);
    } else if (column == WhatColumn) {
        // The edit runs inside undoableEdit under a name made from the entry, which makes it one
        // undo step.
        m_editor.undoableEdit(CueTableEditing::undoName(*entry, QStringLiteral("What")),
                              [&] { cueDocument().setCueWhat(entry, CTAttributedString(text)); });
        done = true;
    } else if (const auto sub = std::dynamic_pointer_cast<QZSub>(entry)) {
        // Levels are held to 0 to 100, so 120 becomes 100 and -5 becomes 0. The change goes
        // through playback when there is one and straight to the sub otherwise; neither path uses
        // m_editor.
        const float level = std::clamp(floatValue(text), 0.0f, 100.0f);
        if (m_playback)
            m_playback->setSubMasterLevel(*sub, level);
        else
            sub->setMasterLevel(level);
        done = true;
    }
    reload();
    return done;
}

void QZGroupSubListWindowController::rowWasSelected(qsizetype row)
{
    const auto entry = cueAtIndex(row);
    if (m_mode == GroupMode) {
        // A null group is passed on deliberately, since it clears the command line. For subs a row
        // without an entry changes nothing.
        setGroupListSelectedCue(entry);
    } else if (entry) {
        cueDocument().setSubListSelectedCue(entry);
    }
}

void QZGroupSubListWindowController::setGroupListSelectedCue(const std::shared_ptr<QZCue> &group)
{
    QZCueDocument &doc = cueDocument();
    if (!group) {
        m_cl.clearCommandLine();
        return;
    }
    // When groups are what is displayed, the group becomes the current cue and the command line is
    // left alone.
    if (doc.displayMode() == GroupMode) {
        doc.setCurrentCueAndUpdate(group);
        return;
    }
    // Outside group mode the group picks its channels: they go onto the
    // command line as text, which highlights them again as typed channels.
    doc.setCurrentQZGroup(group);
    const auto setup = doc.channelsSetup();
    if (!setup)
        return;
    // The channel list is worked out by way of the highlights: the group's channels are
    // highlighted through the displayed mode's current entry, then read back as text. The text
    // must be read before unhilightAllChannelTemplates(), which would leave nothing to read.
    if (const auto entry = doc.currentCueForMode(doc.displayMode()))
        entry->setHighlightsForCueSubindexHtp(*group, 0, false);
    const QString channels = setup->highlightedChannelsString();
    setup->unhilightAllChannelTemplates();
    m_cl.setCommandFieldString(channels);
    // Setting the field only places the text; this call handles it as a change to the field, as
    // typing would.
    m_cl.handleControlTextDidChange();
    doc.updateDisplay();
}

void QZGroupSubListWindowController::makeCurrentAfterDelete(const std::shared_ptr<QZCue> &entry)
{
    if (m_mode == GroupMode)
        cueDocument().setCurrentQZGroup(entry);
    else
        cueDocument().setCurrentQZSub(entry);
    // The current group or sub is replaced in either case, but the display is refreshed only while
    // it shows this table's mode.
    if (cueDocument().displayMode() == m_mode)
        cueDocument().updateDisplay();
}

QString QZGroupSubListWindowController::csvString() const
{
    QStringList titles;
    for (Column column : columns())
        titles.append(titleOfColumn(column));
    QString text = csvLine(titles);
    for (qsizetype row = 0; row < numberOfRows(); ++row) {
        QStringList fields;
        for (Column column : columns()) {
            const auto what = cueAtIndex(row)->what();
            // The What field is exported from the entry's own string, not from the ASCII text the
            // table shows. An entry without one falls back to the table's text, as the other
            // columns do.
            fields.append(column == WhatColumn && what ? what->string() : valueForColumnRow(column, row));
        }
        text += csvLine(fields);
    }
    return text;
}

bool QZGroupSubListWindowController::exportCSVToFile(const QString &path)
{
    return CueTableEditing::saveExport(path, csvString());
}

// Each row gives the number and the What text only, so submaster levels do not appear on the page.
// Both texts pass through htmlText() so that characters such as < cannot break the markup.
QString QZGroupSubListWindowController::HTMLStringForNetAddress(const QString &address) const
{
    QString page = sharingPageHead(cueDocument()) + QStringLiteral("<table border=1>\n");
    for (qsizetype row = 0; row < numberOfRows(); ++row) {
        const auto entry = cueAtIndex(row);
        const auto what = entry->what();
        page += QStringLiteral("<tr><td class=cue><b>") + htmlText(entry->numberString())
                + QStringLiteral("</b></td><td>") + htmlText(what ? what->string() : QString())
                + QStringLiteral("</td></tr>\n");
    }
    page += QStringLiteral("</table>\n") + sharingPageLinks(address);
    return page + QStringLiteral("</body></html>");
}

bool QZGroupSubListWindowController::exportHTMLDataToFile(const QString &path)
{
    return CueTableEditing::saveExport(path, HTMLStringForNetAddress(QString()));
}

PrintableSheet QZGroupSubListWindowController::printableSheet() const
{
    PrintableSheet sheet;
    // Both values go into one arg() call, which fills the places in a single pass; with chained
    // calls a show name containing "%1" or "%2" could be substituted again.
    sheet.title = QStringLiteral("%1: %2").arg(m_mode == GroupMode ? QStringLiteral("Groups")
                                                                   : QStringLiteral("Submasters"),
                                                cueDocument().settings().show());
    const QList<Column> shown = columns();
    for (Column column : shown) {
        sheet.columnTitles.append(titleOfColumn(column));
        // The What column takes 300 and every other column 60, so groups come to 360 in width and
        // submasters to 420.
        sheet.columnWidths.append(column == WhatColumn ? 300 : 60);
    }
    sheet.rowCount = numberOfRows();
    // The sheet reads its cells through this controller when they are asked for, so the controller
    // must outlive it. The row count and columns are fixed here, and a row that has lost its entry
    // gives empty text.
    sheet.cellText = [this, shown](qsizetype row, int column) {
        return valueForColumnRow(shown.value(column), row);
    };
    return sheet;
}

void QZGroupSubListWindowController::writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle,
                                                                              const QString &path)
{
    const QString address = netSharingAddress();
    // The page is built only if the callback is run. It captures the local address by reference,
    // so it must be run before this method returns.
    answerTablePageRequest(handle, path, [&] { return HTMLStringForNetAddress(address); });
}

} // namespace tessaline
