#pragma once

#include <QAbstractTableModel>

namespace tessaline {

class QZChannelTabController;

// The parameter table of the channel controls: the parameter's name and its
// level, the level editable. Holds no copies: cells come from the
// controller's level list, edits go to the controller (which refuses levels
// outside 0 to 100). Main thread.
class QZChannelLevelTableModel : public QAbstractTableModel
{
public:
    enum Column { TitleColumn = 0, LevelColumn = 1 };

    explicit QZChannelLevelTableModel(QZChannelTabController &controller, QObject *parent = nullptr);

    // The controller's list was rebuilt.
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    QZChannelTabController &m_controller;
};

} // namespace tessaline
