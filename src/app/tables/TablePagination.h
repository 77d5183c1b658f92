#pragma once

#include <QList>
#include <QRectF>
#include <QtGlobal>

namespace tessaline {

// Splits a sheet of rows into pages of a fixed height, keeping rows whole:
// a row that does not fit on what is left of a page starts the next one; a
// row that fills a page exactly ends it; a row with a page break ends its
// page (on a page of its own when it does not fit). A row taller than a page
// stays on the page it starts when that page holds nothing else, so no page
// is left empty for it; the printer then cuts such a page across sheets.
// Plain value; any thread.
class TablePagination
{
public:
    struct Row
    {
        double height = 0;
        bool pageBreak = false;
    };

    // heights already include nothing of the spacing; spacing is added to each.
    TablePagination(const QList<Row> &rows, double pageHeight, double spacing);

    // The last page number (1 for no rows; a last row that ends its page
    // counts one more, empty page).
    qint64 numberOfPages() const { return m_tops.size(); }
    // Page n (from 1) as the part of the sheet it shows: x and width from the
    // page rectangle, the sheet's y and the height it runs to; the zero
    // rectangle for a page that does not exist.
    QRectF rectForPage(qint64 page, const QRectF &pageRect) const;
    // The sheet's y of each row (spacing included).
    const QList<double> &rowTops() const { return m_rowTops; }

private:
    QList<double> m_tops;
    QList<double> m_rowTops;
    double m_lastUsed = 0;
};

} // namespace tessaline
