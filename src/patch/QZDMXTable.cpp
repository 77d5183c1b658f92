/*
 * Keeps an ordered list of entries, each with a level, a value and an optional label, and finds
 * the entry nearest a given level. A table is built from an archive, XML or delimited text, and
 * written out as any of these or as HTML. Table view edits enter through
 * setObjectValueForColumnRowLevelMode(), which remembers the view and passes the text to a setter
 * chosen by column. The undoable changes register their reverse and then reload the remembered
 * view. Tables must be held by shared_ptr for undo to work, because the actions keep only a weak
 * reference.
 */
#include "patch/QZDMXTable.h"

#include "foundation/CTDelimitedDataParser.h"
#include "foundation/CTTextConversions.h"
#include "foundation/CTXMLObject.h"
#include "patch/MoveListItem.h"
#include "patch/QZDMXTableView.h"
#include "patch/QZDelimitedField.h"
#include "platform/CTNumberText.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "platform/KeyedArchive.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tessaline {



namespace {

// One switch for all tables in the process. Turning it on sorts nothing by itself; the next level
// edit of a table sorts it.
std::atomic<bool> g_shouldKeepSorted{false};
constexpr char kExportHeadersKey[] = "exportReportHeaders";
const QStringList kExportHeaderFields = {QStringLiteral("Level"), QStringLiteral("Value"), QStringLiteral("Label")};

// The first line the export writes when report headers are on.
bool isExportHeaderRow(const QStringList &row)
{
    if (row.size() != kExportHeaderFields.size())
        return false;
    for (qsizetype i = 0; i < row.size(); ++i)
        if (row.at(i).trimmed().compare(kExportHeaderFields.at(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

} // namespace

QZDMXTable::QZDMXTable() = default;
QZDMXTable::~QZDMXTable() = default;

// Reads keys "0", "1" and so on up to the first one missing. An entry that fails to decode is
// skipped and those after it move up, so indexes stay without gaps.
QZDMXTable::QZDMXTable(const KeyedUnarchiver &coder)
{
    const auto entries = coder.nestedArchiveForKey(QStringLiteral("entries"));
    if (!entries)
        return;
    for (qint64 i = 0; entries->containsValueForKey(QString::number(i)); ++i)
        if (auto entry = entries->decodeObjectOfClassForKey<QZDMXTableEntry>(QString::number(i)))
            m_entries.append(entry);
}

void QZDMXTable::encodeWithCoder(KeyedArchiver &coder) const
{
    KeyedArchiver entries;
    for (qint64 i = 0; i < m_entries.size(); ++i)
        entries.encodeObjectForKey(*m_entries.at(i), QString::number(i));
    coder.encodeArchiveForKey(entries, QStringLiteral("entries"));
}

std::shared_ptr<QZDMXTable> QZDMXTable::DMXTableWithOwner(QZSubchannel *owner)
{
    auto table = std::make_shared<QZDMXTable>();
    table->setOwner(owner);
    return table;
}

std::shared_ptr<QZDMXTable> QZDMXTable::DMXTableWithXMLObject(const CTXMLObject &xml, QZSubchannel *owner)
{
    auto table = DMXTableWithOwner(owner);
    if (!xml.compareIdent(QString::fromLatin1(kElement)))
        return table;
    for (const auto &child : xml.allChildrenWithIdent(QStringLiteral("dmxentry")))
        table->m_entries.append(QZDMXTableEntry::DMXTableEntryWithXMLObject(*child));
    return table;
}

std::shared_ptr<QZDMXTable> QZDMXTable::DMXTableWithDataArray(const QList<QStringList> &rows, QZSubchannel *owner)
{
    auto table = DMXTableWithOwner(owner);
    for (const QStringList &row : rows) {
        // Level and value are required. A row of four or more fields keeps both but gets no label.
        if (row.size() < 2)
            continue;
        auto entry = QZDMXTableEntry::DMXTableEntry();
        entry->setLevel(floatValue(row.at(0)));
        entry->setValue(row.at(1));
        // The export ends every row with the label's field, empty when the
        // entry has none: that reads back as no label.
        if (row.size() == 3 && !row.at(2).isEmpty())
            entry->setLabel(row.at(2));
        table->m_entries.append(entry);
    }
    return table;
}

// The file ending, matched case-sensitively, picks the format. Null means an unknown ending, an
// unreadable file or, for delimited text, fewer than two rows.
std::shared_ptr<QZDMXTable> QZDMXTable::DMXTableFromFilename(const QString &path, QZSubchannel *owner)
{
    if (path.endsWith(QLatin1String("dmxvalues"))) {
        const auto root = CTXMLObject::rootFromFilename(path);
        return root ? DMXTableWithXMLObject(*root, owner) : nullptr;
    }
    QChar delimiter;
    if (path.endsWith(QLatin1String("txt")))
        delimiter = QLatin1Char('\t');
    else if (path.endsWith(QLatin1String("csv")))
        delimiter = QLatin1Char(',');
    else
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const auto rows = CTDelimitedDataParser::parseStringDelimiter(QString::fromUtf8(file.readAll()), delimiter);
    if (!rows || rows->size() < 2)
        return nullptr;
    // Our own export may begin with a header line; files without one (older
    // exports, other programs) start with their first entry.
    if (isExportHeaderRow(rows->first()))
        return DMXTableWithDataArray(rows->mid(1), owner);
    return DMXTableWithDataArray(*rows, owner);
}

// Asks each entry for a copy instead of sharing the pointers, so the two lists can be edited
// apart. The owner and the last view are not passed on.
std::shared_ptr<QZDMXTable> QZDMXTable::copy() const
{
    auto table = std::make_shared<QZDMXTable>();
    for (const auto &entry : m_entries)
        table->m_entries.append(entry->copy());
    return table;
}

bool QZDMXTable::shouldKeepSorted()
{
    return g_shouldKeepSorted.load();
}

void QZDMXTable::setShouldKeepSorted(bool on)
{
    g_shouldKeepSorted.store(on);
}

// Stable, so entries that compare equal keep their order. No undo is registered here, and the view
// isn't reloaded.
void QZDMXTable::sortEntries()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const auto &a, const auto &b) { return a->compare(*b) < 0; });
}

std::shared_ptr<QZDMXTableEntry> QZDMXTable::dmxTableEntryAtIndex(qint64 index) const
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    return m_entries.at(index);
}

