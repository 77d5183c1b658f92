#pragma once

#include "app/tables/ShowTableModel.h"

namespace tessaline {

class QZCueTimesWindowController;

// The cue times table as an item model: the columns the user chose, cells
// computed from the controller on demand, edits handed to it, numbered
// rows, a refresh whenever it reads its rows again.
// Holds the controller unretained (it outlives the model). Main thread.
class QZCueTimesTableModel : public ShowTableModel
{
public:
    explicit QZCueTimesTableModel(QZCueTimesWindowController &controller, QObject *parent = nullptr);

    QZCueTimesWindowController &controller() const { return m_controller; }
    // Darker rows mark blackout cues; dark: the window's dark appearance.
    void setDarkAppearance(bool dark);
    QString identifierOfColumn(int column) const;

protected:
    QVariant cellData(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QZCueTimesWindowController &m_controller;
    bool m_dark = false;
};

} // namespace tessaline
