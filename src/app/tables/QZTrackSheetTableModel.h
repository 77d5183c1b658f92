#pragma once

#include "app/tables/ShowTableModel.h"
#include <QColor>
#include <QFont>

namespace tessaline {

class QZTrackSheetWindowController;

// The track sheet as an item model: column 0 holds the entry numbers, then
// one column per channel the controller shows; cells, their rise, fall and
// same colours and the edits all go through the controller, computed on
// demand (the grid can be 2,048 channels wide by thousands of cues).
// Holds the controller unretained (it outlives the model). Main thread.
class QZTrackSheetTableModel : public ShowTableModel
{
public:
    explicit QZTrackSheetTableModel(QZTrackSheetWindowController &controller, QObject *parent = nullptr);

    QZTrackSheetWindowController &controller() const { return m_controller; }
    void setDarkAppearance(bool dark);
    // Column 0 is the number column; 0 for it.
    qint64 channelOfColumn(int column) const;

protected:
    // The level colours follow the preferences at each reload.
    void reloaded() override;
    QVariant cellData(const QModelIndex &index, int role) const override;

private:
    void loadColors();

    QZTrackSheetWindowController &m_controller;
    bool m_dark = false;
    QColor m_increased;
    QColor m_decreased;
    QColor m_same;
    QFont m_levelFont{QStringLiteral("Helvetica"), 10};
};

} // namespace tessaline
