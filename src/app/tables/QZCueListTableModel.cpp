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
    m_controller.setReloadHandler([this] { refresh(); });
    refresh(); // the shape the views start from
}

QZCueListTableModel::~QZCueListTableModel()
{
    m_controller.setReloadHandler(nullptr);
}

int QZCueListTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_controller.numberOfRows());
}

int QZCueListTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Controller::ColumnCount;
}

QVariant QZCueListTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const auto column = Controller::Column(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_controller.textForColumnRow(column, index.row());
    case Qt::SizeHintRole:
        return QSize(int(m_controller.columnWidth(column)), int(std::ceil(m_controller.heightOfRow(index.row()))));
    case Qt::FontRole:
        return PrintableSheet::sheetFont();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignTop);
    default:
        return {};
    }
}

bool QZCueListTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    return m_controller.setTextForColumnRow(Controller::Column(index.column()), index.row(), value.toString());
}

QVariant QZCueListTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    static const char *const titles[] = {"Cue", "When", "What"};
    return section >= 0 && section < Controller::ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

Qt::ItemFlags QZCueListTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() != Controller::NumberColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

} // namespace tessaline
