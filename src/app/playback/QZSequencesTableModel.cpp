#include "app/playback/QZSequencesTableModel.h"

#include "app/playback/QZSequencesWindowController.h"
#include "playback/QZSequence.h"
#include "playback/QZSequenceList.h"

namespace tessaline {

QZSequencesTableModel::QZSequencesTableModel(QZSequencesWindowController &controller, QObject *parent)
    : QZInspectorTableModel({QStringLiteral("Sequence"), QStringLiteral("Elapsed")}, parent), m_controller(controller)
{
}

void QZSequencesTableModel::clocksChanged()
{
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, ElapsedColumn), index(rowCount() - 1, ElapsedColumn), {Qt::DisplayRole});
}

qint64 QZSequencesTableModel::rows() const
{
    return m_controller.sequenceList().numberOfSequences();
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
