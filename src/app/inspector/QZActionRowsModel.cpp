#include "app/inspector/QZActionRowsModel.h"

#include "app/inspector/QZInspectorController.h"
#include "cues/QZCueAction.h"

namespace tessaline {

QZActionRowsModel::QZActionRowsModel(QZInspectorController &controller, QObject *parent)
    : QZInspectorTableModel({QStringLiteral("Action"), QStringLiteral("Parameter")}, parent)
    , m_controller(controller)
{
}

qint64 QZActionRowsModel::rows() const
{
    return m_controller.numberOfActions();
}

QVariant QZActionRowsModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const auto action = m_controller.actionAtIndex(index.row());
    if (!action)
        return {};
    if (index.column() == TypeColumn)
        return action->stringValue().section(QLatin1Char(':'), 0, 0);
    return action->parameterForTable();
}

Qt::ItemFlags QZActionRowsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    const auto action = m_controller.actionAtIndex(index.row());
    if (index.column() == ParameterColumn && action && action->canEditParameter())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool QZActionRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const auto action = m_controller.actionAtIndex(index.row());
    if (role != Qt::EditRole || index.column() != ParameterColumn || !action || !action->canEditParameter())
        return false;
    m_controller.setActionParameter(action, value.toString());
    return true;
}

} // namespace tessaline
