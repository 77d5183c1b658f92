/*
 * Presents the track sheet controller as a table model. A set of callbacks gives the base class
 * sizes, titles, texts and edits, while cellData() adds colours, font and alignment. Both turn a
 * table column into a channel through channelOf(), where 0 stands for the number column. Level
 * colours are cached and read again on reload, not for each cell.
 */
#include "app/tables/QZTrackSheetTableModel.h"

#include "app/tables/QZTrackSheetWindowController.h"
#include "document/QZDisplayConfig.h"

#include <QBrush>

namespace tessaline {

namespace {

QColor roleColor(QZDisplayConfig::ColorRole role)
{
    // A role without a preferred colour falls back to its default.
    const auto color = QZDisplayConfig::preferedColor(role);
    return (color ? *color : QZDisplayConfig::defaultColorForRole(role)).toQColor();
}

// Column 0 is the number column; 0 for it.
qint64 channelOf(const QZTrackSheetWindowController &c, int column)
{
    // Table columns are one ahead of the controller's: column 1 asks it for channel column 0.
    return column < 1 ? 0 : c.channelForColumn(column - 1);
}

// The callbacks keep a reference to the controller and fetch everything when called, so they hold
// no copy of the show that could go stale.
ShowTableCells trackSheetCells(QZTrackSheetWindowController &c)
{
    // The extra column is the number column: 24 channels make 25 columns.
    return {
        .rows = [&c] { return c.numberOfRows(); },
        .columns = [&c] { return int(c.numberOfChannelColumns()) + 1; },
        .title = [&c](int column) {
            if (column == 0) {
                // The controller's mode is the index, so the order must match its values 0, 1 and
                // 2.
                static const char *const titles[] = {"Cue", "Group", "Sub"};
                return QString::fromLatin1(titles[c.mode()]);
            }
            return QString::number(channelOf(c, column));
        },
        .text = [&c](int row, int column) {
            const qint64 channel = channelOf(c, column);
            return channel == 0 ? c.numberStringForRow(row) : c.levelStringForChannelRow(channel, row);
        },
        .setText = [&c](int row, int column, const QString &text) {
            const qint64 channel = channelOf(c, column);
            // Channel 0 returns false before the controller is called, so entry numbers cannot be
            // changed here.
            return channel != 0 && c.setLevelForChannelRow(channel, row, text);
        },
        .editable = [](int column) { return column > 0; },
    };
}

} // namespace

QZTrackSheetTableModel::QZTrackSheetTableModel(QZTrackSheetWindowController &controller, QObject *parent)
    : ShowTableModel(trackSheetCells(controller), controller.reloadListeners(), parent), m_controller(controller)
{
    loadColors();
}

void QZTrackSheetTableModel::reloaded()
{
    // The colours are replaced within the reset, so that views repaint with the new ones.
    resetWith([this] { loadColors(); });
}

void QZTrackSheetTableModel::loadColors()
{
    using Role = QZDisplayConfig::ColorRole;
    m_increased = roleColor(Role::IncreasedLevelDisplay);
    m_decreased = roleColor(Role::DecreasedLevelDisplay);
    m_same = roleColor(Role::StaticLevelDisplay);
}

void QZTrackSheetTableModel::setDarkAppearance(bool dark)
{
    resetWith([this, dark] { m_dark = dark; });
}

qint64 QZTrackSheetTableModel::channelOfColumn(int column) const
{
    return channelOf(m_controller, column);
}

QVariant QZTrackSheetTableModel::cellData(const QModelIndex &index, int role) const
{
    const qint64 channel = channelOfColumn(index.column());
    switch (role) {
    case Qt::BackgroundRole:
        if (channel == 0)
            return {};
        switch (m_controller.changeForChannelRow(channel, index.row())) {
        case QZTrackSheetWindowController::Change::Increased: return QBrush(m_increased);
        case QZTrackSheetWindowController::Change::Decreased: return QBrush(m_decreased);
        case QZTrackSheetWindowController::Change::Same: return QBrush(m_same);
        // The dark setting matters only here, for cells with none of the three level changes.
        default: return QBrush(m_dark ? QColor::fromRgbF(0.1f, 0.1f, 0.1f) : QColor(Qt::white));
        }
    case Qt::FontRole:
        return channel != 0 ? QVariant(m_levelFont) : QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

} // namespace tessaline
