#include "app/playback/QZSequencesTableModel.h"

#include "app/playback/QZSequencesWindowController.h"
#include "playback/QZSequence.h"
#include "playback/QZSequenceList.h"

namespace tessaline {

QZSequencesTableModel::QZSequencesTableModel(QZSequencesWindowController &controller, QObject *parent)
    : QAbstractTableModel(parent), m_controller(controller)
{
}

void QZSequencesTableModel::reset()
{
    beginResetModel();
    endResetModel();
}

void QZSequencesTableModel::clocksChanged()
{
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, ElapsedColumn), index(rowCount() - 1, ElapsedColumn), {Qt::DisplayRole});
}

int QZSequencesTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_controller.sequenceList().numberOfSequences());
}

int QZSequencesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant QZSequencesTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const auto sequence = m_controller.sequenceList().sequenceAtIndex(index.row());
    if (!sequence)
        return {};
    return index.column() == ElapsedColumn ? sequence->elapsedString() : sequence->name();
}

QVariant QZSequencesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == ElapsedColumn ? QStringLiteral("Elapsed") : QStringLiteral("Sequence");
}

Qt::ItemFlags QZSequencesTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == NameColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool QZSequencesTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != NameColumn)
        return false;
    m_controller.renameSequenceAtIndex(index.row(), value.toString());
    return true;
}

} // namespace tessaline
