#pragma once

#include <QAbstractTableModel>

namespace tessaline {

class QZEffectsWindowController;

// The effects table: column "mk" marks a running effect with "◇", column
// "fx" shows the name and renames in place. Cells are read from the list
// through the controller; the window resets the model when the list reloads.
// The controller is not owned. Main thread.
class QZEffectsTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit QZEffectsTableModel(QZEffectsWindowController &controller, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void reset();

private:
    QZEffectsWindowController &m_controller;
};

} // namespace tessaline
