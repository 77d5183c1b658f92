#include "app/tables/QZCueTimesTableModel.h"

#include "app/tables/QZCueTimesWindowController.h"

#include <QBrush>
#include <QColor>

namespace tessaline {

QZCueTimesTableModel::QZCueTimesTableModel(QZCueTimesWindowController &controller, QObject *parent)
    : ShowTableModel(parent), m_controller(controller)
{
    m_controller.setReloadHandler([this] { refresh(); });
    refresh(); // the shape the views start from
}

QZCueTimesTableModel::~QZCueTimesTableModel()
{
    m_controller.setReloadHandler(nullptr);
}

void QZCueTimesTableModel::setDarkAppearance(bool dark)
{
    m_dark = dark;
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

QString QZCueTimesTableModel::identifierOfColumn(int column) const
{
    return m_controller.columns().value(column).identifier;
}

int QZCueTimesTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_controller.numberOfRows());
}

int QZCueTimesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_controller.columns().size());
}

QVariant QZCueTimesTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_controller.valueForColumnRow(identifierOfColumn(index.column()), index.row());
    case Qt::BackgroundRole: {
        const bool blackout = m_controller.isBlackoutRow(index.row());
        if (m_dark)
            return QBrush(blackout ? QColor(Qt::black) : QColor::fromRgbF(0.1f, 0.1f, 0.1f));
        return QBrush(blackout ? QColor::fromRgbF(0.95f, 0.95f, 0.95f) : QColor(Qt::white));
    }
    case Qt::ForegroundRole:
        return QBrush(m_dark ? QColor(Qt::white) : QColor(Qt::black));
    default:
        return {};
    }
}

bool QZCueTimesTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    return m_controller.setValueForColumnRow(identifierOfColumn(index.column()), index.row(), value.toString());
}

QVariant QZCueTimesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return QZCueTimesWindowController::labelForTableColumnIdentifier(identifierOfColumn(section));
}

Qt::ItemFlags QZCueTimesTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

} // namespace tessaline
