/*
 * One pass over the rows in the constructor fixes where each page starts; rectForPage then takes a
 * page's height as the gap to the next start, or, for the last page, as the height left over from
 * that pass.
 */
#include "app/tables/TablePagination.h"

namespace tessaline {

TablePagination::TablePagination(const QList<Row> &rows, double pageHeight, double spacing)
{
    double top = 0;
    double used = 0;
    double y = 0;
    m_tops.append(0);
    m_rowTops.reserve(rows.size());
    for (const Row &row : rows) {
        const double h = row.height + spacing;
        m_rowTops.append(y);
        y += h;
        used += h;
        const bool alone = used - h <= 0; // the page held nothing before this row
        if (!row.pageBreak) {
            // With a page height of 100 and no spacing, rows of 60 and 60 bring used to 120, so
            // the second page starts at 120 - 60 = 60.
            if (used > pageHeight && !alone) {
                top += used - h;
                m_tops.append(top);
                used = h;
            }
            if (used >= pageHeight) {
                top += used;
                m_tops.append(top);
                used = 0;
            }
        } else {
            if (used > pageHeight && !alone) {
                top += used - h;
                m_tops.append(top);
            }
            top = y;
            m_tops.append(top);
            used = 0;
        }
    }
    m_lastUsed = used;
}

QRectF TablePagination::rectForPage(qint64 page, const QRectF &pageRect) const
{
    if (page < 1 || page > m_tops.size())
        return QRectF();
    const double top = m_tops[page - 1];
    const double height = page == m_tops.size() ? m_lastUsed : m_tops[page] - top;
    return QRectF(pageRect.x(), top, pageRect.width(), height);
}

} // namespace tessaline
