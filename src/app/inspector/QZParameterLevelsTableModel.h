#pragma once

#include "app/inspector/QZInspectorTableModel.h"

namespace tessaline {

class QZLightTuningController;

// The parameter table of the channel controls: the parameter's name and its
// level, the level editable. Holds no copies: cells come from the
// controller's level list, edits go to the controller (which refuses levels
// outside 0 to 100). Main thread.
class QZParameterLevelsTableModel : public QZInspectorTableModel
{
public:
    enum Column { TitleColumn = 0, LevelColumn = 1 };

    explicit QZParameterLevelsTableModel(QZLightTuningController &controller, QObject *parent = nullptr);


    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

protected:
    qint64 rows() const override;

private:
    QZLightTuningController &m_controller;
};

} // namespace tessaline
