/*
 * Shows and edits the patch as a table, with a row per channel part or a row per DMX address, and
 * renders the same cells as a web page. Reads pass through objectValue; edits enter at
 * setObjectValue, which opens one undo group and hands over to the setter for the current order.
 * Patch edits keep a copy of the whole setup for undo, change the live one under its lock and end
 * in finishPatchEdit, while simple fields are undone value by value through setUndoably. In
 * address order m_byAddressArray maps addresses to part rows and must be refilled after a patch
 * change.
 */
#include "app/patch/QZPatchTableController.h"

#include "app/tables/TableExport.h"
#include "document/QZCueDocument.h"
#include "foundation/CTTextConversions.h"
#include "foundation/QZStringUtilities.h"
#include "patch/HighlightedChannelsText.h"
#include "patch/QZAddressRowArray.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "patch/QZSubindexList.h"
#include "patch/QZSubindexRef.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"

#include <algorithm>
#include <functional>
#include <mutex>

namespace tessaline {

namespace {

constexpr qint64 kAddresses = QZChannelsSetup::kNumberOfAddresses;

struct ColumnTitle {
    const char *identifier;
    const char *title;
    double width;
    bool byDefault;
};

// The order here is also the order of the default columns. "home" is not among those and shows
// only once it is added.
constexpr ColumnTitle kColumnTitles[] = {
    {"chan", "Channel", 57, true}, {"typeName", "Type", 60, true}, {"patch", "Patch", 65, true},
    {"group", "Group", 100, true}, {"use", "Use", 90, true},       {"color", "Color", 65, true},
    {"level", "Level", 45, true},  {"home", "Home", 45, false},     {"park", "Park", 45, true},
};

// A level typed into a level, home or park cell, read as the cells show
// levels: "FL" is full, "H" and "D" prefixes give hexadecimal and DMX
// values, "x/n" a value of n bytes, anything else a percentage. Texts
// that are no level, and percentages outside 0-100, are refused.
bool levelInRange(const QString &text, QString &message)
{
    const QString bare = text.trimmed();
    const QChar first = bare.isEmpty() ? QChar() : bare.front().toUpper();
    // A text with a "/" enters none of the branches below, so it keeps this value and is accepted
    // as it stands.
    bool ok = true;
    if (bare.compare(QLatin1String(FullLevelText), Qt::CaseInsensitive) == 0) {
        ok = true;
    } else if (first == u'H') {
        // isDigit is needed beside the hex test, because the digit 0 has the value 0 and would
        // fail "> 0". "H" alone is refused, "H0F" passes.
        ok = bare.size() > 1 && std::all_of(bare.begin() + 1, bare.end(), [](QChar c) { return c.isDigit() || hexDigitValue(c) > 0; });
    } else if (first == u'D') {
        bool number = false;
        // "D255" is read as 255 and passes; "D256" is out of range, and "D" alone leaves no number
        // to read.
        const int dmx = bare.mid(1).toInt(&number);
        ok = number && dmx >= 0 && dmx <= 255;
    } else if (!bare.contains(QLatin1Char('/'))) {
        bool number = false;
        const double value = bare.toDouble(&number);
        ok = number && value >= 0.0 && value <= 100.0;
    }
    if (ok)
        return true;
    message = QStringLiteral("%1 is not a level: levels run from 0 to 100, or FL, Hff, D255.").arg(bare);
    return false;
}

// An address typed into a patch cell (an optional "@level" after it): 0
// unpatches; anything else must name an address from 1 to 6144.
bool addressInRange(const QString &text, qint64 footprint, QString &message)
{
    const QString bare = removeTabsAndSpaces(text);
    const qint64 address = dmxAddressFromAddressLevelString(bare);
    // An address of 0 means unpatching only when the text is empty or starts with "0". Other text
    // that yields 0 names no address and is refused.
    if (bare.isEmpty() || address == 0) {
        if (bare.isEmpty() || bare.startsWith(QLatin1Char('0')))
            return true;
        message = QStringLiteral("%1 is not a DMX address.").arg(text.trimmed());
        return false;
    }
    // footprint is the highest offset above the base address, not a count. With a footprint of 3,
    // address 6141 ends at 6144 and fits, while 6142 would end at 6145 and is refused. The message
    // adds 1 to turn the offset into the number of addresses.
    if (address >= 1 && address + footprint <= kAddresses)
        return true;
    message = footprint > 0
                  ? QStringLiteral("%1 leaves no room for the part's %2 addresses below %3.")
                        .arg(text.trimmed())
                        .arg(footprint + 1)
                        .arg(kAddresses + 1)
                  : QStringLiteral("%1 is outside the DMX addresses 1 to %2.").arg(text.trimmed()).arg(kAddresses);
    return false;
}

// An empty message refuses without a text of its own. The setters refuse before they register an
// undo step or change the model.
QZPatchTableController::EditResult refused(const QString &message)
{
    return {false, message};
}

} // namespace

// storedColumns() reads m_document while the members are still being initialized, so m_document
// has to be declared before m_columns. The source set below captures this, which is why the
// destructor takes it back.
QZPatchTableController::QZPatchTableController(QZCueDocument &document, Use use)
    : m_document(document), m_use(use), m_columns(storedColumns())
{
    // The show file keeps the columns: a table writes them as they are.
    if (m_use == Use::Table)
        m_document.fileElements().setElementSource(QLatin1String(kColumnsElement), [this] { return columnsXMLObject(); });
}

QZPatchTableController::~QZPatchTableController()
{
    // The undo history outlives the table: its steps must not call back here.
    m_document.undoManager().removeAllActionsWithTarget(this);
    // A controller that only makes pages never set itself as the source of the columns, so it must
    // leave the open table's source alone.
    if (m_use != Use::Table)
        return;
    // The show goes on saving the columns as they were last.
    QZShowFileElements &elements = m_document.fileElements();
    // First a fixed copy of the columns is stored, then the source goes. The source captures this
    // and would point to a destroyed table at the next save.
    elements.setElement(QLatin1String(kColumnsElement), columnsXMLObject());
    elements.setElementSource(QLatin1String(kColumnsElement), nullptr);
}

// Falls back to the default columns both when the show has no such element and when the element
// yields no usable column.
QList<QZPatchTableController::Column> QZPatchTableController::storedColumns() const
{
    if (const auto stored = m_document.fileElements().copyOfElement(QLatin1String(kColumnsElement))) {
        const auto columns = columnsFromXMLObject(*stored);
        if (!columns.isEmpty())
            return columns;
    }
    return defaultColumns();
}

// addColumnsToXMLObject writes beneath a parent, so a temporary "show" element serves as one. Its
// first and only child is the element wanted, and the shared pointer keeps that alive after the
// parent is gone.
CTXMLObject::Ptr QZPatchTableController::columnsXMLObject() const
{
    const auto parent = CTXMLObject::objectWithIdent(QStringLiteral("show"));
    addColumnsToXMLObject(*parent);
    return parent->childAtIndex(0);
}

// Order.

void QZPatchTableController::setAddressOrder(bool byAddress)
{
    if (byAddress) {
        m_byAddressArray = std::make_unique<QZAddressRowArray>(kAddresses);
        m_document.channelsSetup()->addToAddressRows(*m_byAddressArray);
    } else {
        m_byAddressArray.reset();
    }
    // Set before reload(), because numberOfRows() picks its count by this flag and the view then
    // asks for cells in the new order.
    m_addressOrder = byAddress;
    reload();
}

void QZPatchTableController::mouseDownInHeaderOfColumn(const QString &identifier)
{
    const bool byAddress = identifier == QLatin1String("patch");
    // Only a change of order rebuilds the rows. A click on "patch" gives address order, a click on
    // another header returns to channel order, and a repeated click does nothing.
    if (byAddress != m_addressOrder)
        setAddressOrder(byAddress);
}

// The call to use after a patch change. The address map holds part rows that go stale when parts
// move or appear, and reload() by itself refreshes only the count and the view.
void QZPatchTableController::reloadChannelTable()
{
    if (m_addressOrder && m_byAddressArray) {
        m_byAddressArray->reset();
        m_document.channelsSetup()->addToAddressRows(*m_byAddressArray);
    }
    reload();
}

void QZPatchTableController::reload()
{
    // Called for its side effect: it renews m_numberOfRows, which objectValue tests rows against
    // when the view fetches its cells.
    numberOfRows();
    if (m_reload)
        m_reload();
}

// Columns.

QList<QZPatchTableController::Column> QZPatchTableController::defaultColumns()
{
    QList<Column> columns;
    for (const ColumnTitle &c : kColumnTitles)
        if (c.byDefault)
            columns.append({QLatin1String(c.identifier), c.width});
    return columns;
}

QString QZPatchTableController::titleForColumn(const QString &identifier)
{
    for (const ColumnTitle &c : kColumnTitles)
        if (identifier == QLatin1String(c.identifier))
            return QLatin1String(c.title);
    // An identifier that is not in the table serves as its own title, so a column read from a show
    // file still has a heading.
    return identifier;
}

bool QZPatchTableController::hasColumnWithIdentifier(const QString &identifier) const
{
    for (const Column &c : m_columns)
        if (c.identifier == identifier)
            return true;
    return false;
}

void QZPatchTableController::addColumnWithIdentifierWidth(const QString &identifier, double width)
{
    // A width of zero or less is stored as -1, the mark for a column without a width of its own. A
    // column that is already there keeps its place and width.
    if (!hasColumnWithIdentifier(identifier))
        m_columns.append({identifier, width > 0 ? width : -1});
    if (m_columnsChanged)
        m_columnsChanged();
}

void QZPatchTableController::removeTableColumnWithIdentifier(const QString &identifier)
{
    m_columns.removeIf([&identifier](const Column &c) { return c.identifier == identifier; });
    if (m_columnsChanged)
        m_columnsChanged();
}

void QZPatchTableController::toggleColumnWithIdentifier(const QString &identifier)
{
    if (hasColumnWithIdentifier(identifier))
        removeTableColumnWithIdentifier(identifier);
    else
        addColumnWithIdentifierWidth(identifier, -1);
}

// An index outside the columns is ignored. Unlike adding and removing, this does not call
// m_columnsChanged.
void QZPatchTableController::setColumnWidth(qsizetype index, double width)
{
    if (index >= 0 && index < m_columns.size())
        m_columns[index].width = width;
}

void QZPatchTableController::initializeColumnSetup(const QList<Column> &columns)
{
    m_columns.clear();
    // An empty list asks for the default columns. Each identifier is tested against those already
    // taken, so of two columns with the same identifier the first stays.
    for (const Column &c : columns.isEmpty() ? defaultColumns() : columns)
        if (!hasColumnWithIdentifier(c.identifier))
            m_columns.append(c);
    if (m_columnsChanged)
        m_columnsChanged();
    reload();
}

void QZPatchTableController::addColumnsToXMLObject(CTXMLObject &parent) const
{
    const auto element = parent.addChildWithIdent(QLatin1String(kColumnsElement));
    for (const Column &c : m_columns) {
        const auto tc = element->addChildWithIdent(QStringLiteral("tc"));
        tc->addChildWithIdentData(QStringLiteral("id"), c.identifier);
        tc->addChildWithIdentFloatData(QStringLiteral("w"), float(c.width));
        // The heading is written but not read back: columnsFromXMLObject takes only "id" and "w",
        // and titles come from kColumnTitles.
        tc->addChildWithIdentData(QStringLiteral("hd"), titleForColumn(c.identifier));
    }
}

QList<QZPatchTableController::Column> QZPatchTableController::columnsFromXMLObject(const CTXMLObject &element)
{
    QList<Column> columns;
    for (const auto &tc : element.children()) {
        if (tc->ident() != QLatin1String("tc"))
            continue;
        const QString id = tc->dataOfOneChildWithIdent(QStringLiteral("id"));
        const QString width = tc->dataOfOneChildWithIdent(QStringLiteral("w"));
        // A column without an identifier is dropped. One without a width gets -1, as if it had
        // been added without one.
        if (!id.isEmpty())
            columns.append({id, width.isNull() ? -1 : doubleValue(width)});
    }
    return columns;
}

// Rows and cells.

qint64 QZPatchTableController::numberOfRows()
{
    // The stored count leaves out the printed heading row and the answer includes it: 40 parts
    // give 40 here and 41 as the answer while printing. Range tests against m_numberOfRows
    // therefore need a row with the heading already taken off.
    m_numberOfRows = m_addressOrder ? kAddresses : m_document.channelsSetup()->totalNumberOfChannelsParts();
    return m_numberOfRows + (m_printingTable ? 1 : 0);
}

QString QZPatchTableController::levelText(double percent)
{
    return percentToLevelText(float(percent));
}

QString QZPatchTableController::objectValue(const QString &identifier, qint64 row) const
{
    // While printing, row 0 is the heading and row 1 shows the first data row, so the row is
    // shifted before the range test.
    if (m_printingTable) {
        if (row == 0)
            return identifier == QLatin1String("chan") ? QStringLiteral("Channel") : identifier;
        --row;
    }
    if (row < 0 || row >= m_numberOfRows)
        return QString();
    return m_addressOrder ? byAddressValue(identifier, row) : byChannelValue(identifier, row);
}

// Differs from objectValue only for "use" in channel order. That cell shows a derived label when
// the part has no use of its own, and an edit that began with the label could store it as the
// part's use.
QString QZPatchTableController::editValue(const QString &identifier, qint64 row) const
{
    const qint64 partRow = row - (m_printingTable ? 1 : 0);
    if (identifier == QLatin1String("use") && !m_addressOrder && partRow >= 0 && partRow < m_numberOfRows)
        if (const auto part = m_document.channelsSetup()->partForRow(partRow))
            return part->use();
    return objectValue(identifier, row);
}

QString QZPatchTableController::byChannelValue(const QString &identifier, qint64 row) const
{
    const auto setup = m_document.channelsSetup();
    const auto part = setup->partForRow(row);
    // A channel without parts still has a row: it shows its number and its level, and the cells
    // below that need a part stay empty.
    if (identifier == QLatin1String("chan"))
        return part ? part->channelPartString() : QString::number(setup->channelNumberForRow(row));
    if (identifier == QLatin1String("level"))
        return m_document.levelStringForCurrentSubindexOfChannel(setup->channelNumberForRow(row));
    if (!part)
        return QString();
    if (identifier == QLatin1String("typeName"))
        return part->typeName();
    if (identifier == QLatin1String("patch"))
        return part->patchStringForPatchTableByChannel();
    if (identifier == QLatin1String("group"))
        return part->group();
    if (identifier == QLatin1String("color"))
        return part->note();
    if (identifier == QLatin1String("use")) {
        const QString use = part->use();
        return use.isEmpty() ? useLabelForPart(*part) : use;
    }
    const auto sc = part->subchannelForSubindex(m_document.currentSubindex());
    if (!sc)
        return QString();
    if (identifier == QLatin1String("home"))
        return levelText(sc->home());
    // A negative park level means not parked and shows as an empty cell, while 0 is a real park
    // level and is shown.
    if (identifier == QLatin1String("park"))
        return sc->park() < 0 ? QString() : levelText(sc->park());
    return QString();
}

// Stands in for an empty use. The model mode is preferred to the type name, and the parameter's
// own use is added: "Wash" with the use "Red" gives "Wash-Red". For a dimmer the type name says
// nothing more, so only the parameter's use is shown.
QString QZPatchTableController::useLabelForPart(const QZChannelPart &part) const
{
    const QString label = part.modelMode().isEmpty() ? part.typeName() : part.modelMode();
    const auto sc = part.subchannelOnlyOrForSubindex(m_document.currentSubindex());
    if (!sc)
        return label;
    if (label == QLatin1String(QZChannelPart::kDimmerTypeName))
        return sc->use();
    return sc->use().isEmpty() ? label : QStringLiteral("%1-%2").arg(label, sc->use());
}

QString QZPatchTableController::useForAddress(const QZChannelPart &part, qint64 address)
{
    bool fine = false;
    const auto sc = part.subchannelForAddressIsFine(address, &fine);
    if (!sc)
        return QString();
    // The first name found wins: the parameter's key on a fine address, its own use, then the
    // standard key of its subindex. A fine address with the key "Tilt" reads "Tilt (fine)".
    // Without a name, a fine address shows its subindex number and a coarse one stays empty.
    if (fine && !sc->key().isEmpty())
        return QStringLiteral("%1 (fine)").arg(sc->key());
    if (!sc->use().isEmpty())
        return sc->use();
    const QString key = QZSubindexList::keyForStandardSubindex(sc->subindex());
    if (key.isEmpty())
        return fine ? QStringLiteral("%1 (fine)").arg(sc->subindex()) : QString();
    return fine ? QStringLiteral("%1 (fine)").arg(key) : key;
}

// Turns a row of the address table into a row by channel. A value at or past the number of part
// rows names no part and becomes -1, so callers need only test for a negative row before
// partForRow.
qint64 QZPatchTableController::partRowForAddressRow(qint64 row) const
{
    if (!m_byAddressArray)
        return -1;
    const qint64 partRow = m_byAddressArray->rowAtIndex(row);
    return partRow < m_document.channelsSetup()->totalNumberOfChannelsParts() ? partRow : -1;
}

QString QZPatchTableController::channelValueForByAddressRow(qint64 row) const
{
    const qint64 partRow = partRowForAddressRow(row);
    const auto part = partRow < 0 ? nullptr : m_document.channelsSetup()->partForRow(partRow);
    if (!part)
        return QStringLiteral("");
    const auto sc = part->subchannelForAddress(row + 1);
    // A parameter with a subindex above 0 is written after a dot: part "5" with subindex 2 gives
    // "5.2". patchChannelAtAddress relies on the dot to tell one parameter from a whole channel.
    if (sc && sc->subindex() > 0)
        return QStringLiteral("%1.%2").arg(part->channelPartString()).arg(sc->subindex());
    return part->channelPartString();
}

QString QZPatchTableController::byAddressValue(const QString &identifier, qint64 row) const
{
    const qint64 address = row + 1;
    const auto setup = m_document.channelsSetup();
    const qint64 partRow = partRowForAddressRow(row);
    const auto part = partRow < 0 ? nullptr : setup->partForRow(partRow);
    const auto sc = part ? part->subchannelForAddress(address) : nullptr;
    // Answered before the test for a part, so that an address with nothing patched still shows its
    // own number.
    if (identifier == QLatin1String("patch"))
        return sc ? sc->patchTableStringForAddress(address) : QZStringUtilities::encodeUniverseNotation(address);
    if (!part)
        return QString();
    if (identifier == QLatin1String("chan"))
        return channelValueForByAddressRow(row);
    if (identifier == QLatin1String("typeName"))
        return part->typeName();
    if (identifier == QLatin1String("group"))
        return part->group();
    if (identifier == QLatin1String("color"))
        return part->note();
    if (identifier == QLatin1String("use"))
        return useForAddress(*part, address);
    if (!sc)
        return QString();
    // The level is that of the parameter at this address, whereas the table by channel shows the
    // document's current subindex.
    if (identifier == QLatin1String("level"))
        return m_document.levelStringForPatchTableSubindexRef(
            QZSubindexRef(sc->subindex(), setup->channelNumberForRow(partRow)));
    if (identifier == QLatin1String("home"))
        return levelText(sc->home());
    if (identifier == QLatin1String("park"))
        return sc->park() < 0 ? QString() : levelText(sc->park());
    return QString();
}

// Takes the row as the view counts it, heading included. In address order the channel cell is
// where a channel gets patched, while in channel order it only names the row.
bool QZPatchTableController::shouldEdit(const QString &identifier, qint64 row) const
{
    if (m_printingTable && row == 0)
        return false;
    if (identifier == QLatin1String("typeName"))
        return false;
    if (identifier == QLatin1String("chan"))
        return m_addressOrder;
    if (identifier == QLatin1String("use"))
        return !m_addressOrder;
    return true;
}

// Editing.

QZPatchTableController::EditResult QZPatchTableController::setObjectValue(const QString &value,
                                                                          const QString &identifier, qint64 row)
{
    // A cell left as it showed (Return walking down a column) changes nothing:
    // no level marked, no undo step.
    if (shouldEdit(identifier, row) && value == editValue(identifier, row))
        return {};
    if (m_printingTable)
        --row;
    // shouldEdit counts the heading row, so the shift made above is added back for this call.
    if (row < 0 || !shouldEdit(identifier, row + (m_printingTable ? 1 : 0)))
        return refused(QString());
    // The document says why a locked patch refuses.
    if (!m_document.patchOperationOK())
        return refused(QString());
    // The patch may have changed since the last reload, so the count is renewed before the row is
    // tested against it.
    numberOfRows();
    if (row >= m_numberOfRows)
        return refused(QString());
    // One undo step, named by the row's channel and the column.
    const auto setup = m_document.channelsSetup();
    const qint64 partRow = m_addressOrder ? partRowForAddressRow(row) : row;
    // An address with nothing patched has no channel, so its step is named by the address: row 0
    // gives "Address 1 Channel", while a patched row might give "Channel 12 Patch".
    const qint64 channel = partRow >= 0 ? setup->channelNumberForRow(partRow) : 0;
    const QString what = titleForColumn(identifier);
    const QString name = channel > 0 ? QStringLiteral("Channel %1 %2").arg(channel).arg(what)
                                     : QStringLiteral("Address %1 %2").arg(row + 1).arg(what);
    CTUndoManager &undo = m_document.undoManager();
    undo.beginUndoGrouping();
    // Level 1 means that this is the outermost group. Inside a wider group the name already given
    // to that one is kept.
    if (undo.groupingLevel() == 1)
        undo.setActionName(name);
    // The result is held until the group is closed. Returning from here directly would leave the
    // group open, for refusals as well as for edits.
    const EditResult result =
        m_addressOrder ? setByAddressValue(value, identifier, row) : setByChannelValue(value, identifier, row);
    undo.endUndoGrouping();
    return result;
}

QZPatchTableController::EditResult QZPatchTableController::setByChannelValue(const QString &value,
                                                                             const QString &identifier, qint64 row)
{
    const auto setup = m_document.channelsSetup();
    const qint64 channel = setup->channelNumberForRow(row);
    const auto part = setup->partForRow(row);
    QString message;
    // Levels belong to the channel number and need no part, so this comes before the test for one.
    if (identifier == QLatin1String("level")) {
        if (!levelInRange(value, message))
            return refused(message);
        m_document.updateDisplayForUndo();
        m_document.levelChangedInPatchTableFor(value, QZSubindexRef(m_document.currentSubindex(), channel));
        reload();
        return {};
    }
    // Passed on even when the part is null, because patching a channel without parts creates its
    // first one.
    if (identifier == QLatin1String("patch"))
        return patchPartByChannel(part, row, value);
    if (!part)
        return refused(QString());
    if (identifier == QLatin1String("group")) {
        setChannelPartGroup(part, value);
        return {};
    }
    if (identifier == QLatin1String("color")) {
        setChannelPartNote(part, value);
        return {};
    }
    if (identifier == QLatin1String("use")) {
        setChannelPartUse(part, value);
        return {};
    }
    const auto sc = part->subchannelOnlyOrForSubindex(m_document.currentSubindex());
    if (!sc)
        return refused(QString());
    const bool park = identifier == QLatin1String("park");
    // Emptying the park cell is allowed and stores -1, which means not parked. Home has no such
    // state, so its text must be a level.
    if (!(park && value.trimmed().isEmpty()) && !levelInRange(value, message))
        return refused(message);
    m_document.updateDisplayForUndo();
    if (identifier == QLatin1String("home")) {
        setSubchannelHome(sc, percentFromTypedLevel(value));
    } else if (park) {
        setSubchannelPark(sc, value.trimmed().isEmpty() ? -1.0 : percentFromTypedLevel(value));
        m_document.updateForChangeToPatchTable();
    }
    reload();
    return {};
}

// Takes a list of addresses: with "1,101,201" the part itself goes to 1, and two copies of it join
// the same channel at 101 and 201. A channel that has no part yet first gets a dimmer part.
QZPatchTableController::EditResult QZPatchTableController::patchPartByChannel(
    const std::shared_ptr<QZChannelPart> &part, qint64 row, const QString &value)
{
    const auto setup = m_document.channelsSetup();
    // The list separator cannot be the universe separator.
    const QString separator = universeSeparator() == QLatin1String(",") ? QStringLiteral(";") : QStringLiteral(",");
    const QStringList pieces = value.split(separator);
    // The highest offset is used, so a part on four addresses gives 3. No part, or a part with a
    // single parameter, counts as 0.
    const qint64 footprint = part && part->subchannels().size() > 1 ? part->maxOffset() : 0;
    QString message;
    // All pieces are checked before the first one is applied, so a wrong third address leaves the
    // patch untouched.
    for (const QString &piece : pieces)
        if (!addressInRange(piece, footprint, message))
            return refused(message);

    m_document.updateDisplayForUndo();
    // Has to run before the change, since it copies the patch as it stands. The copy serves both
    // the undo step and the comparison at the end.
    const auto before = registerPatchUndo();
    {
        // The block limits the lock to the change itself: it is released before finishPatchEdit()
        // updates the document and the rows.
        std::lock_guard<QZChannelsSetup> guard(*setup);
        if (part) {
            part->setPatchStringForPatchTableByChannel(pieces.first());
            for (qsizetype i = 1; i < pieces.size(); ++i) {
                const auto copy = part->copy();
                part->owner()->addChannelPart(copy);
                copy->setPatchStringForPatchTableByChannel(removeTabsAndSpaces(pieces.at(i)));
            }
        } else if (const auto channel = setup->channelTemplateForNumber(setup->channelNumberForRow(row))) {
            channel->subchannelForSubindexPartCreateKey(QZIntensitySubindex, 0, true, QString());
            // The channel held this row while it had no parts, so the same row now finds the part
            // just made.
            if (const auto created = setup->partForRow(row)) {
                created->setTypeName(QLatin1String(QZChannelPart::kDimmerTypeName));
                created->setPatchStringForPatchTableByChannel(removeTabsAndSpaces(pieces.first()));
            }
        }
    }
    finishPatchEdit();
    return patchEditResult(*before, setup->channelNumberForRow(row));
}

QZPatchTableController::EditResult QZPatchTableController::setByAddressValue(const QString &value,
                                                                             const QString &identifier, qint64 row)
{
    const qint64 address = row + 1;
    // Comes before the search for a part, because typing a channel into the row of a free address
    // is how it gets patched there.
    if (identifier == QLatin1String("chan"))
        return patchChannelAtAddress(value, address);

    const auto setup = m_document.channelsSetup();
    const qint64 partRow = partRowForAddressRow(row);
    const auto part = partRow < 0 ? nullptr : setup->partForRow(partRow);
    if (!part)
        return refused(QStringLiteral("Nothing is patched at %1.").arg(QZStringUtilities::encodeUniverseNotation(address)));
    if (identifier == QLatin1String("group") || identifier == QLatin1String("color")) {
        m_document.updateDisplayForUndo();
        if (identifier == QLatin1String("group"))
            setChannelPartGroup(part, value);
        else
            setChannelPartNote(part, value);
        return {};
    }
    const auto sc = part->subchannelForAddress(address);
    if (!sc)
        return refused(QString());
    QString message;
    if (identifier == QLatin1String("level")) {
        if (!levelInRange(value, message))
            return refused(message);
        m_document.updateDisplayForUndo();
        m_document.levelChangedInPatchTableFor(value,
                                               QZSubindexRef(sc->subindex(), setup->channelNumberForRow(partRow)));
        reload();
        return {};
    }
    if (identifier == QLatin1String("use")) {
        m_document.updateDisplayForUndo();
        setSubchannelUse(sc, value);
        return {};
    }
    if (identifier == QLatin1String("patch")) {
        // Only the level after "@" changes here: the address names the row.
        if (dmxAddressFromAddressLevelString(removeTabsAndSpaces(value)) != sc->address())
            return refused(QStringLiteral("%1 is not the address of this row: patch the channel in its own row.")
                               .arg(value.trimmed()));
        m_document.updateDisplayForUndo();
        // The copy handed back is not used here: the address stays the same, so no
        // before-and-after report follows.
        registerPatchUndo();
        {
            std::lock_guard<QZChannelsSetup> guard(*setup);
            setup->patchAddressStringExclusivelyToSubchannel(value, sc.get());
        }
        finishPatchEdit();
        return {};
    }
    const bool park = identifier == QLatin1String("park");
    if (!(park && value.trimmed().isEmpty()) && !levelInRange(value, message))
        return refused(message);
    m_document.updateDisplayForUndo();
    if (park) {
        setSubchannelPark(sc, value.trimmed().isEmpty() ? -1.0 : percentFromTypedLevel(value));
        m_document.updateForChangeToPatchTable();
    } else {
        setSubchannelHome(sc, percentFromTypedLevel(value));
    }
    reload();
    return {};
}

// Typing a channel number patches that channel's single part with its base at this address; an
// empty text or 0 unpatches the channel found there. Channels with several parts are refused,
// since the number does not tell which part is meant.
QZPatchTableController::EditResult QZPatchTableController::patchChannelAtAddress(const QString &value, qint64 address)
{
    const auto setup = m_document.channelsSetup();
    const qint64 number = integerValue(value);
    if (number == 0) {
        // Emptying the cell unpatches the channel there, not one parameter.
        const QString current = channelValueForByAddressRow(address - 1);
        // "5.2" names one parameter of a part and is refused, while "5" stands for the channel and
        // may be cleared.
        if (current.isEmpty() || current.contains(QLatin1Char('.')))
            return refused(QString());
        const auto channel = setup->channelTemplateForNumber(integerValue(current));
        if (!channel || channel->numberOfParts() != 1)
            return refused(QString());
        m_document.updateDisplayForUndo();
        registerPatchUndo();
        {
            std::lock_guard<QZChannelsSetup> guard(*setup);
            channel->parts().first()->clearAddresses();
        }
        finishPatchEdit();
        return {};
    }
    const auto channel = setup->channelTemplateForNumber(number);
    // A number past the last channel is caught by the missing template, and a negative one by the
    // first test.
    if (number < 1 || !channel)
        return refused(QStringLiteral("There is no channel %1: the show has channels 1 to %2.")
                           .arg(value.trimmed())
                           .arg(setup->numberOfChannels()));
    if (channel->numberOfParts() != 1)
        return refused(QStringLiteral("Channel %1 has %2 parts: patch it in the table by channel.")
                           .arg(number)
                           .arg(channel->numberOfParts()));
    const auto part = channel->parts().first();
    // The last address used is the base plus the highest offset. A part with offset 0 fits even at
    // the last address.
    if (address + part->maxOffset() > kAddresses)
        return refused(QStringLiteral("Channel %1 needs %2 addresses: it does not fit at %3.")
                           .arg(number)
                           .arg(part->maxOffset() + 1)
                           .arg(QZStringUtilities::encodeUniverseNotation(address)));
    m_document.updateDisplayForUndo();
    const auto before = registerPatchUndo();
    {
        std::lock_guard<QZChannelsSetup> guard(*setup);
        // Taking the addresses exclusively can cost other channels theirs, which is why the
        // earlier copy is compared below.
        part->patchBaseAddressExclusively(address);
    }
    finishPatchEdit();
    return patchEditResult(*before, number);
}

// Must be called before the patch changes. The undo step and the caller share the one copy, so the
// caller may compare with it but must not alter it, or undo would bring back the altered patch.
std::shared_ptr<QZChannelsSetup> QZPatchTableController::registerPatchUndo()
{
    auto old = m_document.channelsSetup()->copy();
    m_document.undoManager().registerUndoWithTarget(this, [this, old] { restorePatch(old); });
    return old;
}

// Builds the note for an edit that has been made, so the result is a success even when the patch
// has a fault. When both texts exist, the lost addresses come first and the fault follows on a new
// line.
QZPatchTableController::EditResult QZPatchTableController::patchEditResult(const QZChannelsSetup &before,
                                                                           qint64 edited) const
{
    const auto setup = m_document.channelsSetup();
    const QString fault = setup->checkPatch();
    const QString lost = channelsThatLostAddressesText(before, *setup, {edited});
    if (lost.isEmpty())
        return {true, fault};
    return {true, fault.isEmpty() ? lost : lost + QLatin1Char('\n') + fault};
}

void QZPatchTableController::restorePatch(const std::shared_ptr<QZChannelsSetup> &setup)
{
    // Saves the patch about to be replaced. Run from an undo, this registers the redo, and run
    // from a redo it registers the undo again.
    registerPatchUndo();
    // The whole setup object is exchanged, so a pointer fetched from the document earlier no
    // longer refers to the live patch. Methods here fetch it anew for that reason.
    m_document.setChannelsSetup(setup);
    finishPatchEdit();
    // What the last edit said (a channel that lost its addresses) no longer
    // holds: only the faults of the patch as it is now do.
    if (m_patchNote)
        m_patchNote(setup->checkPatch());
}

// The common end of patch edits and their undo: the document is brought up to date first, then the
// address map and the rows are rebuilt from it.
void QZPatchTableController::finishPatchEdit()
{
    m_document.updateForChangeToPatchTable();
    reloadChannelTable();
}

// Undoable setters.

// The undo sets the old value back the same way, so its redo is undoable too.
template <class Object, class Get, class Set, class Value>
void QZPatchTableController::setUndoably(const std::shared_ptr<Object> &object, Get get, Set set, const Value &value)
{
    // The old value is read while the step is registered, so this has to stay ahead of the set
    // below. Converting it to Value keeps the repeated call in the same template instance. The
    // captured shared pointer keeps the object alive for as long as the history holds the step.
    m_document.undoManager().registerUndoWithTarget(
        this, [this, object, get, set, old = Value(std::invoke(get, *object))] { setUndoably(object, get, set, old); });
    std::invoke(set, *object, value);
    reload();
}

void QZPatchTableController::setChannelPartGroup(const std::shared_ptr<QZChannelPart> &part, const QString &group)
{
    setUndoably(part, &QZChannelPart::group, &QZChannelPart::setGroup, group);
}

// The note is what the "color" column shows and edits.
void QZPatchTableController::setChannelPartNote(const std::shared_ptr<QZChannelPart> &part, const QString &note)
{
    setUndoably(part, &QZChannelPart::note, &QZChannelPart::setNote, note);
}

void QZPatchTableController::setChannelPartUse(const std::shared_ptr<QZChannelPart> &part, const QString &use)
{
    setUndoably(part, &QZChannelPart::use, &QZChannelPart::setUse, use);
}

void QZPatchTableController::setSubchannelUse(const std::shared_ptr<QZSubchannel> &subchannel, const QString &use)
{
    // The function takes the text first and the subchannel second, so a lambda puts the arguments
    // in the order setUndoably uses.
    setUndoably(subchannel, &QZSubchannel::use,
                [](QZSubchannel &s, const QString &text) { QZSubchannel::setUseForSubchannel(text, s); }, use);
}

void QZPatchTableController::setSubchannelHome(const std::shared_ptr<QZSubchannel> &subchannel, double home)
{
    setUndoably(subchannel, &QZSubchannel::home, &QZSubchannel::setHome, home);
}

void QZPatchTableController::setSubchannelPark(const std::shared_ptr<QZSubchannel> &subchannel, double park)
{
    setUndoably(subchannel, &QZSubchannel::park,
                [this](QZSubchannel &s, double level) {
                    // The output pass reads park levels.
                    const auto setup = m_document.channelsSetup();
                    // Undo and redo run this same setter, so they take the lock too. The setup is
                    // fetched on each run because a patch undo may have replaced it in the
                    // meantime.
                    std::lock_guard<QZChannelsSetup> guard(*setup);
                    s.setPark(level);
                },
                park);
}

// Setup and Return.

bool QZPatchTableController::setupSelectedRow(qint64 row)
{
    const auto setup = m_document.channelsSetup();
    qint64 partRow = row;
    if (m_addressOrder)
        partRow = partRowForAddressRow(row);
    const auto part = partRow < 0 ? nullptr : setup->partForRow(partRow);
    if (!part)
        return false;
    const qint64 channel = setup->channelNumberForRow(partRow);
    // The highlight is set before the callback, so whatever m_setupChannel opens already finds the
    // channel highlighted.
    setup->setHighlightForChannelAtNumber(true, channel);
    if (m_setupChannel)
        m_setupChannel(channel);
    return true;
}

QList<qint64> QZPatchTableController::highlightedRows()
{
    QList<qint64> rows;
    const auto setup = m_document.channelsSetup();
    const qint64 count = numberOfRows();
    for (qint64 row = 0; row < count; ++row) {
        const qint64 partRow = m_addressOrder ? partRowForAddressRow(row) : row;
        // The highlight belongs to the channel, so each of its rows is listed: in address order a
        // part on four addresses gives four rows. Rows without a part are passed over.
        if (partRow >= 0 && setup->partForRow(partRow)
            && setup->highlightForChannelAtNumber(setup->channelNumberForRow(partRow)))
            rows.append(row);
    }
    return rows;
}

qint64 QZPatchTableController::rowToEditAfterReturnFrom(qint64 row)
{
    if (row < 0)
        return -1;
    const qint64 next = row + 1;
    // -1 ends the walk down the column: with 10 rows, row 8 leads to 9 and row 9 to -1.
    return next < numberOfRows() ? next : -1;
}

// Page.

QString QZPatchTableController::HTMLStringForNetAddress(const QString &address)
{
    // A page-only controller follows the layout the open table keeps.
    if (m_use == Use::PageOnly)
        m_columns = storedColumns();
    QString page = sharingPageHead(m_document) + QStringLiteral("<table border=1>\n<tr>");
    for (const Column &column : m_columns)
        page += QStringLiteral("<td>") + htmlText(titleForColumn(column.identifier)) + QStringLiteral("</td>");
    page += QStringLiteral("</tr>\n");
    // Has to run before the cells are read, because objectValue answers nothing for rows past the
    // count stored here.
    const qint64 rows = numberOfRows();
    for (qint64 row = 0; row < rows; ++row) {
        page += QStringLiteral("<tr>");
        for (const Column &column : m_columns) {
            const QString value = objectValue(column.identifier, row);
            page += value.isEmpty() ? QStringLiteral("<td> </td>")
                                    : QStringLiteral("<td>") + htmlText(value) + QStringLiteral("</td>");
        }
        page += QStringLiteral("</tr>\n");
    }
    page += QStringLiteral("</table>\n") + sharingPageLinks(address);
    return page + QStringLiteral("</body></html>");
}

void QZPatchTableController::writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &path)
{
    const QString address = m_address ? m_address() : QString();
    // The page is built only if the callee asks for it. The lambda refers to locals of this
    // method, so it is valid only during this call.
    answerTablePageRequest(handle, path, [&] { return HTMLStringForNetAddress(address); });
}

} // namespace tessaline
