/*
 * Presents the cue times table as an item model, with closures for counts, titles, texts and edits
 * given to the base class. A column's position is turned into its identifier at each call, since
 * the user can add and remove columns while the model lives. Row colours and header tips are
 * answered here, and the dark setting affects nothing but colours.
 */
#include "app/tables/QZCueTimesTableModel.h"

#include "app/tables/QZCueTimesWindowController.h"

#include <QBrush>
#include <QColor>

namespace tessaline {

namespace {

QString identifierOf(const QZCueTimesWindowController &c, int column)
{
    // A position past the last column gives an empty identifier, which the controller answers with
    // empty titles and texts.
    return c.columns().value(column).identifier;
}

ShowTableCells cueTimesCells(QZCueTimesWindowController &c)
{
    // Copied into the closures below, while the controller itself stays a reference.
    auto identifier = [&c](int column) { return identifierOf(c, column); };
    return {
        .rows = [&c] { return c.numberOfRows(); },
        .columns = [&c] { return int(c.columns().size()); },
        .title = [identifier](int column) {
            return QZCueTimesWindowController::labelForTableColumnIdentifier(identifier(column));
        },
        .text = [&c, identifier](int row, int column) { return c.valueForColumnRow(identifier(column), row); },
        .setText = [&c, identifier](int row, int column, const QString &text) {
            return c.setValueForColumnRow(identifier(column), row, text);
        },
        .rowTitle = [](int row) { return QVariant(row + 1); },
    };
}

} // namespace

QZCueTimesTableModel::QZCueTimesTableModel(QZCueTimesWindowController &controller, QObject *parent)
    : ShowTableModel(cueTimesCells(controller), controller.reloadListeners(), parent), m_controller(controller)
{
}

void QZCueTimesTableModel::setDarkAppearance(bool dark)
{
    m_dark = dark;
    // An empty table has no last row to name in the signal, so nothing is sent.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

QString QZCueTimesTableModel::identifierOfColumn(int column) const
{
    return identifierOf(m_controller, column);
}

QVariant QZCueTimesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::ToolTipRole && orientation == Qt::Horizontal) {
        const QString tip = QZCueTimesWindowController::toolTipForTableColumnIdentifier(identifierOf(m_controller, section));
        // An invalid value tells the view that there is no tip at all.
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    return ShowTableModel::headerData(section, orientation, role);
}

QVariant QZCueTimesTableModel::cellData(const QModelIndex &index, int role) const
{
    switch (role) {
    case Qt::BackgroundRole: {
        // Blackout rows are black against 10 percent grey in the dark appearance, and 95 percent
        // grey against white in the light one.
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
