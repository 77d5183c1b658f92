#pragma once

#include "app/tables/ShowTableModel.h"

namespace tessaline {

class QZCueListWindowController;

// The cue sheet as an item model: number, "when" and "what" cells computed
// from the controller on demand, each row's measured height as its size
// hint, text edits handed to the controller, a refresh on every reload.
// Holds the controller unretained (it outlives the model). Main thread.
class QZCueListTableModel : public ShowTableModel
{
public:
    explicit QZCueListTableModel(QZCueListWindowController &controller, QObject *parent = nullptr);

    QZCueListWindowController &controller() const { return m_controller; }

protected:
    QVariant cellData(const QModelIndex &index, int role) const override;

private:
    QZCueListWindowController &m_controller;
};

} // namespace tessaline
