#pragma once

#include "app/tables/TablePagination.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;

namespace tessaline {

// A table as it goes onto paper: a page heading, columns, rows of texts with
// their heights and page breaks. print() lays it out in pages that keep rows
// whole (TablePagination), cuts a page holding a row taller than a sheet
// across as many sheets as it needs, and decorates every sheet with the
// heading, its page number and the date. Sizes are in points.
// Main thread (fonts and painting).
class PrintableSheet
{
public:
    QString title;
    QStringList headingLines;
    QStringList columnTitles; // a label row first, when not empty
    QList<double> columnWidths;
    qsizetype rowCount = 0;
    std::function<QString(qsizetype row, int column)> cellText;
    std::function<double(qsizetype row)> rowHeight; // none: one line
    std::function<bool(qsizetype row)> pageBreak;   // none: no breaks
    bool outlineRows = false;

    static QFont sheetFont();
    // The height a text needs in a column of this width (one line at least).
    static double textHeight(const QString &text, double width, const QFont &font = sheetFont());

    // The height of the heading and the footer above and below the rows.
    double headerHeight() const;
    static double footerHeight();
    // The pagination for a body of this height (the label row included).
    TablePagination pagination(double bodyHeight) const;
    // Prints every page onto the device; answers the sheets printed (0 when
    // the device could not be painted on).
    int print(QPagedPaintDevice &device) const;
    // The whole sheet as a PDF document.
    QByteArray pdfData() const;

private:
    // The widths printed on paper of this width: every column at least as
    // wide as the longest word of its title, then all narrowed in proportion
    // when they are wider than the paper.
    QList<double> printedWidths(double paperWidth) const;
    // The label row's height, its titles wrapped within those widths.
    double labelRowHeight(const QList<double> &widths) const;
    TablePagination pagination(double bodyHeight, double labelHeight) const;
    double heightOfRow(qsizetype sheetRow, double labelHeight) const;
    QString textOf(qsizetype sheetRow, int column) const;
    qsizetype sheetRows() const { return rowCount + (columnTitles.isEmpty() ? 0 : 1); }
};

} // namespace tessaline
