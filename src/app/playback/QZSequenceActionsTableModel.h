#pragma once

#include "app/inspector/QZInspectorTableModel.h"

namespace tessaline {

class QZSequencesWindowController;

// The actions of the selected event: the kind (edited as the position in the
// sequence-action popup, from 1) and the parameter ("( n/a )" for kinds
// without one, not editable then). Main thread.
class QZSequenceActionsTableModel : public QZInspectorTableModel
{
public:
    enum Column { TypeColumn, ParameterColumn };

    explicit QZSequenceActionsTableModel(QZSequencesWindowController &controller, QObject *parent = nullptr);

    // The type column's edit role is the popup position.
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    qint64 rows() const override;

    QZSequencesWindowController &m_controller;
};

} // namespace tessaline
