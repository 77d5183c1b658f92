#pragma once

#include <QAbstractItemModel>

namespace tessaline {

class QZEffectsWindowController;

// The channel steps of the current channel effect as an outline: top rows
// are the effect's channels, each holding its parameters. Columns "channel"
// (a channel row's number), "subchannel" (a parameter's title), then one
// column per step ("1", "2", ...) showing a parameter's level there, empty
// for none. Edits go through the controller, each one undo step. Cells are
// computed from the effect on demand; the window resets the model when the
// list reloads.
// The controller is not owned. Main thread.
class QZEffectChannelStepsModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static constexpr int kChannelColumn = 0;
    static constexpr int kSubchannelColumn = 1;
    static constexpr int kFirstStepColumn = 2;

    explicit QZEffectChannelStepsModel(QZEffectsWindowController &controller, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void reset();

    // The effect row an index belongs to (a parameter's row counts as its
    // channel's), and the parameter's index in it (-1 for a channel row).
    static int channelRowOf(const QModelIndex &index);
    static int subchannelOf(const QModelIndex &index);

private:
    QZEffectsWindowController &m_controller;
};

} // namespace tessaline
