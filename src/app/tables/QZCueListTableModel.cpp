/*
 * Adapts the cue sheet controller to an item model: the base class gets closures for counts,
 * titles, texts and edits, while size, font and alignment are answered here. No cell text is
 * stored, so a cell shows what the controller gives at the moment it is asked. The controller's
 * reload listeners go to the base class along with the closures.
 */
#include "app/tables/QZCueListTableModel.h"

#include "app/tables/PrintableSheet.h"
#include "app/tables/QZCueListWindowController.h"

#include <QFont>
#include <QSize>

#include <cmath>

namespace tessaline {

using Controller = QZCueListWindowController;

namespace {

// The closures hold the controller by reference and run long after this function has returned.
ShowTableCells cueSheetCells(Controller &c)
{
    return {
        .rows = [&c] { return c.numberOfRows(); },
        .columns = [] { return int(Controller::ColumnCount); },
        .title = [](int column) { return Controller::titleOfColumn(Controller::Column(column)); },
        .text = [&c](int row, int column) { return c.textForColumnRow(Controller::Column(column), row); },
        .setText = [&c](int row, int column, const QString &text) {
            return c.setTextForColumnRow(Controller::Column(column), row, text);
        },
        .editable = [](int column) { return column != Controller::NumberColumn; },
    };
}

} // namespace

QZCueListTableModel::QZCueListTableModel(QZCueListWindowController &controller, QObject *parent)
    : ShowTableModel(cueSheetCells(controller), controller.reloadListeners(), parent), m_controller(controller)
{
}

QVariant QZCueListTableModel::cellData(const QModelIndex &index, int role) const
{
    switch (role) {
    case Qt::SizeHintRole: {
        const auto column = Controller::Column(index.column());
        // The first height asked for after a reload measures the whole sheet. Heights are rounded
        // up, 30.2 to 31, so that the last line of text is not cut.
        return QSize(int(m_controller.columnWidth(column)), int(std::ceil(m_controller.heightOfRow(index.row()))));
    }
    case Qt::FontRole:
        return PrintableSheet::sheetFont();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignTop);
    default:
        return {};
    }
}

} // namespace tessaline
