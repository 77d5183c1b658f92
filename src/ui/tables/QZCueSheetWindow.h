#pragma once

#include <QWidget>

namespace tessaline {

class QZCueListTableView;
class QZCueListWindowController;

// The cue sheet window's content: the cue sheet table under a row of
// commands (print, save as PDF, HTML and CSV, set and clear page breaks).
// The controller is not owned. Main thread.
class QZCueSheetWindow : public QWidget
{
    Q_OBJECT
public:
    explicit QZCueSheetWindow(QZCueListWindowController &controller, QWidget *parent = nullptr);

    QZCueListTableView *table() const { return m_table; }
    // The name files are offered under ("<show>-CueSheet").
    void setFileBaseName(const QString &name) { m_baseName = name; }

private:
    QZCueListWindowController &m_controller;
    QZCueListTableView *m_table;
    QString m_baseName;
};

} // namespace tessaline
