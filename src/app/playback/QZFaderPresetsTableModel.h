#pragma once

#include <QAbstractTableModel>

namespace tessaline {

class QZFaderSetupSheetController;

// The presets of the fader in the setup sheet: "preset" (editable) and
// "detail" (the master's name or the sub's description). Read through the
// sheet's controller; reset after each add or delete.
// The controller is not owned. Main thread.
class QZFaderPresetsTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit QZFaderPresetsTableModel(QZFaderSetupSheetController &controller, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void reset();

private:
    QZFaderSetupSheetController &m_controller;
};

} // namespace tessaline
