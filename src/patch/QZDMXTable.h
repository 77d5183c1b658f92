#pragma once

#include "patch/QZColorEntryFinder.h"
#include "patch/QZDMXTableEntry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace tessaline {

class CTUndoManager;
class QZColorEntryFinder;
class QZDMXTableView;
class QZSubchannel;

// The defined values of one parameter: levels bound to value texts and labels,
// looked up by level, value or title, edited with undo, read and written as
// XML ("dmxtable"), tab or comma text and HTML.
// Owns its entries. The owner (the subchannel) and the last view are back
// references, never owned. Main thread only.
class QZDMXTable : public std::enable_shared_from_this<QZDMXTable>, public QZColorEntryFinderDelegate
{
public:
    using EntryList = QList<std::shared_ptr<QZDMXTableEntry>>;

    // Level edit modes of the table view.
    enum LevelMode : int { PercentMode = 0, HexMode = 1, DMXMode = 2 };

    static constexpr char kElement[] = "dmxtable";

    QZDMXTable();
    ~QZDMXTable() override;
    explicit QZDMXTable(const KeyedUnarchiver &coder);
    static std::shared_ptr<QZDMXTable> DMXTableWithOwner(QZSubchannel *owner);
    // An element that is not "dmxtable" gives an empty table.
    static std::shared_ptr<QZDMXTable> DMXTableWithXMLObject(const CTXMLObject &xml, QZSubchannel *owner);
    // Rows of fields as the delimited-text parser gives them.
    static std::shared_ptr<QZDMXTable> DMXTableWithDataArray(const QList<QStringList> &rows, QZSubchannel *owner);
    // By extension: "dmxvalues" (XML), "txt" (tabs), "csv" (commas); nullptr otherwise
    // and for a text file of fewer than 2 rows. A first row that is the
    // export's header line is skipped.
    static std::shared_ptr<QZDMXTable> DMXTableFromFilename(const QString &path, QZSubchannel *owner);
    // Copies every entry; the owner is not copied.
    std::shared_ptr<QZDMXTable> copy() const;

    QZSubchannel *owner() const { return m_owner; }
    void setOwner(QZSubchannel *owner) { m_owner = owner; }
    QZDMXTableView *lasttv() const { return m_lasttv; }
    void setLasttv(QZDMXTableView *view) { m_lasttv = view; }

    static bool shouldKeepSorted();
    static void setShouldKeepSorted(bool on);

    const EntryList &entries() const { return m_entries; }
    void setEntries(const EntryList &entries) { m_entries = entries; }
    qint64 numberOfEntries() const { return m_entries.size(); }
    void sortEntries();
    std::shared_ptr<QZDMXTableEntry> dmxTableEntryAtIndex(qint64 index) const;
    void moveEntryAtIndexToIndex(qint64 from, qint64 to);
    std::shared_ptr<CTXMLObject> xmlObjectIncludingAutoLabels(bool includeAutoLabels) const;
    void encodeWithCoder(KeyedArchiver &coder) const;

    std::shared_ptr<QZDMXTableEntry> entryForValue(const QString &value) const;
    std::shared_ptr<QZDMXTableEntry> entryForLabel(const QString &label) const;
    QString valueForLevel(float level) const; // null when no entry qualifies
    qint64 indexForDefinedValueAtLevel(float level) const;
    QString valueForDefinedValueAtLevel(float level) const;
    QString titleForDefinedValueAtLevel(float level) const;
    float levelForDefinedValueAtIndex(qint64 index) const;
    float levelForDefinedValueFindTitle(const QString &text, bool findTitle) const; // -1 when none
    // The entry that gives that level; nullptr when none.
    std::shared_ptr<QZDMXTableEntry> entryForDefinedValueFindTitle(const QString &text, bool findTitle) const;
    QStringList arrayOfDefinedValues() const;
    // The items of the defined-value menu: "%i %@" with a running number from 1.
    QStringList menuTitlesOfDefinedValues() const;

