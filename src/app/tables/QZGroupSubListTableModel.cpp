/*
 * Feeds a ShowTableModel from the group and sub controller through a set of cell functions, which
 * ask the controller again at each call.
 */
#include "app/tables/QZGroupSubListTableModel.h"

#include "app/tables/QZGroupSubListWindowController.h"

namespace tessaline {

namespace {

using Controller = QZGroupSubListWindowController;

ShowTableCells entryCells(Controller &c)
{
    // Capturing c binds to the controller itself, not to the parameter, so the functions stay
    // usable after this one returns. An index outside the columns gives a default Column value.
    auto column = [&c](int index) { return c.columns().value(index); };
    return {
        .rows = [&c] { return c.numberOfRows(); },
        .columns = [&c] { return int(c.columns().size()); },
        .title = [column](int index) { return Controller::titleOfColumn(column(index)); },
        .text = [&c, column](int row, int index) { return c.valueForColumnRow(column(index), row); },
        .setText = [&c, column](int row, int index, const QString &text) {
            return c.setValueForColumnRow(column(index), row, text);
        },
    };
}

} // namespace

QZGroupSubListTableModel::QZGroupSubListTableModel(QZGroupSubListWindowController &controller, QObject *parent)
    : ShowTableModel(entryCells(controller), controller.reloadListeners(), parent), m_controller(controller)
{
}

} // namespace tessaline
