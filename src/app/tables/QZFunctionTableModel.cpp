#include "app/tables/QZFunctionTableModel.h"

#include <QMimeData>
#include <QTimer>

namespace tessaline {

QZFunctionTableModel::QZFunctionTableModel(QStringList identifiers, QStringList titles, Source source,
                                           QObject *parent)
    : QAbstractTableModel(parent), m_identifiers(std::move(identifiers)), m_titles(std::move(titles)),
      m_source(std::move(source))
{
    m_shownRows = m_source.rows ? m_source.rows() : 0;
}

void QZFunctionTableModel::setColumns(const QStringList &identifiers, const QStringList &titles)
{
    beginResetModel();
    m_identifiers = identifiers;
    m_titles = titles;
    m_shownRows = m_source.rows ? m_source.rows() : 0;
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
    const int rows = m_source.rows ? m_source.rows() : 0;
    if (rows == m_shownRows) {
        if (rows > 0 && !m_identifiers.isEmpty())
            Q_EMIT dataChanged(index(0, 0), index(rows - 1, int(m_identifiers.size()) - 1));
        return;
    }
    // A reload may come from inside an edit (the editor is still committing):
    // the reset waits for the event loop so the view never loses an editor
    // in use.
    if (m_resetQueued)
        return;
    m_resetQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_resetQueued = false;
        beginResetModel();
        m_shownRows = m_source.rows ? m_source.rows() : 0;
        endResetModel();
    });
}

int QZFunctionTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shownRows;
}

int QZFunctionTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_identifiers.size());
}

QVariant QZFunctionTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || !m_source.value)
        return {};
    return m_source.value(m_identifiers.at(index.column()), index.row());
}

QVariant QZFunctionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section < m_titles.size() ? m_titles.at(section) : QVariant();
}

Qt::ItemFlags QZFunctionTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && m_source.editable && m_source.editable(m_identifiers.at(index.column()), index.row()))
        flags |= Qt::ItemIsEditable;
    if (m_moveRow && (!m_canMove || m_canMove()))
        flags |= index.isValid() ? Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled : Qt::ItemIsDropEnabled;
    return flags;
}

Qt::DropActions QZFunctionTableModel::supportedDropActions() const
{
    return m_moveRow ? Qt::MoveAction : Qt::IgnoreAction;
}

QStringList QZFunctionTableModel::mimeTypes() const
{
    return {QLatin1String(kRowMimeType)};
}

QMimeData *QZFunctionTableModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty() || !m_moveRow)
        return nullptr;
    auto *data = new QMimeData; // the drag owns it
    data->setData(QLatin1String(kRowMimeType), QByteArray::number(indexes.first().row()));
    return data;
}

bool QZFunctionTableModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                        const QModelIndex &parent)
{
    if (!data || action != Qt::MoveAction || !m_moveRow || (m_canMove && !m_canMove()) ||
        !data->hasFormat(QLatin1String(kRowMimeType)))
        return false;
    bool ok = false;
    const int from = data->data(QLatin1String(kRowMimeType)).toInt(&ok);
    if (!ok || from < 0 || from >= m_shownRows)
        return false;
    // Dropped between rows, onto a row, or below the last.
    const int to = row >= 0 ? row : parent.isValid() ? parent.row() : m_shownRows;
    if (m_moveRow(from, to)) {
        beginResetModel();
        m_shownRows = m_source.rows ? m_source.rows() : 0;
        endResetModel();
    }
    // The rows are in their new order already: the view removes nothing.
    return false;
}

bool QZFunctionTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !m_source.setValue)
        return false;
    const bool taken = m_source.setValue(value.toString(), m_identifiers.at(index.column()), index.row());
    // Taken or not, the cell shows what the model holds now.
    Q_EMIT dataChanged(index, index);
    return taken;
}

} // namespace tessaline
