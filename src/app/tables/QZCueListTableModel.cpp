#include "app/tables/QZCueListTableModel.h"

#include "app/tables/PrintableSheet.h"
#include "app/tables/QZCueListWindowController.h"

#include <QFont>
#include <QSize>

#include <cmath>

namespace tessaline {

using Controller = QZCueListWindowController;

QZCueListTableModel::QZCueListTableModel(QZCueListWindowController &controller, QObject *parent)
    : ShowTableModel(parent), m_controller(controller)
{
    follow(m_controller.reloadListeners());
}

qsizetype QZCueListTableModel::rows() const
{
    return m_controller.numberOfRows();
}

int QZCueListTableModel::columns() const
{
    return Controller::ColumnCount;
}

QString QZCueListTableModel::columnTitle(int column) const
{
    static const char *const titles[] = {"Cue", "When", "What"};
    return QString::fromLatin1(titles[column]);
}

QString QZCueListTableModel::cellText(int row, int column) const
{
    return m_controller.textForColumnRow(Controller::Column(column), row);
}

bool QZCueListTableModel::setCellText(int row, int column, const QString &text)
{
    return m_controller.setTextForColumnRow(Controller::Column(column), row, text);
}

bool QZCueListTableModel::isEditableColumn(int column) const
{
    return column != Controller::NumberColumn;
}

QVariant QZCueListTableModel::cellData(const QModelIndex &index, int role) const
{
    switch (role) {
    case Qt::SizeHintRole: {
        const auto column = Controller::Column(index.column());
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
