#pragma once

#include "app/tables/ShowTableModel.h"

namespace tessaline {

class QZGroupSubListWindowController;

// The group or sub table as an item model over its controller: cells on
// demand, edits to the controller, a refresh on every reload.
// Holds the controller unretained (it outlives the model). Main thread.
class QZGroupSubListTableModel : public ShowTableModel
{
public:
    explicit QZGroupSubListTableModel(QZGroupSubListWindowController &controller, QObject *parent = nullptr);
    ~QZGroupSubListTableModel() override;

    QZGroupSubListWindowController &controller() const { return m_controller; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QZGroupSubListWindowController &m_controller;
};

} // namespace tessaline
