#include "app/playback/QZEffectsTableModel.h"

#include "app/playback/QZEffectsWindowController.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"

namespace tessaline {

namespace {
constexpr int kMarkColumn = 0;
}

QZEffectsTableModel::QZEffectsTableModel(QZEffectsWindowController &controller, QObject *parent)
    : QAbstractTableModel(parent), m_controller(controller)
{
}

int QZEffectsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_controller.list().numberOfEffects());
}

int QZEffectsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant QZEffectsTableModel::data(const QModelIndex &index, int role) const
{
    const auto effect = m_controller.list().effectAtIndex(index.row());
    if (!effect || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.column() == kMarkColumn)
        return effect->effectIsRunning() ? QStringLiteral("\u25c7") : QString();
    return effect->name();
}

bool QZEffectsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() == kMarkColumn)
        return false;
    m_controller.renameEffectAtIndex(index.row(), value.toString());
    Q_EMIT dataChanged(index, index);
    return true;
}

QVariant QZEffectsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == kMarkColumn ? QString() : QStringLiteral("Effect");
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags QZEffectsTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() != kMarkColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

void QZEffectsTableModel::reset()
{
    beginResetModel();
    endResetModel();
}

} // namespace tessaline
