#pragma once

#include <QTableView>

namespace tessaline {

class QZCueTimesTableModel;
class QZCueTimesWindowController;

// The cue times table: rows select cues (with the modifiers of the last
// mouse-down), a double-click on a cue number runs the double-click rule
// and on another cell edits it, the Edit keys cut, copy, paste and delete
// cues, and the context menu toggles the columns. It selects the running or
// next cue when the controller says playback moved on.
// Owns its item model; the controller is not owned. Main thread.
class QZCueTimesTableView : public QTableView
{
    Q_OBJECT
public:
    explicit QZCueTimesTableView(QZCueTimesWindowController &controller, QWidget *parent = nullptr);
    ~QZCueTimesTableView() override;

    QZCueTimesWindowController &controller() const { return m_controller; }
    QList<qsizetype> selectedRowNumbers() const;
    // Selects the row of the show's current cue, without selecting it in the show.
    void selectCueWithNumber(float number);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void applyColumnWidths();
    void selectionChangedByUser();
    // Selects the row alone, keeping a few of the following rows in view.
    void selectRowFromShow(int row);

    QZCueTimesWindowController &m_controller;
    QZCueTimesTableModel *m_model;
    Qt::KeyboardModifiers m_mouseModifiers;
    bool m_selectingCue = false;
};

} // namespace tessaline
