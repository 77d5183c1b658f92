#pragma once

#include "app/tables/ReloadListeners.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>

namespace tessaline {

// How a show table reads: rows and columns the controller counts, cells it
// computes on demand and edits it takes as text.
struct ShowTableCells {
    std::function<qsizetype()> rows;
    std::function<int()> columns;
    // For a column within columns().
    std::function<QString(int column)> title;
    // What the cell shows and an editor starts from.
    std::function<QString(int row, int column)> text;
    // Answers whether the show took the text.
    std::function<bool(int row, int column, const QString &text)> setText;
    // Whether a column's cells take edits; none: every column's do.
    std::function<bool(int column)> editable = {};
    // The vertical header's title of a row; none: the rows are not numbered.
    std::function<QVariant(int row)> rowTitle = {};
};

// What the show's table models share (the cue sheet, cue times, groups and
// subs, the track sheet): the cells described once, computed on demand; a
// subclass adds only the roles it draws differently.
// After the show changed, a table of the same shape only repaints its cells
// (selection and an open cell editor stay), and its header only when a
// column's title changed; a table that gained or lost rows or columns is
// laid out again.
// Main thread.
class ShowTableModel : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    // Each reload the listeners hear refreshes this model (beside any other
    // view of the same controller). The cells must not reach into the
    // subclass: they are read while it is being made.
    ShowTableModel(ShowTableCells cells, ReloadListeners &listeners, QObject *parent);

    // The controller read its rows again.
    virtual void reloaded() { refresh(); }
    // Call after the controller re-read the show.
    void refresh();
    // The shape the views know, taken before a reset ends.
    void resetWith(const std::function<void()> &change);
    // The roles besides the text (colours, fonts, sizes); none by default.
    virtual QVariant cellData(const QModelIndex & /*index*/, int /*role*/) const { return {}; }

private:
    ShowTableCells m_cells;
    int m_rows = -1;
    int m_columns = -1;
    // The column titles the views know.
    QStringList m_titles;
    ReloadListeners::Subscription m_following;
};

} // namespace tessaline
