#pragma once

#include "app/inspector/QZInspectorTableModel.h"

namespace tessaline {

class QZFadersController;

// The faders pane's configurations table: one row per stored fader
// configuration, its name shown and renamed in place (undoable through the
// controller). Cells are computed from the show on demand. Main thread.
class QZFaderConfigurationsTableModel : public QZInspectorTableModel
{
public:
    explicit QZFaderConfigurationsTableModel(QZFadersController &controller, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    qint64 rows() const override;

    QZFadersController &m_controller;
};

} // namespace tessaline
