#include "app/inspector/QZParameterLevelsTableModel.h"

#include "app/inspector/QZLightTuningController.h"
#include "document/QZCueDocument.h"
#include "patch/QZSubindexList.h"

namespace tessaline {

QZParameterLevelsTableModel::QZParameterLevelsTableModel(QZLightTuningController &controller, QObject *parent)
    : QZInspectorTableModel({QStringLiteral("Parameter"), QStringLiteral("Level")}, parent)
    , m_controller(controller)
{
}

qint64 QZParameterLevelsTableModel::rows() const
{
    return m_controller.levelList().count();
}

QVariant QZParameterLevelsTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const auto &list = m_controller.levelList();
    if (index.column() == TitleColumn) {
        // A parameter patched without a name shows the show's name for it.
        const QString key = list.keyAtIndex(index.row());
        if (!key.isEmpty())
            return key;
        const qint64 subindex = list.subindexAtIndex(index.row());
        const QString standard = QZSubindexList::keyForStandardSubindex(subindex);
        return standard.isEmpty() ? m_controller.document().titleForSubindex(subindex) : standard;
    }
    return QZLightTuningController::levelText(list.levelForIndex(index.row()));
}

Qt::ItemFlags QZParameterLevelsTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == LevelColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool QZParameterLevelsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() != LevelColumn)
        return false;
    return m_controller.setLevelTextAtIndex(value.toString(), index.row());
}

} // namespace tessaline
