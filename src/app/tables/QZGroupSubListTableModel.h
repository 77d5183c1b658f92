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

protected:
    qsizetype rows() const override;
    int columns() const override;
    QString columnTitle(int column) const override;
    QString cellText(int row, int column) const override;
    bool setCellText(int row, int column, const QString &text) override;

private:
    QZGroupSubListWindowController &m_controller;
};

} // namespace tessaline
