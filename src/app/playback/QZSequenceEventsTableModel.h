#pragma once

#include "app/inspector/QZInspectorTableModel.h"

namespace tessaline {

class QZSequencesWindowController;

// The events of the sequence being edited: one editable time per row, shown
// as timecode in timecode mode and typed as a cue time in either mode.
// Main thread.
class QZSequenceEventsTableModel : public QZInspectorTableModel
{
public:
    explicit QZSequenceEventsTableModel(QZSequencesWindowController &controller, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    qint64 rows() const override;

    QZSequencesWindowController &m_controller;
};

} // namespace tessaline
