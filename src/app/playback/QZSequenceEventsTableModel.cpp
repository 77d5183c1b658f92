#include "app/playback/QZSequenceEventsTableModel.h"

#include "app/playback/QZSequencesWindowController.h"

namespace tessaline {

QZSequenceEventsTableModel::QZSequenceEventsTableModel(QZSequencesWindowController &controller, QObject *parent)
    : QZInspectorTableModel({QStringLiteral("Time")}, parent), m_controller(controller)
{
}

qint64 QZSequenceEventsTableModel::rows() const
{
    return m_controller.numberOfEvents();
}

QVariant QZSequenceEventsTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return m_controller.timeStringForEventAtIndex(index.row());
}

Qt::ItemFlags QZSequenceEventsTableModel::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool QZSequenceEventsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return false;
    m_controller.setTimeTextForEventAtIndex(index.row(), value.toString());
    return true;
}

} // namespace tessaline
