#include "app/playback/QZEffectStepsTableModel.h"

#include "app/playback/QZEffectsWindowController.h"
#include "platform/CTNumberText.h"
#include "playback/QZEffect.h"

namespace tessaline {

QZEffectStepsTableModel::QZEffectStepsTableModel(QZEffectsWindowController &controller, QObject *parent)
    : QAbstractTableModel(parent), m_controller(controller)
{
}

int QZEffectStepsTableModel::rowCount(const QModelIndex &parent) const
{
    const auto effect = m_controller.currentEffect();
    return parent.isValid() || !effect ? 0 : int(effect->numberOfPresetReferences());
}

int QZEffectStepsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant QZEffectStepsTableModel::data(const QModelIndex &index, int role) const
{
    const auto effect = m_controller.currentEffect();
    if (!effect || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const auto step = effect->presetReferenceAtIndex(index.row());
    return step ? QVariant(QString::number(*step)) : QVariant();
}

bool QZEffectStepsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return false;
    m_controller.setCueStepAtIndex(index.row(), doubleValue(value.toString()));
    Q_EMIT dataChanged(index, index);
    return true;
}

QVariant QZEffectStepsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0) {
        const auto effect = m_controller.currentEffect();
        return effect && effect->useSubs() ? QStringLiteral("Sub List:") : QStringLiteral("Cue List:");
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags QZEffectStepsTableModel::flags(const QModelIndex &) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

void QZEffectStepsTableModel::reset()
{
    beginResetModel();
    endResetModel();
}

} // namespace tessaline
