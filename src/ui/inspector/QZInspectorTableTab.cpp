#include "ui/inspector/QZInspectorTableTab.h"

#include "foundation/CTLog.h"
#include "ui/tables/TableEditActions.h"
#include "ui/tables/TablePrinting.h"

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
    if (m_ops.reload)
        m_ops.reload();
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
    const auto write = m_ops.exportCSV;
    TablePrinting::chooseSavePath(m_view->window(), m_exportName + QStringLiteral(".csv"),
                                  QStringLiteral("CSV (*.csv)"), [write](const QString &path) {
                                      if (!write(path))
                                          CTLog::log(QStringLiteral("Could not write the table to %1").arg(path));
                                  });
}

} // namespace tessaline
