#pragma once

#include <QAbstractTableModel>

namespace tessaline {

class QZSequencesWindowController;

// The Sequences window's list: each sequence's name (editable) and its
// running clock. Cells are computed from the show on demand; the window
// resets the model after an edit and refreshes the clocks alone on the show's
// display refresh. Main thread.
class QZSequencesTableModel : public QAbstractTableModel
{
public:
    enum Column { NameColumn, ElapsedColumn, ColumnCount };

    explicit QZSequencesTableModel(QZSequencesWindowController &controller, QObject *parent = nullptr);

    void reset();
    // The clocks changed (the rows did not).
    void clocksChanged();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    QZSequencesWindowController &m_controller;
};

} // namespace tessaline
