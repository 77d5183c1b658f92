#include "app/playback/QZFaderPresetsTableModel.h"

#include "app/playback/QZFaderSetupSheetController.h"

namespace tessaline {

namespace {
constexpr int kPresetColumn = 0;
}

QZFaderPresetsTableModel::QZFaderPresetsTableModel(QZFaderSetupSheetController &controller, QObject *parent)
    : QAbstractTableModel(parent), m_controller(controller)
{
}

int QZFaderPresetsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_controller.presets().size());
}

int QZFaderPresetsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant QZFaderPresetsTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_controller.presets().size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return index.column() == kPresetColumn ? m_controller.presets()[index.row()]
                                           : m_controller.detailForPresetAtRow(index.row());
}

bool QZFaderPresetsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != kPresetColumn)
        return false;
    m_controller.setPresetAtRow(index.row(), value.toString());
    Q_EMIT dataChanged(index, this->index(index.row(), 1));
    return true;
}

QVariant QZFaderPresetsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == kPresetColumn ? QStringLiteral("Preset") : QStringLiteral("Detail");
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags QZFaderPresetsTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == kPresetColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

void QZFaderPresetsTableModel::reset()
{
    beginResetModel();
    endResetModel();
}

} // namespace tessaline
