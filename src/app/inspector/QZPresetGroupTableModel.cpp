#include "app/inspector/QZPresetGroupTableModel.h"

#include "app/inspector/QZInspectorController.h"

#include <QMimeData>

namespace tessaline {

QZPresetGroupTableModel::QZPresetGroupTableModel(QZInspectorController &controller, QObject *parent)
    : QZInspectorTableModel({QStringLiteral("Group"), QStringLiteral("What")}, parent)
    , m_controller(controller)
{
}

qint64 QZPresetGroupTableModel::rows() const
{
    return m_controller.numberOfPresets();
}

QVariant QZPresetGroupTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return index.column() == NameColumn ? m_controller.presetAtIndex(index.row())
                                        : m_controller.presetWhatAtIndex(index.row());
}

Qt::ItemFlags QZPresetGroupTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index) | Qt::ItemIsDropEnabled;
    if (index.isValid())
        flags |= Qt::ItemIsDragEnabled;
    if (index.column() == NameColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool QZPresetGroupTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != NameColumn)
        return false;
    const bool set = m_controller.setPresetAtIndex(value.toString(), index.row());
    // The row shows what the cue holds either way.
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), 1));
    return set;
}

QStringList QZPresetGroupTableModel::mimeTypes() const
{
    return {QString::fromLatin1(kDragType)};
}

QMimeData *QZPresetGroupTableModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    int first = indexes.first().row();
    for (const QModelIndex &index : indexes)
        first = std::min(first, index.row());
    auto *data = new QMimeData; // handed to the drag, which owns it
    data->setData(QString::fromLatin1(kDragType), QByteArray::number(first));
    return data;
}

Qt::DropActions QZPresetGroupTableModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

bool QZPresetGroupTableModel::dropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                                           const QModelIndex &parent)
{
    if (!data || !data->hasFormat(QString::fromLatin1(kDragType)))
        return false;
    bool ok = false;
    const qint64 from = data->data(QString::fromLatin1(kDragType)).toLongLong(&ok);
    if (!ok)
        return false;
    const qint64 to = row >= 0 ? row : parent.isValid() ? parent.row() : m_controller.numberOfPresets();
    m_controller.movePresetAtIndexToIndex(from, to);
    reload();
    // The move is done here; the view removes nothing.
    return false;
}

} // namespace tessaline