void QZDMXTable::moveEntryAtIndexToIndex(qint64 from, qint64 to)
{
    moveListItem(m_entries, from, to);
}

std::shared_ptr<CTXMLObject> QZDMXTable::xmlObjectIncludingAutoLabels(bool) const
{
    auto xml = CTXMLObject::objectWithIdent(QString::fromLatin1(kElement));
    for (const auto &entry : m_entries)
        xml->adoptChild(entry->xmlObject());
    return xml;
}

std::shared_ptr<QZDMXTableEntry> QZDMXTable::entryForValue(const QString &value) const
{
    if (value.isNull())
        return nullptr;
    for (const auto &entry : m_entries)
        if (entry->value() == value)
            return entry;
    return nullptr;
}

std::shared_ptr<QZDMXTableEntry> QZDMXTable::entryForLabel(const QString &label) const
{
    if (label.isNull())
        return nullptr;
    // Qt treats null and empty text as equal, so without the null test a search for empty text
    // would return an entry that has no label.
    for (const auto &entry : m_entries)
        if (!entry->label().isNull() && entry->label() == label)
            return entry;
    return nullptr;
}

qint64 QZDMXTable::nearestIndex(float level, bool roundFirst) const
{
    // Rounding affects only the exact match; the distances below use the level as given. For 49.6
    // with entries at 49.5 and 50, rounding picks 50, while without it 49.5 is nearer.
    const double exact = roundFirst ? static_cast<double>(roundHalfAway(level)) : static_cast<double>(level);
    for (qint64 i = 0; i < m_entries.size(); ++i)
        if (static_cast<double>(m_entries.at(i)->level()) == exact)
            return i;
    // Strictly nearer only: the first of equally near entries wins, and an
    // entry 100 or more away never does.
    double best = 100.0;
    qint64 bestIndex = -1;
    for (qint64 i = 0; i < m_entries.size(); ++i) {
        const double d = std::fabs(static_cast<double>(level) - static_cast<double>(m_entries.at(i)->level()));
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    return bestIndex;
}

// Gives null text when no entry is within 100 of the level. Unlike the lookups for defined values,
// it neither rounds nor falls back to the first entry.
QString QZDMXTable::valueForLevel(float level) const
{
    const qint64 i = nearestIndex(level, false);
    return i < 0 ? QString() : m_entries.at(i)->value();
}

// Falls back to 0 when nothing is near. In an empty table 0 is not a valid index, so callers must
// fetch through dmxTableEntryAtIndex(), which answers null.
qint64 QZDMXTable::indexForDefinedValueAtLevel(float level) const
{
    if (m_entries.isEmpty())
        return 0;
    const qint64 i = nearestIndex(level, true);
    return i < 0 ? 0 : i;
}

QString QZDMXTable::valueForDefinedValueAtLevel(float level) const
{
    const auto entry = dmxTableEntryAtIndex(indexForDefinedValueAtLevel(level));
    return entry ? entry->value() : QString();
}

QString QZDMXTable::titleForDefinedValueAtLevel(float level) const
{
    const auto entry = dmxTableEntryAtIndex(indexForDefinedValueAtLevel(level));
    return entry ? entry->titleForMenu() : QString();
}

float QZDMXTable::levelForDefinedValueAtIndex(qint64 index) const
{
    const auto entry = dmxTableEntryAtIndex(index);
    return entry ? entry->level() : 0.0f;
}

// Text that isn't found gives -1, since 0 is a real level.
float QZDMXTable::levelForDefinedValueFindTitle(const QString &text, bool findTitle) const
{
    const auto entry = entryForDefinedValueFindTitle(text, findTitle);
    return entry ? entry->level() : -1.0f;
}

std::shared_ptr<QZDMXTableEntry> QZDMXTable::entryForDefinedValueFindTitle(const QString &text, bool findTitle) const
{
    if (text.isNull())
        return nullptr;
    // Full titles are tried first, so one with a blank in it can match. Then the part after the
    // first blank is tried, which takes off the number added by menuTitlesOfDefinedValues(): "3
    // Open" finds "Open".
    if (findTitle) {
        for (const auto &entry : m_entries)
            if (entry->titleForMenu() == text)
                return entry;
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        if (blank >= 0) {
            const QString rest = text.mid(blank + 1);
            for (const auto &entry : m_entries)
                if (entry->titleForMenu() == rest)
                    return entry;
        }
    }
    if (auto entry = entryForValue(text))
        return entry;
    return entryForLabel(text);
}

QStringList QZDMXTable::arrayOfDefinedValues() const
{
    QStringList titles;
    for (const auto &entry : m_entries)
        titles.append(entry->titleForMenu());
    return titles;
}

QStringList QZDMXTable::menuTitlesOfDefinedValues() const
{
    QStringList titles;
    for (qint64 i = 0; i < m_entries.size(); ++i)
        titles.append(QString::number(i + 1) + QLatin1Char(' ') + m_entries.at(i)->titleForMenu());
    return titles;
}

QString QZDMXTable::stringWithDelimiter(const QString &delimiter) const
{
    QString text;
    if (CTUserDefaults::standardUserDefaults().boolForKey(QLatin1String(kExportHeadersKey)))
        text += kExportHeaderFields.join(delimiter) + QLatin1Char('\n');
    for (const auto &entry : m_entries) {
        // Entries without a value are left out, so a file read back may have fewer entries than
        // the table.
        if (entry->value().isNull())
            continue;
        appendDelimitedField(text, QZDMXTableEntry::levelText(entry->level()), delimiter, false);
        appendDelimitedField(text, entry->value(), delimiter, true);
        text += delimiter;
        if (!entry->label().isNull())
            appendDelimitedField(text, entry->label(), delimiter, false);
        text += QLatin1Char('\n');
    }
    return text;
}

QString QZDMXTable::htmlStringWithTitle(const QString &title) const
{
    // Every text is escaped: a label or title may hold "<" or "&".
    const QString safeTitle = xmlEscapedString(title);
    QString html = QStringLiteral("<html>\n<head>\n<title>") + safeTitle
        + QStringLiteral("</title>\n</head>\n<body>\n<h3>") + safeTitle
        + QStringLiteral("</h3>\n<table>\n<tr><td>Level</td><td>Value</td></tr>\n");
    for (const auto &entry : m_entries) {
        if (entry->value().isNull())
            continue;
        html += QStringLiteral("<tr><td>") + QZDMXTableEntry::levelText(entry->level()) + QStringLiteral("</td><td>")
            + xmlEscapedString(entry->value()) + QLatin1Char(' ');
        if (!entry->label().isNull())
            html += xmlEscapedString(entry->label());
        html += QStringLiteral("</td></tr>\n");
    }
    html += QStringLiteral("</table>\n</body>\n</html>");
    return html;
}

// Compares pointers, not contents, so an equal-looking copy isn't found and gives -1.
qint64 QZDMXTable::indexOfEntry(const std::shared_ptr<QZDMXTableEntry> &entry) const
{
    return m_entries.indexOf(entry);
}

// The function gets the same manager, so the reversing call registers its own reverse in turn. The
// action holds the table weakly: it doesn't keep the table alive and does nothing once it is gone.
// Without a manager the change still happens but can't be undone.
template <typename Fn>
void QZDMXTable::registerUndo(CTUndoManager *undo, Fn fn)
{
    if (!undo)
        return;
    std::weak_ptr<QZDMXTable> weak = weak_from_this();
    undo->registerUndoWithTarget(this, [weak, undo, fn] {
        if (auto table = weak.lock())
            fn(*table, undo);
    });
}

std::shared_ptr<QZDMXTableEntry> QZDMXTable::addNewDMXTableEntryWithUndo(CTUndoManager *undo)
{
    auto entry = QZDMXTableEntry::DMXTableEntry();
    addDMXTableEntryWithUndo(entry, undo);
    return entry;
}

void QZDMXTable::addDMXTableEntryWithUndo(const std::shared_ptr<QZDMXTableEntry> &entry, CTUndoManager *undo)
{
    addDMXTableEntryAtIndexWithUndo(entry, m_entries.size(), undo);
}

// An index past the end is pulled back to it: 5 in a table of three inserts at 3. This can matter
// for an undone deletion, whose index was taken earlier.
void QZDMXTable::addDMXTableEntryAtIndexWithUndo(const std::shared_ptr<QZDMXTableEntry> &entry, qint64 index,
                                                 CTUndoManager *undo)
{
    if (!entry)
        return;
    m_entries.insert(std::clamp<qint64>(index, 0, m_entries.size()), entry);
    registerUndo(undo, [entry](QZDMXTable &t, CTUndoManager *u) { t.deleteDMXTableEntryWithUndo(entry, u); });
    reloadDMXTableViewSelectingIndex(m_entries.size() - 1);
}

void QZDMXTable::deleteDMXTableEntryWithUndo(const std::shared_ptr<QZDMXTableEntry> &entry, CTUndoManager *undo)
{
    const qint64 index = indexOfEntry(entry);
    if (index < 0)
        return;
    // The lambda copies the pointer before the removal, since the list may hold the last other
    // reference. Undo then puts back the same object, which older undo actions still refer to.
    registerUndo(undo, [entry, index](QZDMXTable &t, CTUndoManager *u) {
        t.addDMXTableEntryAtIndexWithUndo(entry, index, u);
    });
    m_entries.removeAt(index);
    reloadDMXTableViewSelectingIndex(index);
}

void QZDMXTable::setValueForDMXTableEntryWithUndo(const QString &value, const std::shared_ptr<QZDMXTableEntry> &entry,
                                                  CTUndoManager *undo)
{
    setTextOfEntryWithUndo(&QZDMXTableEntry::value, &QZDMXTableEntry::setValue, value, entry, undo);
}

void QZDMXTable::setLabelForDMXTableEntryWithUndo(const QString &label, const std::shared_ptr<QZDMXTableEntry> &entry,
                                                  CTUndoManager *undo)
{
    setTextOfEntryWithUndo(&QZDMXTableEntry::label, &QZDMXTableEntry::setLabel, label, entry, undo);
}

void QZDMXTable::setTextOfEntryWithUndo(TextGetter get, TextSetter set, const QString &text,
                                        const std::shared_ptr<QZDMXTableEntry> &entry, CTUndoManager *undo)
{
    if (!entry)
        return;
    // Must be read before the setter runs, or undo would restore the new text. A null text stays
    // null, so undo hands null back to the setter, not empty text.
    const QString old = (entry.get()->*get)();
    registerUndo(undo, [get, set, old, entry](QZDMXTable &t, CTUndoManager *u) {
        t.setTextOfEntryWithUndo(get, set, old, entry, u);
    });
    (entry.get()->*set)(text);
    reloadDMXTableViewSelectingIndex(indexOfEntry(entry));
}

void QZDMXTable::setLevelForDMXTableEntryModeWithUndo(const QString &levelText,
                                                      const std::shared_ptr<QZDMXTableEntry> &entry, int mode,
                                                      CTUndoManager *undo)
{
    if (!entry)
        return;
    // Plain digits are taken in the unit on show: "128" in DMXMode is parsed as "d128" and "80" in
    // HexMode as "h80". A prefix already there, in either case, isn't doubled.
    QString text = levelText;
    if (mode == DMXMode && !text.startsWith(QLatin1Char('d'), Qt::CaseInsensitive))
        text.prepend(QLatin1Char('d'));
    else if (mode == HexMode && !text.startsWith(QLatin1Char('h'), Qt::CaseInsensitive))
        text.prepend(QLatin1Char('h'));
    const double percent = percentFromLevelString(text);
    if (std::isnan(percent)) // a lone "h" names no level
        return;
    // The old level is kept as percent text and replayed in PercentMode, so undo adds no prefix
    // whatever mode the edit used. It runs through this same method, and so sorts again when
    // sorting is on.
    const QString old = stringWithFormat("%f", static_cast<double>(entry->level()));
    registerUndo(undo, [old, entry](QZDMXTable &t, CTUndoManager *u) {
        t.setLevelForDMXTableEntryModeWithUndo(old, entry, PercentMode, u);
    });
    entry->setLevel(static_cast<float>(percent));
    // Sorting has to see the new level. Rows may move here, so the view is then told to select by
    // level and not by the old row.
    if (shouldKeepSorted())
        sortEntries();
    reloadDMXTableViewSelectingLevel(entry->level());
}

bool QZDMXTable::keyIsColorForDelegateOfTableView(const QZDMXTableView *view)
{
    return view && view->selectedKey() == QLatin1String("Frame");
}

QVariant QZDMXTable::objectValueForColumnRowLevelMode(const QString &column, qint64 row, int mode,
                                                      const QZDMXTableView *view) const
{
    const auto entry = dmxTableEntryAtIndex(row);
    if (!entry)
        return {};
    if (column == QLatin1String("level")) {
        if (mode == HexMode || mode == DMXMode) {
            // Percent becomes 0 to 255: 40 shows as "102" in DMXMode and "66" in HexMode.
            const qint64 dmx = roundHalfAway(static_cast<double>(entry->level()) / 100.0 * 255.0);
            return mode == HexMode ? QString::number(dmx, 16) : QString::number(dmx);
        }
        // The test for "FL" comes after rounding, so 99.6 also shows as "FL" while the stored
        // level keeps its fraction.
        const qint64 rounded = roundHalfAway(entry->level());
        return rounded == 100 ? QStringLiteral("FL") : QString::number(rounded);
    }
    if (column == QLatin1String("value")) {
        // Uses the last view when none is passed. Only the display changes: the entry keeps its
        // stored value, and a name without a full name in the library is shown as stored.
        if (keyIsColorForDelegateOfTableView(view ? view : m_lasttv)) {
            const QString fullName = QZColorLibrary::sharedFullNameForName(entry->value());
            if (!fullName.isEmpty())
                return fullName;
        }
        return entry->value();
    }
    if (column == QLatin1String("label"))
        return entry->label();
    return {};
}

void QZDMXTable::setObjectValueForColumnRowLevelMode(const QVariant &value, const QString &column, qint64 row,
                                                     int mode, CTUndoManager *undo, QZDMXTableView *view)
{
    const auto entry = dmxTableEntryAtIndex(row);
    if (!entry)
        return;
    // Set before the edits, because they reload this view. Passing null turns reloading off until
    // a view is set again.
    m_lasttv = view;
    const QString text = value.toString();
    if (column == QLatin1String("value"))
        setValueForDMXTableEntryWithUndo(text, entry, undo);
    else if (column == QLatin1String("level"))
        setLevelForDMXTableEntryModeWithUndo(text, entry, mode, undo);
    else if (column == QLatin1String("label") && !keyIsColorForDelegateOfTableView(view))
        setLabelForDMXTableEntryWithUndo(text, entry, undo);
    else if (column == QLatin1String("label"))
        findColorForEntry(text, entry, undo, view);
}

// In a colour table, text typed as a label is a search. A chosen colour's name becomes the value;
// with no choice the text is kept as the label.
void QZDMXTable::findColorForEntry(const QString &text, const std::shared_ptr<QZDMXTableEntry> &entry,
                                   CTUndoManager *undo, QZDMXTableView *view)
{
    m_finder = std::make_unique<QZColorEntryFinder>(this, QVariant());
    // Stored before the search, because a deferred answer comes without the entry and
    // resultReturnedFromQZColorEntryFinder() takes it from here.
    m_finderEntry = entry;
    if (m_finder->findColorEntryWithStringModalWindowUndoManager(text, view ? view->modalWindow() : nullptr, undo))
        return; // the chooser answers later
    if (const auto chosen = m_finder->selectedEntry()) {
        setValueForDMXTableEntryWithUndo(chosen->name(), entry, undo);
    } else {
        // Three blanks and not null: the text and HTML exports skip entries with a null value,
        // which would lose the typed label. This path makes two undoable changes, first value and
        // then label.
        setValueForDMXTableEntryWithUndo(QStringLiteral("   "), entry, undo);
        setLabelForDMXTableEntryWithUndo(text, entry, undo);
    }
    m_finder.reset();
    m_finderEntry.reset();
}

void QZDMXTable::resultReturnedFromQZColorEntryFinder(QZColorEntryFinder &finder)
{
    const auto chosen = finder.selectedEntry();
    // The entry may have been deleted while the chooser was open; the answer is then dropped, not
    // written to an entry outside the table.
    if (chosen && m_finderEntry && indexOfEntry(m_finderEntry) >= 0)
        setValueForDMXTableEntryWithUndo(chosen->name(), m_finderEntry, finder.undoManager());
    // m_finder is left in place because the finder passed in may be that object, still in the
    // middle of its call. The next search replaces it.
    m_finderEntry.reset();
}

void QZDMXTable::reloadDMXTableViewSelectingIndex(qint64 index) const
{
    if (!m_lasttv)
        return;
    // Clamped so that deleting the last row selects the new last one: index 3 with three entries
    // left becomes 2. An empty table selects -1, and an entry not in the table, looked up as -1,
    // selects row 0.
    const qint64 last = m_entries.size() - 1;
    m_lasttv->reloadDMXTableSelectingRow(last < 0 ? -1 : std::clamp<qint64>(index, 0, last));
}

void QZDMXTable::reloadDMXTableViewSelectingLevel(float level) const
{
    reloadDMXTableViewSelectingIndex(indexForDefinedValueAtLevel(level));
}

} // namespace tessaline
