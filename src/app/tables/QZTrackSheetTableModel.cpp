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
    m_controller.setReloadHandler([this] { resetWith([this] { loadColors(); }); });
    refresh(); // the shape the views start from
}

QZTrackSheetTableModel::~QZTrackSheetTableModel()
{
    m_controller.setReloadHandler(nullptr);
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

int QZTrackSheetTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_controller.numberOfRows());
}

int QZTrackSheetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_controller.numberOfChannelColumns()) + 1;
}

QVariant QZTrackSheetTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const qint64 channel = channelOfColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return channel == 0 ? m_controller.numberStringForRow(index.row())
                            : m_controller.levelStringForChannelRow(channel, index.row());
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

bool QZTrackSheetTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const qint64 channel = channelOfColumn(index.column());
    if (!index.isValid() || role != Qt::EditRole || channel == 0)
        return false;
    return m_controller.setLevelForChannelRow(channel, index.row(), value.toString());
}

QVariant QZTrackSheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    if (section == 0) {
        static const char *const titles[] = {"Cue", "Group", "Sub"};
        return QString::fromLatin1(titles[m_controller.mode()]);
    }
    return QString::number(channelOfColumn(section));
}

Qt::ItemFlags QZTrackSheetTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() > 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

} // namespace tessaline
