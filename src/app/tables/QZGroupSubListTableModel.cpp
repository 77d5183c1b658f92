#include "app/tables/QZGroupSubListTableModel.h"

#include "app/tables/QZGroupSubListWindowController.h"

namespace tessaline {

QZGroupSubListTableModel::QZGroupSubListTableModel(QZGroupSubListWindowController &controller, QObject *parent)
    : ShowTableModel(parent), m_controller(controller)
{
    follow(m_controller.reloadListeners());
}

qsizetype QZGroupSubListTableModel::rows() const
{
    return m_controller.numberOfRows();
}

int QZGroupSubListTableModel::columns() const
{
    return int(m_controller.columns().size());
}

QString QZGroupSubListTableModel::columnTitle(int column) const
{
    return QZGroupSubListWindowController::titleOfColumn(m_controller.columns().value(column));
}

QString QZGroupSubListTableModel::cellText(int row, int column) const
{
    return m_controller.valueForColumnRow(m_controller.columns().value(column), row);
}

bool QZGroupSubListTableModel::setCellText(int row, int column, const QString &text)
{
    return m_controller.setValueForColumnRow(m_controller.columns().value(column), row, text);
}

} // namespace tessaline
