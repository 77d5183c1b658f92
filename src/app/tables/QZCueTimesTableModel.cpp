#include "app/tables/QZCueTimesTableModel.h"

#include "app/tables/QZCueTimesWindowController.h"

#include <QBrush>
#include <QColor>

namespace tessaline {

QZCueTimesTableModel::QZCueTimesTableModel(QZCueTimesWindowController &controller, QObject *parent)
    : ShowTableModel(parent), m_controller(controller)
{
    follow(m_controller.reloadListeners());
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

qsizetype QZCueTimesTableModel::rows() const
{
    return m_controller.numberOfRows();
}

int QZCueTimesTableModel::columns() const
{
    return int(m_controller.columns().size());
}

QString QZCueTimesTableModel::columnTitle(int column) const
{
    return QZCueTimesWindowController::labelForTableColumnIdentifier(identifierOfColumn(column));
}

QVariant QZCueTimesTableModel::rowTitle(int row) const
{
    return row + 1;
}

QString QZCueTimesTableModel::cellText(int row, int column) const
{
    return m_controller.valueForColumnRow(identifierOfColumn(column), row);
}

bool QZCueTimesTableModel::setCellText(int row, int column, const QString &text)
{
    return m_controller.setValueForColumnRow(identifierOfColumn(column), row, text);
}

QVariant QZCueTimesTableModel::cellData(const QModelIndex &index, int role) const
{
    switch (role) {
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

} // namespace tessaline
