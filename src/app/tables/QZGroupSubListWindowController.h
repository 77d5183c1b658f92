#pragma once

#include "app/tables/CueTableController.h"
#include "app/tables/PrintableSheet.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace tessaline {

// The table of a show's groups or of its subs: number, (for subs) master
// level and the first line of the "what" text. Selecting an entry selects it
// in the show; numbers and texts are edited through undoable operations, a
// sub's level through playback; entries are deleted, copied and pasted; the
// list exports CSV and HTML, prints, and serves its HTML page.
// Holds the command line (and through it the show) and playback unretained.
// Main thread.
class QZGroupSubListWindowController : public CueTableController
{
public:
    enum Mode { GroupMode = 1, SubMode = 2 };
    enum Column { NumberColumn, LevelColumn, WhatColumn };

    QZGroupSubListWindowController(QZCommandLineController &commandLine, QZDocumentPlayback *playback, Mode mode);
    ~QZGroupSubListWindowController() override;

    Mode mode() const { return m_mode; }
    std::shared_ptr<QZCueList> cueList() const override;
    void reload() override;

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

    QString csvString() const;
    bool exportCSVToFile(const QString &path);
    QString HTMLStringForNetAddress(const QString &address) const;
    bool exportHTMLDataToFile(const QString &path);
    PrintableSheet printableSheet() const;
    void writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &path) override;

protected:
    // The current group or sub, and the display when it shows this list.
    void makeCurrentAfterDelete(const std::shared_ptr<QZCue> &entry) override;

private:
    Mode m_mode;
};

} // namespace tessaline
