#include "app/playback/QZFaderConfigurationsTableModel.h"

#include "app/playback/QZFadersController.h"

namespace tessaline {

QZFaderConfigurationsTableModel::QZFaderConfigurationsTableModel(QZFadersController &controller, QObject *parent)
    : QZInspectorTableModel({QStringLiteral("Configuration")}, parent), m_controller(controller)
{
}

qint64 QZFaderConfigurationsTableModel::rows() const
{
    return m_controller.numberOfConfigurations();
}

QVariant QZFaderConfigurationsTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return m_controller.nameOfConfigurationAtIndex(index.row());
}

Qt::ItemFlags QZFaderConfigurationsTableModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool QZFaderConfigurationsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return false;
    m_controller.renameConfigurationAtIndex(index.row(), value.toString());
    return true;
}

} // namespace tessaline
