#pragma once

#include "app/tables/CueTableController.h"
#include "app/tables/PrintableSheet.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace tessaline {

class CTXMLObject;
class QZCuePartRef;

// The cue times table of a show: one row per cue part of the cue list (a
// cue's own times and one row for each further part), with a configurable
// set of columns. Edits go through the document's undoable operations, each
// as one undo step; an edit the show cannot take (a negative time, a number
// not above 0) is refused with a message and changes nothing. It selects
// cues, runs double-click GO, deletes, copies and pastes cues, exports CSV
// and serves the table as an HTML page and a PDF.
// Keeps no copy of show data beyond the row references, made again on reload
// when the list's cues or their parts changed.
// Takes its columns from the show file when it had a column set, and gives
// the show file its columns from then on.
// Holds the command line (and through it the show) and playback unretained.
// Main thread.
class QZCueTimesWindowController : public CueTableController
{
public:
    struct Column
    {
        QString identifier;
        double width = -1;
    };

    static constexpr const char *kDisableSelectionKey = "disable_qlist_selection";
    static constexpr const char *kDoubleClickModeKey = "qlist-doubleclick_mode";
    static constexpr const char *kColumnsElement = "cue_list_columns";

    QZCueTimesWindowController(QZCommandLineController &commandLine, QZDocumentPlayback *playback);
    ~QZCueTimesWindowController() override;

    // ---- columns ----
    const QList<Column> &columns() const { return m_columns; }
    void initColumns();
    void setupTableColumns(const QList<Column> &columns);
    void addColumnWithIdentifierWidth(const QString &identifier, double width);
    void removeTableColumnWithIdentifier(const QString &identifier);
    bool hasColumnWithIdentifier(const QString &identifier) const;
    void toggleColumnWithIdentifier(const QString &identifier);
    static QString labelForTableColumnIdentifier(const QString &identifier);
    // What a column's header says when pointed at (empty: nothing).
    static QString toolTipForTableColumnIdentifier(const QString &identifier);
    // When a follow time counts from, said wherever it is typed.
    static constexpr const char *kFollowToolTip =
        "Seconds from this cue's GO to the GO of the next cue, counted from the GO, not from the end of the fade";
    void addColumnsToXMLObject(CTXMLObject &parent) const;
    // The column set as the show file keeps it (the document writes it).
    std::shared_ptr<CTXMLObject> columnsXMLObject() const;
    // The columns of a saved set ("tc" children with "id" and "w").
    static QList<Column> columnsFromXMLObject(const CTXMLObject &element);

    // ---- rows ----
    void reload() override;
    qsizetype numberOfRows();
    std::shared_ptr<QZCuePartRef> cuePartRefAtIndex(qsizetype row);
    QString valueForColumnRow(const QString &identifier, qsizetype row);
    // Answers whether the show took the value.
    bool setValueForColumnRow(const QString &identifier, qsizetype row, const QString &text);
    bool setCueAtIndexNumber(qsizetype row, const QString &text);
    bool isBlackoutRow(qsizetype row);
    qsizetype rowIndexForCueNumber(float number);
    // The views select the row of the cue with that number (playback moved
    // on), without selecting it in the show again: posted, with this as its
    // object and "row" in its values, when the row exists.
    static constexpr const char *kSelectRowNotification = "cue_times_select_row";
    void selectCueWithNumber(float number);

    // ---- selection (rows as the view has them) ----
    void selectionDidChange(const QList<qsizetype> &rows, bool shift, bool option);
    void rowWasSelected(qsizetype row);
    void doCueNumberDoubleClick(qsizetype row, bool control, bool option);

    // ---- track shortcuts ----
    // The highlighted channels' levels copied forward (or back) to the
    // row's cue: the copy command is put on the command line, for Enter.
    // Only while the command line holds a channel selection.
    bool canTrackToRow(qsizetype row);
    void trackToRow(qsizetype row, bool back);

    // ---- exports and pages ----
    QString csvString();
    bool exportCSVToFile(const QString &path);
    QString HTMLStringForNetAddress(const QString &address);
    PrintableSheet printableSheet();
    QByteArray pdfData();
    void writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &path) override;

protected:
    // A row is one part of a cue: the row's cue.
    std::shared_ptr<QZCue> cueOfRow(qsizetype row) override;

private:
    QList<Column> m_columns;
    QList<std::shared_ptr<QZCuePartRef>> m_rows;
    bool m_haveRows = false;
    bool m_reloading = false;
};

} // namespace tessaline
