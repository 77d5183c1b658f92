#include "app/playback/QZSequenceEventsTableModel.h"

#include "app/playback/QZSequencesWindowController.h"

namespace tessaline {

QZSequenceEventsTableModel::QZSequenceEventsTableModel(QZSequencesWindowController &controller, QObject *parent)
    : QAbstractTableModel(parent), m_controller(controller)
{
}

void QZSequenceEventsTableModel::reset()
{
    beginResetModel();
    endResetModel();
}

int QZSequenceEventsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_controller.numberOfEvents());
}

int QZSequenceEventsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant QZSequenceEventsTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return m_controller.timeStringForEventAtIndex(index.row());
}

QVariant QZSequenceEventsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section != 0)
        return {};
    return QStringLiteral("Time");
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
