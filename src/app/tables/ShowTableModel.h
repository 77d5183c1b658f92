#pragma once

#include <QAbstractTableModel>

#include <functional>

namespace tessaline {

// What the show's table models share: after the show changed, a table of
// the same shape only repaints its cells (selection and an open cell editor
// stay); a table that gained or lost rows or columns is laid out again.
// Main thread.
class ShowTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

protected:
    // Call after the controller re-read the show.
    void refresh();
    // The shape the views know, taken before a reset ends.
    void resetWith(const std::function<void()> &change);

private:
    int m_rows = -1;
    int m_columns = -1;
};

} // namespace tessaline
