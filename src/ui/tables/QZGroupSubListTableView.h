#pragma once

#include <QTableView>

namespace tessaline {

class QZGroupSubListTableModel;
class QZGroupSubListWindowController;

// The group or sub table: a selected row selects its entry in the show (a
// click in empty space clears the group), a double-click on a number selects
// it and on another cell edits it, the Edit keys act on the entries, and the
// print button's sheet is the controller's. Its context menu saves the list
// as an HTML page.
// Owns its item model; the controller is not owned. Main thread.
class QZGroupSubListTableView : public QTableView
{
    Q_OBJECT
public:
    explicit QZGroupSubListTableView(QZGroupSubListWindowController &controller, QWidget *parent = nullptr);
    ~QZGroupSubListTableView() override;
    QZGroupSubListWindowController &controller() const { return m_controller; }

    // Asks where to save the list as an HTML page, then saves it.
    void saveHTMLWithPanel();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // Selects the current entry of the table's list, unless its row is selected already.
    void selectCurrentEntry();

    QZGroupSubListWindowController &m_controller;
    QZGroupSubListTableModel *m_model;
    QAction *m_saveHTML;
};

} // namespace tessaline
