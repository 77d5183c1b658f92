#include "app/playback/QZSequenceActionsTableModel.h"

#include "app/playback/QZSequencesWindowController.h"
#include "cues/QZCueAction.h"

namespace tessaline {

QZSequenceActionsTableModel::QZSequenceActionsTableModel(QZSequencesWindowController &controller, QObject *parent)
    : QZInspectorTableModel({QStringLiteral("Action"), QStringLiteral("Parameter")}, parent), m_controller(controller)
{
}

qint64 QZSequenceActionsTableModel::rows() const
{
    return m_controller.numberOfActions();
}

QVariant QZSequenceActionsTableModel::data(const QModelIndex &index, int role) const
{
    const auto action = m_controller.actionAtIndex(index.row());
    if (!action || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.column() == ParameterColumn)
        return action->parameterForTable();
    const int position = action->menuIndexForSequenceActionType();
    if (role == Qt::EditRole)
        return position;
    // A kind the popup does not offer shows as it is written.
    const QStringList titles = QZSequencesWindowController::actionTypeTitles();
    return position >= 1 && position <= titles.size() ? titles[position - 1]
                                                      : action->stringValue().section(QLatin1Char(':'), 0, 0);
}

Qt::ItemFlags QZSequenceActionsTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    const auto action = m_controller.actionAtIndex(index.row());
    if (action && (index.column() == TypeColumn || action->canEditParameter()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool QZSequenceActionsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !m_controller.actionAtIndex(index.row()))
        return false;
    if (index.column() == TypeColumn)
        m_controller.setActionTypeMenuIndexAtIndex(index.row(), value.toInt());
    else
        m_controller.setActionParameterAtIndex(index.row(), value.toString());
    return true;
}

} // namespace tessaline
