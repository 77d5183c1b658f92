#pragma once

#include "app/tables/CueTableController.h"
#include "app/tables/PrintableSheet.h"
#include "platform/CTAttributedString.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

namespace tessaline {


// The cue sheet of a show: one row per cue with its number and times, its
// "when" and its "what" text, each row as high as its texts need in their
// columns. Texts are edited through undoable operations; cues are selected,
// run, deleted, copied and pasted; page breaks shape the printed sheet, whose
// pagination keeps rows whole. Saves HTML and CSV and serves both the HTML
// page and a PDF.
// Keeps only the row heights it measured since the last reload, and the
// heights of the texts it measured.
// Holds the command line (and through it the show) and playback unretained.
// Main thread.
class QZCueListWindowController : public CueTableController
{
public:
    enum Column { NumberColumn, WhenColumn, WhatColumn, ColumnCount };
    static constexpr const char *kBorderModeKey = "qlist-border_mode";

    QZCueListWindowController(QZCommandLineController &commandLine, QZDocumentPlayback *playback);
    ~QZCueListWindowController() override;

    qsizetype numberOfRows() const;

    // ---- rows and their heights ----
    void reload() override;
    double columnWidth(Column column) const;
    // Kept with the show's window attributes; heights follow at the next reload.
    void setColumnWidth(Column column, double width);
    void calculateHeights();
    double calculateHeightOfRow(qsizetype row) const;
    double heightOfRow(qsizetype row);
    QString textForColumnRow(Column column, qsizetype row) const;
    // The column's heading: "Cue", "When", "What".
    static QString titleOfColumn(Column column);
    // "when" and "what" edits, one undo step each.
    bool setTextForColumnRow(Column column, qsizetype row, const QString &text);
    // The rich "when" or "what" text of a row (none when the cue has none).
    std::optional<CTAttributedString> attributedTextForColumnRow(Column column, qsizetype row) const;
    bool setAttributedTextForColumnRow(Column column, qsizetype row, const CTAttributedString &text);

    // The colours the text being edited can take; Black is the system's
    // text colour, so that the text follows the appearance.
    enum TextColor { Black, Red, Green, Blue, Yellow, Purple, Gray, TextColorCount };
    static QString titleForTextColor(TextColor color);
    static CTTextAttributes attributesForTextColor(TextColor color);
    // Opens the text sheet on a row's "when" text (the window makes the sheet).
    void setTextSheetHandler(std::function<void(qsizetype row)> handler) { m_textSheet = std::move(handler); }

    // ---- pages ----
    qint64 numberOfPagesForHeightSpacing(double height, double spacing);
    QRectF rectForPagePageRectSpacing(qint64 page, const QRectF &pageRect, double spacing);
    void setPageBreak(const QList<qsizetype> &rows, bool on);
    PrintableSheet printableSheet();
    QByteArray pdfData();

    // ---- selection and playback ----
    void selectionDidChange(const QList<qsizetype> &rows, bool shift, bool option);
    void setCueSheetSelectedCueAndGo(qsizetype row, bool go);
    void doDoubleClickForRow(qsizetype row, bool control, bool option);
    // The row the show's current cue is on (-1 for none).
    qsizetype rowOfCurrentCue() const;
    bool liveCueIsRunning() const;
    // The running fade's progress, 0 to 1 (0 or less: none); the views
    // redraw on kFadePercentageNotification (this as its object).
    static constexpr const char *kFadePercentageNotification = "cue_sheet_fade_percentage";
    double cueFadePercentage() const { return m_fade; }
    void setCueFadePercentage(double fraction);
    // Playback moved on: the views select the row (without selecting it in
    // the show again), unless quick mode is on while the cue sheet is the
    // main window (there a pick is a GO). Posts kSelectRowNotification with
    // this as its object and "row" in its values.
    static constexpr const char *kSelectRowNotification = "cue_sheet_select_row";
    void selectCueAtIndex(qsizetype row);
    void selectCueWithNumber(float number);
    // Whether the cue sheet is the main (active) window; the window tells.
    void setMainWindowQuery(std::function<bool()> query) { m_isMainWindow = std::move(query); }
    bool isMainWindow() const { return m_isMainWindow && m_isMainWindow(); }

    // ---- files and pages ----
    QString csvString() const;
    bool exportCSVToFile(const QString &path);
    QString HTMLStringForNetAddress(const QString &address) const;
    bool exportHTMLDataToFile(const QString &path);
    void writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &path) override;

protected:
    // Never while the live cue runs.
    bool mayDelete() const override { return !liveCueIsRunning(); }

private:
    QList<TablePagination::Row> paginationRows();
    double textHeight(const QString &text, double width) const;

    QList<double> m_heights;
    mutable QHash<QString, double> m_textHeights;
    double m_numberWidth = 110;
    double m_fade = 0;
    bool m_reloading = false;
    std::function<void(qsizetype)> m_textSheet;
    std::function<bool()> m_isMainWindow;
};

} // namespace tessaline
