#pragma once

#include "app/inspector/QZInspectorTableModel.h"

namespace tessaline {

class QZInspectorController;

// The current cue's actions as the inspector lists them: the action's kind
// and its parameter, the parameter editable where the kind has one. Cells
// come from the cue on demand; edits go through the inspector's undoable
// action setters. Main thread.
class QZActionRowsModel : public QZInspectorTableModel
{
public:
    enum Column { TypeColumn = 0, ParameterColumn = 1 };

    explicit QZActionRowsModel(QZInspectorController &controller, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

protected:
    qint64 rows() const override;

private:
    QZInspectorController &m_controller;
};

} // namespace tessaline
