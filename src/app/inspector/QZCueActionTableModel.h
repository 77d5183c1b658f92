#pragma once

#include <QAbstractTableModel>

namespace tessaline {

class QZInspectorController;

// The current cue's actions as the inspector lists them: the action's kind
// and its parameter, the parameter editable where the kind has one. Cells
// come from the cue on demand; edits go through the inspector's undoable
// action setters. Main thread.
class QZCueActionTableModel : public QAbstractTableModel
{
public:
    enum Column { TypeColumn = 0, ParameterColumn = 1 };

    explicit QZCueActionTableModel(QZInspectorController &controller, QObject *parent = nullptr);
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    QZInspectorController &m_controller;
};

} // namespace tessaline
