/*
 * Answers a flat table's size and header from the fixed titles and the subclass's rows(), which is
 * asked again at each call.
 */
#include "app/inspector/QZInspectorTableModel.h"

namespace tessaline {

QZInspectorTableModel::QZInspectorTableModel(QStringList columnTitles, QObject *parent)
    : QAbstractTableModel(parent)
    , m_titles(std::move(columnTitles))
{
}

void QZInspectorTableModel::reload()
{
    // The reset makes attached views ask for rows and data again, dropping their selection and
    // current cell.
    beginResetModel();
    endResetModel();
}

int QZInspectorTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows());
}

int QZInspectorTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant QZInspectorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return m_titles.value(section);
}

} // namespace tessaline
