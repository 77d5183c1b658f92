#pragma once

#include <QWidget>

class QAction;

namespace tessaline {

class QZCueListTableView;
class QZCueListWindowController;
class QZTextViewSheetController;

// The cue sheet window's content: the cue sheet table under a row of
// commands (print, save as PDF, HTML and CSV, set and clear page breaks,
// colour the selected part of the text being edited), and the text sheet
// that a double-click opens on a cue's "when" text.
// The controller is not owned. Main thread.
class QZCueListWindow : public QWidget
{
    Q_OBJECT
public:
    explicit QZCueListWindow(QZCueListWindowController &controller, QWidget *parent = nullptr);
    ~QZCueListWindow() override;

    QZCueListTableView *table() const { return m_table; }
    // The name files are offered under ("<show>-CueSheet").
    void setFileBaseName(const QString &name) { m_baseName = name; }
    // The text colour commands, Black first, enabled while some edited text is selected.
    const QList<QAction *> &textColorActions() const { return m_colorActions; }
    // The open text sheet, or nullptr.
    QZTextViewSheetController *textSheet() const { return m_textSheet; }

private:
    void openTextSheet(qsizetype row);

    QList<QAction *> m_colorActions;
    QZTextViewSheetController *m_textSheet = nullptr;
    QZCueListWindowController &m_controller;
    QZCueListTableView *m_table;
    QString m_baseName;
};

} // namespace tessaline
