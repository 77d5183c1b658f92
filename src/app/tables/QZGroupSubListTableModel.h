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

    QZGroupSubListWindowController &controller() const { return m_controller; }

private:
    QZGroupSubListWindowController &m_controller;
};

} // namespace tessaline
