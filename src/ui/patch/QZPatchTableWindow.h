#pragma once

#include "playback/QZDisplayRefreshObserver.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;

namespace tessaline {

class QZFunctionTableModel;
class QZPatchTableController;
class QZPatchTableView;
class QZShowWindowController;

// The patch table window of one show: the table by channel or by address,
// the columns to show, and a line that says why an edit was refused (the
// cell then shows its old value again). While shown it follows the show's
// display refreshes, so patch changes and levels made elsewhere appear.
// Owns its controller; a child window of the show's main window, so it
// closes with the show. Main thread.
class QZPatchTableWindow : public QWidget, private QZDisplayRefreshObserver
{
    Q_OBJECT
public:
    // A window of its own (the Patch menu), or with flags 0 a pane that
    // another window (the inspector's patch tab) lays out.
    QZPatchTableWindow(QZShowWindowController &show, QWidget *parent, Qt::WindowFlags flags = Qt::Window);
    ~QZPatchTableWindow() override;

    QZPatchTableController &controller() const { return *m_controller; }
    QZPatchTableView *tableView() const { return m_table; }
    QZFunctionTableModel *model() const { return m_model; }
    // The last refusal or patch fault, empty when the last edit went through.
    QString message() const;
    // The table's column of an identifier, -1 when not shown.
    int columnOfIdentifier(const QString &identifier) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void columnsChanged();
    // Selects the rows of the highlighted channels: what a setup sheet opened
    // from here changes.
    void selectHighlightedRows();
    void cueDisplayNeedsRefresh() override;
    void cueDisplayNeedsRedraw() override;

    QZShowWindowController &m_show;
    std::unique_ptr<QZPatchTableController> m_controller;
    QZFunctionTableModel *m_model = nullptr;
    QZPatchTableView *m_table = nullptr;
    QCheckBox *m_byAddress = nullptr;
    QLabel *m_message = nullptr;
};

} // namespace tessaline
