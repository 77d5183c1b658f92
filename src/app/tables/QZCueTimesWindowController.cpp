/*
 * Lists the cues and their parts with the columns the user picked. What a column is called, how
 * its cell is read and how an edit reaches the show stand together in one table, looked up by
 * identifier for cells, edits and exports alike. The rows are fetched on first use and kept over
 * reloads for as long as the cue list still holds the same cues and parts. The column layout is
 * read from the show file on construction, and a registered source supplies it again from then on.
 * Edits are checked first, then run as one undoable step and followed by a reload.
 */
#include "app/tables/QZCueTimesWindowController.h"

#include "app/tables/CueTableEditing.h"
#include "app/tables/TableExport.h"
#include "commandline/QZCommandLineController.h"
#include "commandline/QZCueStructureEditor.h"
#include "commandline/QZDocumentEditor.h"
#include "cues/QZCue.h"
#include "cues/QZCueNumberText.h"
#include "cues/QZCueList.h"
#include "cues/QZCuePartRef.h"
#include "document/QZCueDocument.h"
#include "document/QZShowFileElements.h"
#include "document/QZShowSettings.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTNumberText.h"
#include "foundation/CTXMLObject.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"


namespace tessaline {

namespace {

// These identifiers are also what the show file stores for each column. A changed one would no
// longer be recognised on reading, and the saved column would be dropped.
const QString kCue = QStringLiteral("cue");
const QString kUp = QStringLiteral("up");
const QString kDown = QStringLiteral("down");
const QString kFollow = QStringLiteral("follow");
const QString kWaitUp = QStringLiteral("waitup");
const QString kWaitDown = QStringLiteral("waitdown");
const QString kLink = QStringLiteral("link");
const QString kWhat = QStringLiteral("what");
constexpr double kCueColumnWidth = 60;

QString plainWhat(const QZCue &cue)
{
    const auto what = cue.what();
    return what ? what->string() : QString();
}

double defaultWidthFor(const QString &identifier)
{
    if (identifier == kWhat)
        return 250;
    // Covers both wait columns, whose titles are longer than those of the other times.
    if (identifier.startsWith(QLatin1String("wait")))
        return 65;
    return 50;
}

// A column the table can show: its title, its cell, and how an edit of the
// cell reaches the show (part 0 holds the cue's own times). The cue number
// is edited by renumbering, not here.
struct TimeColumn
{
    using Edit = void (*)(QZDocumentEditor &editor, const std::shared_ptr<QZCue> &cue, qint64 part,
                          const QString &text);

