#pragma once

#include "foundation/CTXMLObject.h"
#include "remote/QZNetSharingDelegate.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace tessaline {

class QZAddressRowArray;
class QZChannelPart;
class QZChannelsSetup;
class QZCueDocument;
class QZSubchannel;

// The patch table's data source and editor: the patch listed by channel (one
// row per channel part; a channel without parts takes one row) or by DMX
// address (one row per address 1-6144), with a user-chosen set of columns.
// Cells are computed on demand from the show's patch; nothing is copied.
// Edits go through undoable setters on the show's undo manager; a typed
// value outside its range (address, channel, level) is refused with a
// message and changes nothing.
// The column layout goes into the show file ("chan_table_columns"): read
// from it at creation, written from here while the table lives. A page-only
// controller (for the sharing server's page) reads the layout afresh for
// every page and never writes it.
// Serves the table as an HTML page with every text escaped.
// Holds the document unretained. Main thread only.
class QZPatchTableController : public QZNetSharingDelegate
{
public:
    static constexpr char kColumnsElement[] = "chan_table_columns";
    static constexpr char kShouldEditNextCellNotification[] = "patch_table_should_edit_next_cell";

    struct Column {
        QString identifier;
        double width = -1; // -1: the table's default width
    };

    // The answer to an edit: refused edits carry the message to show.
    struct EditResult {
        bool accepted = true;
        QString message;
    };

    enum class Use { Table, PageOnly };
    explicit QZPatchTableController(QZCueDocument &document, Use use = Use::Table);
    ~QZPatchTableController() override;
    QZPatchTableController(const QZPatchTableController &) = delete;
    QZPatchTableController &operator=(const QZPatchTableController &) = delete;

    QZCueDocument &document() const { return m_document; }

    // Called whenever the table must show the patch again (reload).
    void setReloadHandler(std::function<void()> handler) { m_reload = std::move(handler); }
    // Called with what the table's note says after an undo or redo put
    // another patch in place (its faults, or nothing).
    void setPatchNoteHandler(std::function<void(const QString &)> handler) { m_patchNote = std::move(handler); }
    // Called when a column was added or removed.
    void setColumnsChangedHandler(std::function<void()> handler) { m_columnsChanged = std::move(handler); }

    bool addressOrder() const { return m_addressOrder; }
    void setAddressOrder(bool byAddress);
    void toggleByAddressMode() { setAddressOrder(!m_addressOrder); }
    // A click in a header: "patch" lists by address, every other by channel.
    void mouseDownInHeaderOfColumn(const QString &identifier);
    bool printingTable() const { return m_printingTable; }
    void setPrintingTable(bool on) { m_printingTable = on; }

    void reloadChannelTable();

    // Columns, in display order.
    const QList<Column> &columns() const { return m_columns; }
    static QList<Column> defaultColumns();
    static QString titleForColumn(const QString &identifier);
    bool hasColumnWithIdentifier(const QString &identifier) const;
    void addColumnWithIdentifierWidth(const QString &identifier, double width);
    void removeTableColumnWithIdentifier(const QString &identifier);
    void toggleColumnWithIdentifier(const QString &identifier);
    void setColumnWidth(qsizetype index, double width);
    // The given columns in order, or the default ones when there are none.
    void initializeColumnSetup(const QList<Column> &columns);
    // "chan_table_columns" with a "tc" per column ("id", "w", "hd").
    void addColumnsToXMLObject(CTXMLObject &parent) const;
    static QList<Column> columnsFromXMLObject(const CTXMLObject &element);
    CTXMLObject::Ptr columnsXMLObject() const;

