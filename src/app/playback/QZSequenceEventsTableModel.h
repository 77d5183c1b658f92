#pragma once

#include <QAbstractTableModel>

namespace tessaline {

class QZSequencesWindowController;

// The events of the sequence being edited: one editable time per row, shown
// as timecode in timecode mode and typed as a cue time in either mode.
// Main thread.
class QZSequenceEventsTableModel : public QAbstractTableModel
{
public:
    explicit QZSequenceEventsTableModel(QZSequencesWindowController &controller, QObject *parent = nullptr);

    void reset();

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
