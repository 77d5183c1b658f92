/*
 * Presents the current channel effect as a two-level tree and passes cell edits on to the
 * controller's step editor. No copy of the effect is kept: counts, texts and levels are asked for
 * at each call, and an index carries only its position and its channel row. The two static
 * decoders turn an index back into a row and subchannel pair, which reading and editing then use.
 * Since indexes hold bare numbers, a change in the number of rows or steps has to be followed by
 * reset() before a view goes on using old ones.
 */
#include "app/playback/QZEffectChannelStepsModel.h"

#include "app/playback/QZEffectsWindowController.h"
#include "platform/CTNumberText.h"
#include "playback/QZChannelBasedEffect.h"
#include "playback/QZEffectSubchannel.h"

#include <QFont>

namespace tessaline {

// A parameter's index carries its channel row + 1 as internal id; a
// channel row's carries 0.
QZEffectChannelStepsModel::QZEffectChannelStepsModel(QZEffectsWindowController &controller, QObject *parent)
    : QAbstractItemModel(parent), m_controller(controller)
{
}

int QZEffectChannelStepsModel::channelRowOf(const QModelIndex &index)
{
    if (!index.isValid())
        return -1;
    // Subchannel 2 of channel row 3 carries id 4 and gives 3; a channel row carries 0 and gives
    // its own row.
    return index.internalId() ? int(index.internalId()) - 1 : index.row();
}

int QZEffectChannelStepsModel::subchannelOf(const QModelIndex &index)
{
    return index.isValid() && index.internalId() ? index.row() : -1;
}

QModelIndex QZEffectChannelStepsModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks against rowCount and columnCount, so a subchannel can never become a parent
    // here.
    if (!hasIndex(row, column, parent))
        return {};
    // Without the + 1, the children of channel row 0 would carry id 0 and pass for channel rows.
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row() + 1) : quintptr(0));
}

QModelIndex QZEffectChannelStepsModel::parent(const QModelIndex &index) const
{
    if (!index.isValid() || !index.internalId())
        return {};
    // Column 0, because rowCount gives children to that column only.
    return createIndex(int(index.internalId()) - 1, 0, quintptr(0));
}

int QZEffectChannelStepsModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid()) {
        const auto effect = m_controller.currentChannelEffect();
        return effect ? int(effect->numberOfEffectChannels()) : 0;
    }
    // Ends the tree at two levels: a subchannel has no children, and a channel row has them under
    // its first column alone.
    if (parent.internalId() || parent.column() != 0)
        return 0;
    const QZEffectChannel *row = m_controller.channelSteps().channelRow(parent.row());
    return row ? int(row->numberOfSubchannels()) : 0;
}

int QZEffectChannelStepsModel::columnCount(const QModelIndex &) const
{
    const auto effect = m_controller.currentChannelEffect();
    // The two fixed columns stay even when no channel effect is current.
    return kFirstStepColumn + (effect ? int(effect->steps()) : 0);
}

QVariant QZEffectChannelStepsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::FontRole && index.column() >= kFirstStepColumn) {
        QFont font;
        font.setPointSize(10);
        return font;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int row = channelRowOf(index);
    const int sub = subchannelOf(index);
    if (sub < 0) {
        const QZEffectChannel *channel = m_controller.channelSteps().channelRow(row);
        return channel && index.column() == kChannelColumn ? QVariant(stringWithFormat("%i", int(channel->channel())))
                                                           : QVariant();
    }
    if (index.column() == kSubchannelColumn)
        return m_controller.channelSteps().subchannelTitle(row, sub);
    const QZEffectSubchannel *subchannel = m_controller.channelSteps().subchannel(row, sub);
    if (!subchannel || index.column() < kFirstStepColumn)
        return {};
    // Steps are looked up by a zero-based decimal text: column 2, headed "1", asks for "0".
    return subchannel->stepValueForIdent(QString::number(index.column() - kFirstStepColumn));
}

bool QZEffectChannelStepsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const int row = channelRowOf(index);
    const int sub = subchannelOf(index);
    const QString text = value.toString();
    // The same split of cells as in flags(): a channel row takes a number, a subchannel row takes
    // a title or levels.
    if (sub < 0 && index.column() == kChannelColumn)
        m_controller.channelSteps().setRowChannelNumber(row, intValue(text));
    else if (sub >= 0 && index.column() == kSubchannelColumn)
        m_controller.channelSteps().setSubchannelTitle(row, sub, text);
    else if (sub >= 0 && index.column() >= kFirstStepColumn)
        m_controller.channelSteps().setLevelText(row, sub, index.column() - kFirstStepColumn, text);
    else
        return false;
    // Sent even if the editor ignored the value, so that the view reads the cell again and shows
    // what is really stored.
    Q_EMIT dataChanged(index, index);
    return true;
}

QVariant QZEffectChannelStepsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == kChannelColumn)
        return QStringLiteral("channel");
    if (section == kSubchannelColumn)
        return QStringLiteral("subchannel");
    return stringWithFormat("%i", section - kFirstStepColumn + 1);
}

Qt::ItemFlags QZEffectChannelStepsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const bool channelRow = subchannelOf(index) < 0;
    const bool editable = channelRow ? index.column() == kChannelColumn : index.column() != kChannelColumn;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | (editable ? Qt::ItemIsEditable : Qt::NoItemFlags);
}

void QZEffectChannelStepsModel::reset()
{
    // Nothing is refreshed between the two calls, as no data is held; the pair makes views drop
    // their indexes and ask for the counts anew.
    beginResetModel();
    endResetModel();
}

} // namespace tessaline
