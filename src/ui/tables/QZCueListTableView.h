#pragma once

#include <QTableView>

namespace tessaline {

class QZCueListTableModel;
class QZCueListWindowController;
class QZCueSheetTextDelegate;

// The cue sheet's table: rows as high as their texts, selection to the show
// (blocked while the live cue runs unless Control is held), double-click by
// the double-click rule, Edit keys on the cues, and a green bar under the
// selected row that shows the running fade's progress. It selects the
// running or next cue and redraws the bar when the controller says so.
// Owns its item model; the controller is not owned. Main thread.
class QZCueListTableView : public QTableView
{
    Q_OBJECT
public:
    explicit QZCueListTableView(QZCueListWindowController &controller, QWidget *parent = nullptr);
    ~QZCueListTableView() override;

    QZCueListWindowController &controller() const { return m_controller; }
    // Edits the "when" and "what" cells as rich text.
    QZCueSheetTextDelegate &textDelegate() const { return *m_textDelegate; }
    QList<qsizetype> selectedRowNumbers() const;
    // Takes the heights the controller measured.
    void applyRowHeights();
    // The running fade's progress (0 to 1; 0 or less: no bar).
    void setCueFadePercentage(double fraction);
    // Selects the row of the show's current cue without selecting it in the show.
    void selectCueAtIndex(qsizetype row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QZCueListWindowController &m_controller;
    QZCueListTableModel *m_model;
    QZCueSheetTextDelegate *m_textDelegate;
    Qt::KeyboardModifiers m_mouseModifiers;
    bool m_selectingCue = false;
};

} // namespace tessaline
