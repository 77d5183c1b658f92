#pragma once

#include "app/inspector/QZInspectorTableModel.h"

namespace tessaline {

class QZSequencesWindowController;

// The Sequences window's list: each sequence's name (editable) and its
// running clock. Cells are computed from the show on demand; the window
// resets the model after an edit and refreshes the clocks alone on the show's
// display refresh. Main thread.
class QZSequencesTableModel : public QZInspectorTableModel
{
public:
    enum Column { NameColumn, ElapsedColumn };

    explicit QZSequencesTableModel(QZSequencesWindowController &controller, QObject *parent = nullptr);

    // The clocks changed (the rows did not).
    void clocksChanged();

    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    qint64 rows() const override;

    QZSequencesWindowController &m_controller;
};

} // namespace tessaline