    // Rows and cells.
    qint64 numberOfRows();
    QString objectValue(const QString &identifier, qint64 row) const;
    // What an editor of the cell starts from: what it shows, but for a use
    // cell showing a stand-in ("3 channel") while the part has no use of its
    // own, where it is the use itself (none).
    QString editValue(const QString &identifier, qint64 row) const;
    bool shouldEdit(const QString &identifier, qint64 row) const;
    EditResult setObjectValue(const QString &value, const QString &identifier, qint64 row);
    QString channelValueForByAddressRow(qint64 row) const;

    // Undoable setters: undo puts the old value back and reloads.
    void setChannelPartGroup(const std::shared_ptr<QZChannelPart> &part, const QString &group);
    void setChannelPartNote(const std::shared_ptr<QZChannelPart> &part, const QString &note);
    void setChannelPartUse(const std::shared_ptr<QZChannelPart> &part, const QString &use);
    void setSubchannelUse(const std::shared_ptr<QZSubchannel> &subchannel, const QString &use);
    void setSubchannelHome(const std::shared_ptr<QZSubchannel> &subchannel, double home);
    void setSubchannelPark(const std::shared_ptr<QZSubchannel> &subchannel, double park);

    // The channel of a row, highlighted and handed on for its setup sheet
    // (the handler opens it); false when the row has no part.
    bool setupSelectedRow(qint64 row);
    void setSetupChannelHandler(std::function<void(qint64 channel)> handler) { m_setupChannel = std::move(handler); }
    // The rows of the highlighted channels: the channels a setup sheet changes.
    QList<qint64> highlightedRows();

    // Return in a cell: the cell one row lower, or none (-1) after the last row.
    qint64 rowToEditAfterReturnFrom(qint64 row);

    // The table as a page: the show's heading, a row of column titles and
    // every row's cells; the home link only when served at an address.
    QString HTMLStringForNetAddress(const QString &address);
    void setNetSharingAddress(std::function<QString()> address) { m_address = std::move(address); }
    // Answers ".html" paths with the page.
    void writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &path) override;

private:
    // Sets one value of a patch object (a part or a subchannel) as one undo step.
    template <class Object, class Get, class Set, class Value>
    void setUndoably(const std::shared_ptr<Object> &object, Get get, Set set, const Value &value);
    QString byChannelValue(const QString &identifier, qint64 row) const;
    QString byAddressValue(const QString &identifier, qint64 row) const;
    QString useLabelForPart(const QZChannelPart &part) const;
    static QString useForAddress(const QZChannelPart &part, qint64 address);
    static QString levelText(double percent);
    EditResult setByChannelValue(const QString &value, const QString &identifier, qint64 row);
    EditResult setByAddressValue(const QString &value, const QString &identifier, qint64 row);
    EditResult patchPartByChannel(const std::shared_ptr<QZChannelPart> &part, qint64 row, const QString &value);
    EditResult patchChannelAtAddress(const QString &value, qint64 address);
    // The whole patch as it is now comes back on undo.
    // Registers the undo of a patch edit; answers the patch as it was.
    std::shared_ptr<QZChannelsSetup> registerPatchUndo();
    // What an edit of channel edited's patch tells the operator: the channels
    // that lost addresses to it, then the patch check's faults.
    EditResult patchEditResult(const QZChannelsSetup &before, qint64 edited) const;
    void restorePatch(const std::shared_ptr<QZChannelsSetup> &setup);
    void finishPatchEdit();
    void reload();
    qint64 partRowForAddressRow(qint64 row) const;

    // The layout the show keeps, or the default one.
    QList<Column> storedColumns() const;

    QZCueDocument &m_document;
    const Use m_use;
    std::function<QString()> m_address;
    std::unique_ptr<QZAddressRowArray> m_byAddressArray;
    QList<Column> m_columns;
    std::function<void()> m_reload;
    std::function<void()> m_columnsChanged;
    std::function<void(const QString &)> m_patchNote;
    std::function<void(qint64)> m_setupChannel;
    qint64 m_numberOfRows = 0;
    bool m_addressOrder = false;
    bool m_printingTable = false;
};

} // namespace tessaline