    QString identifier;
    // Serves as heading, as the name of the undo step and as the heading stored in the show file.
    const char *label;
    QString (*value)(const QZCuePartRef &ref);
    // Without a function here the cell is read-only and setValueForColumnRow() refuses the edit.
    Edit edit = nullptr;
    // A time, refused below 0.
    bool isTime = false;
};

// nullptr for a column the table does not know.
const TimeColumn *timeColumn(const QString &identifier)
{
    using Ref = const QZCuePartRef &;
    using Cue = const std::shared_ptr<QZCue> &;
    // Static, so the pointer handed out stays valid for good. Follow, link and "what" ignore the
    // part: they belong to the whole cue, so all rows of a cue show the same value, and an edit in
    // one changes it for the others.
    static const TimeColumn columns[] = {
        {kCue, "Cue", [](Ref r) { return r.numberString(); }},
        {kUp, "Up", [](Ref r) { return r.upString(); },
         [](QZDocumentEditor &e, Cue c, qint64 part, const QString &t) { e.setCuePartUptimeObject(c, part, t); }, true},
        {kDown, "Down", [](Ref r) { return r.downString(); },
         [](QZDocumentEditor &e, Cue c, qint64 part, const QString &t) { e.setCuePartDowntimeObject(c, part, t); },
         true},
        {kFollow, "Follow", [](Ref r) { return r.cue()->followonString(); },
         [](QZDocumentEditor &e, Cue c, qint64, const QString &t) { e.setCueFollowObject(c, t); }, true},
        {kWaitUp, "Wait Up", [](Ref r) { return r.upDelayString(); },
         [](QZDocumentEditor &e, Cue c, qint64 part, const QString &t) { e.setCuePartUpdelayObject(c, part, t); },
         true},
        {kWaitDown, "W. Down", [](Ref r) { return r.downDelayString(); },
         [](QZDocumentEditor &e, Cue c, qint64 part, const QString &t) { e.setCuePartDowndelayObject(c, part, t); },
         true},
        {kLink, "Link", [](Ref r) { return r.cue()->linkString(); },
         [](QZDocumentEditor &e, Cue c, qint64, const QString &t) { e.setCueLinkObject(c, t); }},
        {kWhat, "What", [](Ref r) { return plainWhat(*r.cue()); },
         [](QZDocumentEditor &e, Cue c, qint64, const QString &t) {
             e.document().setCueWhat(c, CTAttributedString(t));
             c->setWhatToTextColor();
         }},
    };
    for (const TimeColumn &column : columns)
        if (column.identifier == identifier)
            return &column;
    return nullptr;
}

} // namespace

QZCueTimesWindowController::QZCueTimesWindowController(QZCommandLineController &commandLine,
                                                       QZDocumentPlayback *playback)
    : CueTableController(commandLine, playback)
{
    // The cue column goes in first and is never removed, so the list is never empty.
    // setupTableColumns() depends on this when it takes the first column.
    m_columns.append({kCue, kCueColumnWidth});
    QZShowFileElements &elements = cueDocument().fileElements();
    const QString name = QString::fromLatin1(kColumnsElement);
    const auto saved = elements.copyOfElementAsRead(name);
    // A show without saved columns passes an empty list, which brings in the default ones.
    setupTableColumns(saved ? columnsFromXMLObject(*saved) : QList<Column>());
    // The source refers to this object, which is why the destructor has to take it away again.
    elements.setElementSource(name, [this] { return columnsXMLObject(); });
}

QZCueTimesWindowController::~QZCueTimesWindowController()
{
    // Left in place, the source would call into a destroyed controller the next time the element
    // is asked for. The document has to be alive here for the same reason.
    cueDocument().fileElements().setElementSource(QString::fromLatin1(kColumnsElement), nullptr);
}

// ---- columns ----

void QZCueTimesWindowController::initColumns()
{
    // "What" is not among the defaults and appears only when it is added.
    for (const QString &id : {kUp, kDown, kFollow, kWaitUp, kWaitDown, kLink})
        addColumnWithIdentifierWidth(id, defaultWidthFor(id));
}

void QZCueTimesWindowController::setupTableColumns(const QList<Column> &columns)
{
    // The defaults are added to the columns already there; none is removed on this path.
    if (columns.isEmpty()) {
        initColumns();
        return;
    }
    // Keeps the cue column, so the first entry used below is sure to be it.
    m_columns.erase(std::remove_if(m_columns.begin(), m_columns.end(),
                                   [](const Column &c) { return c.identifier != kCue; }),
                    m_columns.end());
    // Saved order is kept except for the cue column, which stays first and takes just its width.
    // Saved as up 70, cue 80, link 0, the table becomes cue 80, up 70, link 50, since a width of 0
    // means the default.
    for (const Column &column : columns) {
        if (column.identifier == kCue)
            m_columns.first().width = column.width > 0 ? column.width : kCueColumnWidth;
        else
            addColumnWithIdentifierWidth(column.identifier, column.width);
    }
}

void QZCueTimesWindowController::addColumnWithIdentifierWidth(const QString &identifier, double width)
{
    // A column listed twice keeps the place and width of its first entry.
    if (hasColumnWithIdentifier(identifier))
        return;
    m_columns.append({identifier, width > 0 ? width : defaultWidthFor(identifier)});
}

void QZCueTimesWindowController::removeTableColumnWithIdentifier(const QString &identifier)
{
    if (identifier == kCue)
        return;
    m_columns.removeIf([&](const Column &c) { return c.identifier == identifier; });
}

bool QZCueTimesWindowController::hasColumnWithIdentifier(const QString &identifier) const
{
    return std::any_of(m_columns.begin(), m_columns.end(),
                       [&](const Column &c) { return c.identifier == identifier; });
}

void QZCueTimesWindowController::toggleColumnWithIdentifier(const QString &identifier)
{
    // A column switched off and on again comes back at the end with its default width, as its old
    // place and width are not remembered.
    if (hasColumnWithIdentifier(identifier))
        removeTableColumnWithIdentifier(identifier);
    else
        addColumnWithIdentifierWidth(identifier, -1);
    // Only the columns have changed, so the listeners are told without looking at the rows again.
    notifyReloaded();
}

QString QZCueTimesWindowController::labelForTableColumnIdentifier(const QString &identifier)
{
    const TimeColumn *column = timeColumn(identifier);
    return column ? QString::fromLatin1(column->label) : QString(QLatin1String(""));
}

QString QZCueTimesWindowController::toolTipForTableColumnIdentifier(const QString &identifier)
{
    return identifier == kFollow ? QString::fromLatin1(kFollowToolTip) : QString();
}

void QZCueTimesWindowController::addColumnsToXMLObject(CTXMLObject &parent) const
{
    parent.adoptChild(columnsXMLObject());
}

std::shared_ptr<CTXMLObject> QZCueTimesWindowController::columnsXMLObject() const
{
    // The widths are stored in single precision. The heading is written too, but
    // columnsFromXMLObject() does not read it back; titles come from the identifier.
    const auto set = CTXMLObject::objectWithIdent(QString::fromLatin1(kColumnsElement));
    for (const Column &column : m_columns) {
        const auto tc = set->addChildWithIdent(QStringLiteral("tc"));
        tc->addChildWithIdentData(QStringLiteral("id"), column.identifier);
        tc->addChildWithIdentFloatData(QStringLiteral("w"), float(column.width));
        tc->addChildWithIdentData(QStringLiteral("hd"), labelForTableColumnIdentifier(column.identifier));
    }
    return set;
}

QList<QZCueTimesWindowController::Column> QZCueTimesWindowController::columnsFromXMLObject(const CTXMLObject &element)
{
    QList<Column> columns;
    for (const auto &tc : element.children()) {
        if (tc->ident() != QLatin1String("tc"))
            continue;
        // Starts fresh for each entry, so a missing width stays at the default and is not carried
        // over from the column before.
        Column column;
        for (const auto &field : tc->children()) {
            if (field->ident() == QLatin1String("id"))
                column.identifier = field->data();
            else if (field->ident() == QLatin1String("w"))
                column.width = doubleValue(field->data());
        }
        // Entries with a missing or unknown identifier are left out. If none remains,
        // setupTableColumns() gets an empty list and falls back to the default columns.
        if (timeColumn(column.identifier))
            columns.append(column);
    }
    return columns;
}

// ---- rows ----

void QZCueTimesWindowController::reload()
{
    // A listener that reloads from within the notification below ends here.
    if (m_reloading)
        return;
    m_reloading = true;
    // Without a list the rows stand if they are already empty, and are emptied otherwise.
    const auto list = cueList();
    // The rows stand while the list holds the same cues and parts: an edit of
    // a level or a time redraws them without making 2,000 rows again.
    if (!m_haveRows || !(list ? list->holdsCuePartsList(m_rows) : m_rows.isEmpty()))
        m_rows = list ? list->cuePartsList() : QList<std::shared_ptr<QZCuePartRef>>();
    // Kept apart from the rows themselves, so that an empty show counts as read and is not fetched
    // again at each request. It is set before the listeners run, as they ask for the rows.
    m_haveRows = true;
    notifyReloaded();
    m_reloading = false;
}

qsizetype QZCueTimesWindowController::numberOfRows()
{
    // The first request reads the rows, which also tells the listeners; asking for the count can
    // therefore run their code.
    if (!m_haveRows)
        reload();
    return m_rows.size();
}

std::shared_ptr<QZCuePartRef> QZCueTimesWindowController::cuePartRefAtIndex(qsizetype row)
{
    // The count is asked through numberOfRows(), so a first access by row loads the rows before
    // they are indexed.
    if (row < 0 || row >= numberOfRows())
        return nullptr;
    return m_rows[row];
}

QString QZCueTimesWindowController::valueForColumnRow(const QString &identifier, qsizetype row)
{
    const auto ref = cuePartRefAtIndex(row);
    const TimeColumn *column = timeColumn(identifier);
    // A row outside the table, a row without a cue and an unknown column all give an empty text.
    return ref && ref->cue() && column ? column->value(*ref) : QString();
}

bool QZCueTimesWindowController::setValueForColumnRow(const QString &identifier, qsizetype row, const QString &text)
{
    const auto ref = cuePartRefAtIndex(row);
    if (!ref || !ref->cue())
        return false;
    // Renumbering can touch more than the one cell and has its own path; the cue column's entry in
    // the table has no edit function.
    if (identifier == kCue)
        return setCueAtIndexNumber(row, text);
    const TimeColumn *column = timeColumn(identifier);
    if (!column || !column->edit)
        return false;
    // The checks come before the undoable edit, so a refused entry changes nothing and leaves no
    // undo step.
    if (column->isTime && CueTableEditing::isNegativeTime(text)) {
        CueTableEditing::refuseEdit(QStringLiteral("A time cannot be below 0."),
                                    QStringLiteral("\"%1\" was not taken.").arg(text));
        return false;
    }
    // A blank link goes on to the editor unchecked, while "-3" is refused here.
    if (identifier == kLink && !text.trimmed().isEmpty() && floatValue(text) < 0) {
        CueTableEditing::refuseEdit(QStringLiteral("A link names a cue above 0."));
        return false;
    }
    const auto cue = ref->cue();
    // The editor counts the cue itself as part 0, so the main row is mapped to it and other rows
    // pass their own index.
    const qint64 part = ref->isMainPart() ? 0 : ref->partIndex();
    m_editor.undoableEdit(CueTableEditing::undoName(*cue, QLatin1String(column->label)),
                          [&] { column->edit(m_editor, cue, part, text); });
    reload();
    return true;
}

bool QZCueTimesWindowController::setCueAtIndexNumber(qsizetype row, const QString &text)
{
    const auto ref = cuePartRefAtIndex(row);
    if (!ref || !ref->cue())
        return false;
    // A part's row may carry its part after a "p". The cue as a whole is renumbered, so "12p3" is
    // taken as "12".
    const qsizetype p = text.indexOf(QLatin1Char('p'));
    const bool done =
        CueTableEditing::renumberEntry(m_editor, *m_structure, cueList(), ref->cue(), p >= 0 ? text.left(p) : text);
    // Runs after a refused number as well, so the views show again the number the cue really has.
    reload();
    return done;
}

bool QZCueTimesWindowController::isBlackoutRow(qsizetype row)
{
    const auto ref = cuePartRefAtIndex(row);
    // Judged by the levels as played, tracking included, and for the cue as a whole: the rows of
    // its parts get the same answer.
    return ref && ref->cue() && cueDocument().trackedLevels().playedLevels(ref->cue())->isBlackout();
}

bool QZCueTimesWindowController::canTrackToRow(qsizetype row)
{
    const auto ref = cuePartRefAtIndex(row);
    // Tracking acts on channels, so the command line has to be in its channel state.
    return ref && ref->cue() && m_cl.commandState() == QZCommandLineController::kChannels;
}

void QZCueTimesWindowController::trackToRow(qsizetype row, bool back)
{
    // Tested again here so that callers need not, and so that the row is known to have a cue
    // below.
    if (!canTrackToRow(row))
        return;
    const auto cue = cuePartRefAtIndex(row)->cue();
    if (back)
        m_cl.addBacktrackToCue(*cue);
    else
        m_cl.addForwardtrackToCue(*cue);
}

qsizetype QZCueTimesWindowController::rowIndexForCueNumber(float number)
{
    // The loop's count loads the rows before they are indexed. The comparison is exact, so the
    // number has to be the very float the cue holds. Rows of parts answer with their cue's number,
    // and the first matching row is taken.
    for (qsizetype row = 0; row < numberOfRows(); ++row)
        if (m_rows[row]->cue() && m_rows[row]->cue()->number() == number)
            return row;
    return -1;
}

void QZCueTimesWindowController::selectCueWithNumber(float number)
{
    const qsizetype row = rowIndexForCueNumber(number);
    // An unknown number posts nothing and leaves the views' selection alone.
    if (row >= 0)
        CTNotificationCenter::defaultCenter().postNotificationName(QLatin1String(kSelectRowNotification), this,
                                                                   {{QStringLiteral("row"), row}});
}

// ---- selection ----

void QZCueTimesWindowController::selectionDidChange(const QList<qsizetype> &rows, bool shift, bool option)
{
    if (CTUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(kDisableSelectionKey)) && !option)
        return;
    if (shift && rows.size() > 1)
        return;
    // An empty selection becomes row -1, which has no cue and so ends without effect.
    rowWasSelected(rows.isEmpty() ? -1 : rows.first());
}

