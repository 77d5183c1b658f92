/*
 * Connects a table view and the functions bound at construction: the edit operations pass the
 * view's selected rows on, reload brings the table up to date, and export writes to a path the
 * operator chooses. The view is held through a QPointer, so once it is destroyed the selection is
 * empty, and reload and export stop early.
 */
#include "ui/inspector/QZInspectorTableTab.h"

#include "foundation/CTLog.h"
#include "ui/tables/TableEditActions.h"
#include "ui/tables/TablePrinting.h"

#include <QHeaderView>
#include <QTableView>

namespace tessaline {

QZInspectorTableTab::QZInspectorTableTab(QTableView &view, Operations operations, QString exportName)
    : m_view(&view), m_ops(std::move(operations)), m_exportName(std::move(exportName))
{
}

QList<qsizetype> QZInspectorTableTab::selectedRows() const
{
    return m_view ? TableEditActions::selectedRows(*m_view) : QList<qsizetype>();
}

void QZInspectorTableTab::reload() const
{
    // This function may be left empty; deleteRows, cutRows and copyRows are called without a check
    // and must be set.
    if (m_ops.reload)
        m_ops.reload();
    if (!m_view || !m_view->model())
        return;
    // The list's own window, once open, takes the controller's refresh over
    // from this view: the tab then follows the rows by itself.
    const QAbstractItemModel &model = *m_view->model();
    // With 12 header sections over 14 model rows the counts differ and the header is rebuilt;
    // equal counts need only the repaint.
    if (m_view->verticalHeader()->count() != model.rowCount())
        m_view->verticalHeader()->reset();
    if (m_view->horizontalHeader()->count() != model.columnCount())
        m_view->horizontalHeader()->reset();
    m_view->viewport()->update();
}

void QZInspectorTableTab::deleteCue()
{
    m_ops.deleteRows(selectedRows());
}

void QZInspectorTableTab::cut()
{
    m_ops.cutRows(selectedRows());
}

void QZInspectorTableTab::copy()
{
    m_ops.copyRows(selectedRows());
}

void QZInspectorTableTab::exportChannelData()
{
    if (!m_view)
        return;
    // Copied, so the callback needs nothing from this tab when the path arrives.
    const auto write = m_ops.exportCSV;
    TablePrinting::chooseSavePath(m_view->window(), m_exportName + QStringLiteral(".csv"),
                                  QStringLiteral("CSV (*.csv)"), [write](const QString &path) {
                                      if (!write(path))
                                          CTLog::log(QStringLiteral("Could not write the table to %1").arg(path));
                                  });
}

} // namespace tessaline
