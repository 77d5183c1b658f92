#pragma once

#include "app/tables/ReloadListeners.h"

#include <QAbstractTableModel>

#include <functional>

namespace tessaline {

// What the show's table models share (the cue sheet, cue times, groups and
// subs, the track sheet): rows and columns the controller counts, cells it
// computes on demand and edits it takes as text; a subclass states how its
// columns read and adds only the roles it draws differently.
// After the show changed, a table of the same shape only repaints its cells
// (selection and an open cell editor stay); a table that gained or lost
// rows or columns is laid out again.
// Main thread.
class ShowTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    // Call at the end of the subclass's constructor: from then on each reload
    // of the controller refreshes this model (beside any other view's).
    void follow(ReloadListeners &listeners);
    // The controller read its rows again.
    virtual void reloaded() { refresh(); }
    // Call after the controller re-read the show.
    void refresh();
    // The shape the views know, taken before a reset ends.
    void resetWith(const std::function<void()> &change);

    virtual qsizetype rows() const = 0;
    virtual int columns() const = 0;
    // For a column within columns().
    virtual QString columnTitle(int column) const = 0;
    // None unless a table numbers its rows.
    virtual QVariant rowTitle(int /*row*/) const { return {}; }
    // What the cell shows and an editor starts from.
    virtual QString cellText(int row, int column) const = 0;
    // Answers whether the show took the text.
    virtual bool setCellText(int row, int column, const QString &text) = 0;
    virtual bool isEditableColumn(int /*column*/) const { return true; }
    // The roles besides the text (colours, fonts, sizes); none by default.
    virtual QVariant cellData(const QModelIndex & /*index*/, int /*role*/) const { return {}; }

private:
    int m_rows = -1;
    int m_columns = -1;
    ReloadListeners::Subscription m_following;
};

} // namespace tessaline