void QZCueTimesWindowController::rowWasSelected(qsizetype row)
{
    const auto ref = cuePartRefAtIndex(row);
    if (!ref || !ref->cue())
        return;
    // In mode 4 a pick writes the cue's number into the command line and leaves playback alone. In
    // other modes the cue is selected without running; the last argument is where the cue sheet
    // says whether it is the main window, and this table says no.
    if (CTUserDefaults::standardUserDefaults().integerForKey(QString::fromLatin1(kDoubleClickModeKey)) == 4)
        m_cl.setCueCommandString(QZCueNumberText::exactText(ref->cue()->number()));
    else if (m_playback)
        m_playback->setCueSheetSelectedCueAndGo(ref->cue(), false, false);
}

void QZCueTimesWindowController::doCueNumberDoubleClick(qsizetype row, bool control, bool option)
{
    const auto ref = cuePartRefAtIndex(row);
    if (!ref || !ref->cue())
        return;
    const qint64 mode = CTUserDefaults::standardUserDefaults().integerForKey(QString::fromLatin1(kDoubleClickModeKey));
    // With control or option held, mode 4 goes on to the rules below instead.
    if (mode == 4 && !control && !option) {
        m_cl.setCueCommandString(QZCueNumberText::exactText(ref->cue()->number()));
        return;
    }
    // Control runs the cue in whatever mode, and a plain double click runs it in mode 3. Option in
    // mode 3 still passes the test below, but with go off, so the cue is only selected, as in mode
    // 2. Without a key, other modes do nothing.
    const bool go = control || (!option && mode == 3);
    if ((control || option || mode == 3 || mode == 2) && m_playback)
        m_playback->setCueSheetSelectedCueAndGo(ref->cue(), go, false);
}

