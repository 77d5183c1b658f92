#include "app/tables/QZTrackSheetTableModel.h"

#include "app/tables/QZTrackSheetWindowController.h"
#include "document/QZDisplayConfig.h"

#include <QBrush>

namespace tessaline {

namespace {

QColor roleColor(QZDisplayConfig::ColorRole role)
{
    const auto color = QZDisplayConfig::preferedColor(role);
    return (color ? *color : QZDisplayConfig::defaultColorForRole(role)).toQColor();
}

} // namespace

QZTrackSheetTableModel::QZTrackSheetTableModel(QZTrackSheetWindowController &controller, QObject *parent)
    : ShowTableModel(parent), m_controller(controller)
{
    loadColors();
    follow(m_controller.reloadListeners());
}

void QZTrackSheetTableModel::reloaded()
{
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
    return column < 1 ? 0 : m_controller.channelForColumn(column - 1);
}

qsizetype QZTrackSheetTableModel::rows() const
{
    return m_controller.numberOfRows();
}

int QZTrackSheetTableModel::columns() const
{
    return int(m_controller.numberOfChannelColumns()) + 1;
}

QString QZTrackSheetTableModel::columnTitle(int column) const
{
    if (column == 0) {
        static const char *const titles[] = {"Cue", "Group", "Sub"};
        return QString::fromLatin1(titles[m_controller.mode()]);
    }
    return QString::number(channelOfColumn(column));
}

QString QZTrackSheetTableModel::cellText(int row, int column) const
{
    const qint64 channel = channelOfColumn(column);
    return channel == 0 ? m_controller.numberStringForRow(row) : m_controller.levelStringForChannelRow(channel, row);
}

bool QZTrackSheetTableModel::setCellText(int row, int column, const QString &text)
{
    const qint64 channel = channelOfColumn(column);
    return channel != 0 && m_controller.setLevelForChannelRow(channel, row, text);
}

bool QZTrackSheetTableModel::isEditableColumn(int column) const
{
    return column > 0;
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
