/*
 * Shows a table whose cells are fetched through the functions in m_source whenever they are asked
 * for, while the row count comes from the stored m_shownRows. Views therefore keep a steady number
 * of rows until a model reset takes a new count from the source. Edits travel the other way
 * through setValue, whose answer goes back to the base model. A reload repaints the cells when the
 * count still matches, and otherwise queues a reset.
 */
#include "app/tables/QZFunctionTableModel.h"

#include <QTimer>

namespace tessaline {

QZFunctionTableModel::QZFunctionTableModel(QStringList identifiers, QStringList titles, Source source,
                                           QObject *parent)
    : ColumnTableModel([this] { return qint64(m_shownRows); }, columnsFor(identifiers, titles), parent),
      m_identifiers(std::move(identifiers)), m_source(std::move(source))
{
    m_shownRows = sourceRows();
}

std::vector<TableColumn> QZFunctionTableModel::columnsFor(const QStringList &identifiers, const QStringList &titles)
{
    // The source is read when asked, so detach() reaches every column.
    std::vector<TableColumn> columns;
    // The identifiers alone decide how many columns there are; a missing title comes out as an
    // empty string.
    for (int column = 0; column < identifiers.size(); ++column) {
        const QString id = identifiers.at(column);
        columns.push_back(
            {.title = titles.value(column),
             .value = [this, id](int row) -> QVariant {
                 return m_source.value ? QVariant(m_source.value(id, row)) : QVariant();
             },
             .setValue =
                 [this, id](int row, const QVariant &value) {
                     return m_source.setValue && m_source.setValue(value.toString(), id, row);
                 },
             .editable = [this, id](int row) { return m_source.editable && m_source.editable(id, row); },
             .editValue = [this, id](int row) -> QVariant {
                 if (m_source.editValue)
                     return m_source.editValue(id, row);
                 return m_source.value ? QVariant(m_source.value(id, row)) : QVariant();
             }});
    }
    return columns;
}

int QZFunctionTableModel::sourceRows() const
{
    return m_source.rows ? m_source.rows() : 0;
}

void QZFunctionTableModel::resetRows()
{
    beginResetModel();
    m_shownRows = sourceRows();
    endResetModel();
}

void QZFunctionTableModel::setRowMover(std::function<bool(int from, int to)> move, std::function<bool()> canMove)
{
    setRowMove(QLatin1String(kRowMimeType),
               [this, move = std::move(move)](int from, int to) {
                   // A refused move returns before the reset, because a reset makes views drop
                   // their selection.
                   if (!move(from, to))
                       return false;
                   resetRows();
                   return true;
               },
               std::move(canMove));
}

void QZFunctionTableModel::setColumns(const QStringList &identifiers, const QStringList &titles)
{
    beginResetModel();
    m_identifiers = identifiers;
    ColumnTableModel::setColumns(columnsFor(identifiers, titles));
    m_shownRows = sourceRows();
    endResetModel();
}

void QZFunctionTableModel::detach()
{
    beginResetModel();
    m_source = {};
    m_shownRows = 0;
    endResetModel();
}

void QZFunctionTableModel::reload()
{
    const int rows = sourceRows();
    if (rows == m_shownRows) {
        // With 3 rows and 4 columns the range runs from (0, 0) to (2, 3); without rows or columns
        // there is no last cell to name.
        if (rows > 0 && !m_identifiers.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(rows - 1, int(m_identifiers.size()) - 1));
        return;
    }
    // A reload may come from inside an edit (the editor is still committing):
    // the reset waits for the event loop so the view never loses an editor
    // in use.
    if (m_resetQueued)
        return;
    // Further reloads before the timer fires share this one reset, which reads the count afresh.
    // Until then the old count stands: if 5 rows shrink to 3, the source functions can still be
    // asked for rows 3 and 4.
    m_resetQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_resetQueued = false;
        resetRows();
    });
}

bool QZFunctionTableModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                        const QModelIndex &parent)
{
    ColumnTableModel::dropMimeData(data, action, row, column, parent);
    // The base's answer is dropped, since true would let the view finish the drag as a move and
    // remove the source rows.
    return false;
}

} // namespace tessaline
