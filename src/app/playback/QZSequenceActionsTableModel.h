#pragma once

#include <QAbstractTableModel>

namespace tessaline {

class QZSequencesWindowController;

// The actions of the selected event: the kind (edited as the position in the
// sequence-action popup, from 1) and the parameter ("( n/a )" for kinds
// without one, not editable then). Main thread.
class QZSequenceActionsTableModel : public QAbstractTableModel
{
public:
    enum Column { TypeColumn, ParameterColumn, ColumnCount };

    explicit QZSequenceActionsTableModel(QZSequencesWindowController &controller, QObject *parent = nullptr);

    void reset();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // The type column's edit role is the popup position.
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    QZSequencesWindowController &m_controller;
};

} // namespace tessaline
