#pragma once

#include "app/playback/QZSequencesWindowController.h"
#include "playback/QZDisplayRefreshObserver.h"

#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLayout;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tessaline {

class CTTextEntrySheet;
class QZSequenceActionsTableModel;
class QZSequenceEventsTableModel;
class QZSequencesTableModel;

// The Sequences window of a show. The first tab lists the sequences with
// their running clocks, Start and Stop, Add, Delete and Edit, Import and
// Export; the second edits one sequence: timecode mode, kept-sorted times,
// its events and their actions with test buttons, each action's parameter in
// the cue action edit sheet. Copy, Cut, Paste, Undo and Redo act here. The
// controller holds the logic; the clocks redraw on the show's throttled
// display refresh, never from the output thread. Registered with the show's
// display refresh while it lives.
// Main thread.
class QZSequencesWindow : public QWidget, public QZDisplayRefreshObserver
{
    Q_OBJECT
public:
    static constexpr const char *kMenuActionName = "sequencesWindowAction";

    // A separate window owned by owner (it goes when owner goes, which must
    // be before the show's playback).
    QZSequencesWindow(QZDocumentPlayback &playback, QWidget &owner);
    ~QZSequencesWindow() override;

    // Adds "Sequences" to a Window menu: open shows the show's Sequences
    // window; the item goes with owner.
    static void addMenuItem(QMenu &windowMenu, QWidget &owner, std::function<void()> open);
    static QZSequencesWindow &showSequencesWindow(QZDocumentPlayback &playback, QWidget &owner);

    QZSequencesWindowController &controller() { return m_controller; }
    QTabWidget *tabs() const { return m_tabs; }
    QTableView *sequencesTable() const { return m_sequences; }
    QTableView *eventsTable() const { return m_events; }
    QTableView *actionsTable() const { return m_actions; }
    QPushButton *button(const QString &name) const;
    QCheckBox *timecodeBox() const { return m_timecode; }
    QCheckBox *sortedBox() const { return m_sorted; }
    QLabel *timeLabel() const { return m_timeLabel; }

    void cueDisplayNeedsRefresh() override {}
    void cueDisplayNeedsRedraw() override {}
    void sequencesTableNeedsReload() override;

    // Opens the import panel; the message of a refused file shows in an alert.
    void importSequence();
    void importSequenceFromPath(const QString &path);
    void exportSequence();
    // The sheet that asks for the offset of the selected sequence's cue starts.
    CTTextEntrySheet *offsetSequenceCueNumbers();
    void editAction();

private:
    QPushButton *addButton(QLayout *layout, const QString &title, const QString &name, std::function<void()> run);
    void reload();
    void updateButtons();

    QZDocumentPlayback &m_playback;
    QZSequencesWindowController m_controller;
    QZSequencesTableModel *m_sequencesModel;
    QZSequenceEventsTableModel *m_eventsModel;
    QZSequenceActionsTableModel *m_actionsModel;
    QTabWidget *m_tabs;
    QTableView *m_sequences, *m_events, *m_actions;
    QCheckBox *m_timecode, *m_sorted;
    QLabel *m_timeLabel;
    QList<QAction *> m_sequenceCommands; // the Edit menu's Cut, Copy and Delete
    QAction *m_pasteCommand = nullptr;
    bool m_reloading = false;
    bool m_reloadAfterEditing = false; // a refresh came while a cell was being edited
};

} // namespace tessaline
