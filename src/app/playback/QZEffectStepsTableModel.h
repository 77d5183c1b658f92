#pragma once

#include "app/tables/ColumnTableModel.h"

namespace tessaline {

class QZEffectsWindowController;

// The cue steps of the current effect, one row per step showing its cue (or
// sub) number, headed "Cue List:" or "Sub List:" as the effect steps through;
// editing a row replaces that step. Read through the controller; the window
// reloads the model when the list reloads.
// The controller is not owned. Main thread.
class QZEffectStepsTableModel : public ColumnTableModel
{
public:
    explicit QZEffectStepsTableModel(QZEffectsWindowController &controller, QObject *parent = nullptr);

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QZEffectsWindowController &m_controller;
};

} // namespace tessaline