    QString stringWithDelimiter(const QString &delimiter) const;
    QString htmlStringWithTitle(const QString &title) const;

    // Undoable edits; each registers its inverse with the table as target and
    // reloads the last view. A null undo manager edits without undo.
    std::shared_ptr<QZDMXTableEntry> addNewDMXTableEntryWithUndo(CTUndoManager *undo);
    void addDMXTableEntryWithUndo(const std::shared_ptr<QZDMXTableEntry> &entry, CTUndoManager *undo);
    void addDMXTableEntryAtIndexWithUndo(const std::shared_ptr<QZDMXTableEntry> &entry, qint64 index,
                                         CTUndoManager *undo);
    void deleteDMXTableEntryWithUndo(const std::shared_ptr<QZDMXTableEntry> &entry, CTUndoManager *undo);
    void setValueForDMXTableEntryWithUndo(const QString &value, const std::shared_ptr<QZDMXTableEntry> &entry,
                                          CTUndoManager *undo);
    void setLabelForDMXTableEntryWithUndo(const QString &label, const std::shared_ptr<QZDMXTableEntry> &entry,
                                          CTUndoManager *undo);
    // The level as typed in the given mode; a text that gives no level is ignored.
    void setLevelForDMXTableEntryModeWithUndo(const QString &levelText, const std::shared_ptr<QZDMXTableEntry> &entry,
                                              int mode, CTUndoManager *undo);

    // The table view's data: columns "level", "value", "label". For a colour
    // parameter (the view's key is "Frame") values show the library's full names.
    qint64 numberOfRows() const { return numberOfEntries(); }
    QVariant objectValueForColumnRowLevelMode(const QString &column, qint64 row, int mode,
                                              const QZDMXTableView *view = nullptr) const;
    // Sets a cell typed in the view, which becomes the last view. A label typed
    // for a colour parameter is looked up in the colour library: one match sets
    // the value to its name, several open the view's chooser (the choice
    // arrives through resultReturnedFromQZColorEntryFinder), none keep the text
    // as the label with a blank value.
    void setObjectValueForColumnRowLevelMode(const QVariant &value, const QString &column, qint64 row, int mode,
                                             CTUndoManager *undo, QZDMXTableView *view);
    static bool keyIsColorForDelegateOfTableView(const QZDMXTableView *view);
    // The colour search waiting for the chooser, if any.
    QZColorEntryFinder *colorEntryFinder() const { return m_finder.get(); }
    QZColorLibrary::Ptr colorsForColorEntryFinder() override { return nullptr; }
    void resultReturnedFromQZColorEntryFinder(QZColorEntryFinder &finder) override;
    void reloadDMXTableViewSelectingIndex(qint64 index) const;
    void reloadDMXTableViewSelectingLevel(float level) const;

private:
    using TextGetter = QString (QZDMXTableEntry::*)() const;
    using TextSetter = void (QZDMXTableEntry::*)(const QString &);

    qint64 indexOfEntry(const std::shared_ptr<QZDMXTableEntry> &entry) const;
    // One text field of an entry (value or label), undoable; the view keeps the entry selected.
    void setTextOfEntryWithUndo(TextGetter get, TextSetter set, const QString &text,
                                const std::shared_ptr<QZDMXTableEntry> &entry, CTUndoManager *undo);
    void findColorForEntry(const QString &text, const std::shared_ptr<QZDMXTableEntry> &entry, CTUndoManager *undo,
                           QZDMXTableView *view);
    qint64 nearestIndex(float level, bool roundFirst) const;
    template <typename Fn>
    void registerUndo(CTUndoManager *undo, Fn fn);

    EntryList m_entries;
    QZSubchannel *m_owner = nullptr;
    QZDMXTableView *m_lasttv = nullptr;
    std::unique_ptr<QZColorEntryFinder> m_finder;
    std::shared_ptr<QZDMXTableEntry> m_finderEntry;
};

} // namespace tessaline
