#include "app/tables/QZGroupSubListTableModel.h"

#include "app/tables/QZGroupSubListWindowController.h"

namespace tessaline {

QZGroupSubListTableModel::QZGroupSubListTableModel(QZGroupSubListWindowController &controller, QObject *parent)
    : ShowTableModel(parent), m_controller(controller)
{
    m_controller.setReloadHandler([this] { refresh(); });
    refresh(); // the shape the views start from
}

QZGroupSubListTableModel::~QZGroupSubListTableModel()
{
    m_controller.setReloadHandler(nullptr);
}

int QZGroupSubListTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_controller.numberOfRows());
}

int QZGroupSubListTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_controller.columns().size());
}

QVariant QZGroupSubListTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_controller.valueForColumnRow(m_controller.columns().value(index.column()), index.row());
}

bool QZGroupSubListTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    return m_controller.setValueForColumnRow(m_controller.columns().value(index.column()), index.row(),
                                             value.toString());
}

QVariant QZGroupSubListTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section >= m_controller.columns().size())
        return {};
    return QZGroupSubListWindowController::titleOfColumn(m_controller.columns().value(section));
}

Qt::ItemFlags QZGroupSubListTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

} // namespace tessaline
