#pragma once

#include "app/tables/ShowTableModel.h"

namespace tessaline {

class QZCueListWindowController;

// The cue sheet as an item model: number, "when" and "what" cells computed
// from the controller on demand, each row's measured height as its size
// hint, text edits handed to the controller, a reset on every reload.
// Holds the controller unretained (it outlives the model). Main thread.
class QZCueListTableModel : public ShowTableModel
{
public:
    explicit QZCueListTableModel(QZCueListWindowController &controller, QObject *parent = nullptr);
    ~QZCueListTableModel() override;

    QZCueListWindowController &controller() const { return m_controller; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QZCueListWindowController &m_controller;
};

} // namespace tessaline
