#pragma once

#include "app/tables/TablePagination.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;

namespace tessaline {

// A table as it goes onto paper: a page heading, columns, rows of texts and
// page breaks. print() lays the columns out for the paper, not as wide as
// they are on screen: each column as wide as its texts need, narrowed where
// the paper is too narrow (texts then wrap at words, never cut); a table
// whose columns cannot all fit prints in bands of columns, each band
// repeating the first column. Row heights follow the wrapped texts. Pages
// keep rows whole (TablePagination); a page holding a row taller than a sheet
// is cut across as many sheets as it needs. Every sheet carries the heading,
// the column titles, its page number and the date. Sizes are in points.
// Main thread (fonts and painting).
class PrintableSheet
{
public:
    QString title;
    QStringList headingLines;
    QStringList columnTitles; // above the rows of every sheet, when not empty
    QList<double> columnWidths; // the columns' count; the widths on screen are not used on paper
    qsizetype rowCount = 0;
    std::function<QString(qsizetype row, int column)> cellText;
    // Parts of a cell's text printed in a colour of their own (the rest black).
    struct ColorRun
    {
        qsizetype start = 0;
        qsizetype length = 0;
        QColor color;
    };
    std::function<QList<ColorRun>(qsizetype row, int column)> cellColors; // none: all black
    double minimumRowHeight = 0;                  // rows are never lower
    std::function<bool(qsizetype row)> pageBreak; // none: no breaks
    bool outlineRows = false;

    static QFont sheetFont();
    // The height a text needs in a column of this width (one line at least).
    static double textHeight(const QString &text, double width, const QFont &font = sheetFont());

    // The height of the heading and the column titles above the rows, and
    // of the footer below them.
    double headerHeight() const;
    static double footerHeight();
    // The width printed rows take on the default paper (the PDF writer's).
    static double defaultPaperWidth();
    // The pagination of the first band of columns for a body of this height
    // on paper of this width.
    TablePagination pagination(double bodyHeight, double paperWidth = defaultPaperWidth()) const;
    // Prints every page onto the device; answers the sheets printed (0 when
    // the device could not be painted on).
    int print(QPagedPaintDevice &device) const;
    // The whole sheet as a PDF document.
    QByteArray pdfData() const;

private:
    // Columns printed side by side on one run of pages, with their widths.
    struct Band
    {
        QList<int> columns;
        QList<double> widths;
    };
    int columnCount() const;
    // The columns laid out for paper of this width, in bands.
    QList<Band> bands(double paperWidth) const;
    // Each row's height with the band's widths.
    QList<double> rowHeights(const Band &band) const;
    TablePagination pagination(const QList<double> &heights, double bodyHeight) const;
    QString textOf(qsizetype row, int column) const;
    // The rows measured for the widths: all of them, or an even sample of a huge table.
    QList<qsizetype> measuredRows() const;
};

} // namespace tessaline