// ---- cues ----

std::shared_ptr<QZCue> QZCueTimesWindowController::cueOfRow(qsizetype row)
{
    const auto ref = cuePartRefAtIndex(row);
    return ref ? ref->cue() : nullptr;
}

// ---- exports and pages ----

QString QZCueTimesWindowController::csvString()
{
    // The export has a fixed set of columns, whatever the user has chosen to show, and leaves out
    // "what". The identifiers in the loop have to follow the order of these headings.
    QString text = csvLine({QStringLiteral("Cue"), QStringLiteral("Up"), QStringLiteral("Down"),
                            QStringLiteral("Follow"), QStringLiteral("Wait Up"), QStringLiteral("Wait Down"),
                            QStringLiteral("Link")});
    for (qsizetype row = 0; row < numberOfRows(); ++row) {
        QStringList fields;
        for (const QString &id : {kCue, kUp, kDown, kFollow, kWaitUp, kWaitDown, kLink})
            fields.append(valueForColumnRow(id, row));
        text += csvLine(fields);
    }
    return text;
}

bool QZCueTimesWindowController::exportCSVToFile(const QString &path)
{
    return CueTableEditing::saveExport(path, csvString());
}

QString QZCueTimesWindowController::HTMLStringForNetAddress(const QString &address)
{
    QString page = sharingPageHead(cueDocument()) + QStringLiteral("<table border=1>\n<tr>");
    page += QStringLiteral("<td class=cue width=70><b>Cue</b></td>");
    // The same fixed columns as in the CSV file; the cells below are filled in this order.
    for (const char *title : {"Up", "Down", "Follow", "Wait Up", "Wait Down", "Link"})
        page += QStringLiteral("<td width=70>%1</td>").arg(QLatin1String(title));
    page += QStringLiteral("</tr>\n");
    for (qsizetype row = 0; row < numberOfRows(); ++row) {
        page += QStringLiteral("<tr><td class=cue><b>") + htmlText(valueForColumnRow(kCue, row))
                + QStringLiteral("</b></td>");
        for (const QString &id : {kUp, kDown, kFollow, kWaitUp, kWaitDown, kLink})
            page += QStringLiteral("<td>") + htmlText(valueForColumnRow(id, row)) + QStringLiteral("</td>");
        page += QStringLiteral("</tr>\n");
    }
    page += QStringLiteral("</table><BR>\n");
    // Without an address the page carries no links. The PDF link is relative and so leads to the
    // server the page came from.
    if (!address.isEmpty())
        page += sharingPageLinks(address) + QStringLiteral("&nbsp;&nbsp;&nbsp;<a href=\"cues.pdf\">PDF</a>");
    return page + QStringLiteral("</body></html>");
}

PrintableSheet QZCueTimesWindowController::printableSheet()
{
    PrintableSheet sheet;
    sheet.title = QStringLiteral("Cue List: %1").arg(cueDocument().settings().show());
    // The closure keeps this copy, so a column added or removed while the sheet is in use cannot
    // shift the cells against their titles and widths. The cell texts are still read from the
    // controller when asked, so it has to outlive the sheet.
    const QList<Column> columns = m_columns;
    for (const Column &column : columns) {
        sheet.columnTitles.append(labelForTableColumnIdentifier(column.identifier));
        sheet.columnWidths.append(column.width);
    }
    sheet.rowCount = numberOfRows();
    sheet.cellText = [this, columns](qsizetype row, int column) {
        return valueForColumnRow(columns.value(column).identifier, row);
    };
    return sheet;
}

QByteArray QZCueTimesWindowController::pdfData()
{
    return printableSheet().pdfData();
}

void QZCueTimesWindowController::writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &path)
{
    const QString address = netSharingAddress();
    // Both closures refer to locals of this call, so they have to run before it returns.
    answerTablePageRequest(
        handle, path, [&] { return HTMLStringForNetAddress(address); }, [&] { return pdfData(); });
}

} // namespace tessaline
