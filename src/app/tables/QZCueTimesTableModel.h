#pragma once

#include "app/tables/ShowTableModel.h"

namespace tessaline {

class QZCueTimesWindowController;

// The cue times table as an item model: cells computed from the controller
// on demand, edits handed to it, a reset whenever it reads its rows again.
// Holds the controller unretained (it outlives the model). Main thread.
class QZCueTimesTableModel : public ShowTableModel
{
public:
    explicit QZCueTimesTableModel(QZCueTimesWindowController &controller, QObject *parent = nullptr);
    ~QZCueTimesTableModel() override;

    QZCueTimesWindowController &controller() const { return m_controller; }
    // Darker rows mark blackout cues; dark: the window's dark appearance.
    void setDarkAppearance(bool dark);
    QString identifierOfColumn(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QZCueTimesWindowController &m_controller;
    bool m_dark = false;
};

} // namespace tessaline
