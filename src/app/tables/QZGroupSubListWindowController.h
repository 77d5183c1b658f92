#pragma once

#include "app/tables/PrintableSheet.h"
#include "remote/QZNetSharingDelegate.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace tessaline {

class QZCommandLineController;
class QZCue;
class QZCueDocument;
class QZCueList;
class QZCueStructureEditor;
class QZDocumentEditor;
class QZDocumentPlayback;

// The table of a show's groups or of its subs: number, (for subs) master
// level and the first line of the "what" text. Selecting an entry selects it
// in the show; numbers and texts are edited through undoable operations, a
// sub's level through playback; entries are deleted, copied and pasted; the
// list exports CSV and HTML, prints, and serves its HTML page.
// Holds the command line (and through it the show) and playback unretained.
// Main thread.
class QZGroupSubListWindowController : public QZNetSharingDelegate
{
public:
    enum Mode { GroupMode = 1, SubMode = 2 };
    enum Column { NumberColumn, LevelColumn, WhatColumn };

    QZGroupSubListWindowController(QZCommandLineController &commandLine, QZDocumentPlayback *playback, Mode mode);
    ~QZGroupSubListWindowController() override;

    Mode mode() const { return m_mode; }
    QZCueDocument &cueDocument() const;
    std::shared_ptr<QZCueList> cueList() const;
    std::shared_ptr<QZCue> cueAtIndex(qsizetype row) const;
    void setReloadHandler(std::function<void()> handler) { m_reloaded = std::move(handler); }
    void setNetSharingAddress(std::function<QString()> address) { m_address = std::move(address); }
    void reload();

    // Number, level (subs only) and what, in that order.
    QList<Column> columns() const;
    static QString titleOfColumn(Column column);
    qsizetype numberOfRows() const;
    QString valueForColumnRow(Column column, qsizetype row) const;
    bool setValueForColumnRow(Column column, qsizetype row, const QString &text);

    // -1: a click in empty space (clears the group selection; subs stay).
    void rowWasSelected(qsizetype row);
    // A group picked (none: the command line is cleared): in group mode it
    // becomes current; in the other modes its channels go onto the command line.
    void setGroupListSelectedCue(const std::shared_ptr<QZCue> &group);
    bool deleteCue(const QList<qsizetype> &rows);
    void deleteCues(const QList<qsizetype> &rows);
    void copyCues(const QList<qsizetype> &rows);
    void cut(const QList<qsizetype> &rows);
    void paste();

    QString csvString() const;
    bool exportCSVToFile(const QString &path);
    QString HTMLStringForNetAddress(const QString &address) const;
    bool exportHTMLDataToFile(const QString &path);
    PrintableSheet printableSheet() const;
    void writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &path) override;

private:
    QList<std::shared_ptr<QZCue>> entriesOfRows(const QList<qsizetype> &rows) const;

    QZCommandLineController &m_cl;
    // Outlives the command line (the show window closes its command line first).
    QZCueDocument &m_doc;
    QZDocumentEditor &m_editor;
    std::unique_ptr<QZCueStructureEditor> m_structure;
    QZDocumentPlayback *m_playback;
    Mode m_mode;
    std::function<void()> m_reloaded;
    std::function<QString()> m_address;
};

} // namespace tessaline
