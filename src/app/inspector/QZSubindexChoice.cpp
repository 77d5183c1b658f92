/*
 * Turns a list of offered subindices into checkable rows and hands back the checked ones through
 * chosen(). The constructor fixes the rows for the model's life; after that only their checked
 * flags change, through setChecked, setData or the quick choices. Each of these paths ends in
 * rowsChanged(), which tells attached views to reread the check boxes.
 */
#include "app/inspector/QZSubindexChoice.h"

#include "patch/QZSubindexList.h"

#include <algorithm>

namespace tessaline {

QZSubindexChoice::QZSubindexChoice(const QList<qint64> &offered, QObject *parent)
    : QAbstractTableModel(parent)
{
    // Seeding with 0 puts intensity first and turns an offered 0 into a duplicate: {5, 0, 5, 3}
    // becomes rows 0, 5, 3.
    QList<qint64> subindices{0};
    for (qint64 s : offered)
        if (!subindices.contains(s))
            subindices.append(s);
    for (qint64 s : subindices) {
        QString name = QZSubindexList::keyForStandardSubindex(s);
        if (name.isEmpty())
            name = s == 0 ? QStringLiteral("intensity") : QString::number(s);
        m_rows.append({s, name, true});
    }
}

void QZSubindexChoice::setChecked(qint64 row, bool checked)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].checked = checked;
    rowsChanged();
}

bool QZSubindexChoice::allBoxesAreChecked() const
{
    return std::all_of(m_rows.begin(), m_rows.end(), [](const Row &r) { return r.checked; });
}

void QZSubindexChoice::selectAll()
{
    for (Row &r : m_rows)
        r.checked = true;
    rowsChanged();
}

void QZSubindexChoice::selectNone()
{
    for (Row &r : m_rows)
        r.checked = false;
    rowsChanged();
}

// Emits no signal itself, so a caller must finish with rowsChanged(), as checkGroup does.
void QZSubindexChoice::selectNoneIfAllSelected()
{
    if (allBoxesAreChecked())
        for (Row &r : m_rows)
            r.checked = false;
}

// Subindices that were not offered have no row and are passed over. With rows 0, 2 and 20 all
// checked, selectPosition clears everything, intensity too, and leaves only 2 checked; a
// selectColor after that adds 20.
void QZSubindexChoice::checkGroup(std::initializer_list<qint64> subindices, bool colourRange)
{
    selectNoneIfAllSelected();
    for (Row &r : m_rows) {
        // Both ranges include their ends: 20 and 39 match, 19 and 40 do not.
        const bool inRange = colourRange && ((r.subindex >= 20 && r.subindex <= 39)
                                              || (r.subindex >= 520 && r.subindex <= 539));
        if (inRange || std::find(subindices.begin(), subindices.end(), r.subindex) != subindices.end())
            r.checked = true;
    }
    rowsChanged();
}

void QZSubindexChoice::selectPosition()
{
    checkGroup({2, 4, 502, 504, 172}, false);
}

void QZSubindexChoice::selectColor()
{
    checkGroup({1, 171}, true);
}

void QZSubindexChoice::selectBeam()
{
    checkGroup({6, 7, 8, 12, 506, 507, 508, 174}, false);
}

QList<qint64> QZSubindexChoice::chosen() const
{
    QList<qint64> out;
    for (const Row &r : m_rows)
        if (r.checked)
            out.append(r.subindex);
    return out;
}

// Reports the whole column even when a single box changed, and names only the check role because
// row names stay fixed.
void QZSubindexChoice::rowsChanged()
{
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {Qt::CheckStateRole});
}

int QZSubindexChoice::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QZSubindexChoice::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant QZSubindexChoice::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &r = m_rows.at(index.row());
    if (role == Qt::DisplayRole)
        return r.name;
    if (role == Qt::CheckStateRole)
        return r.checked ? Qt::Checked : Qt::Unchecked;
    return {};
}

Qt::ItemFlags QZSubindexChoice::flags(const QModelIndex &index) const
{
    return QAbstractTableModel::flags(index) | Qt::ItemIsUserCheckable;
}

bool QZSubindexChoice::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    // A partially checked value counts as unchecked.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

} // namespace tessaline
