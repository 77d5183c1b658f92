#pragma once

#include "playback/QZDisplayRefreshObserver.h"
#include "playback/QZLiveController.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTableView;

namespace tessaline {

class CTKeyControlListener;
class CTKeyControlView;
class QZSeenAgain;
class QZLiveScenesTableModel;

// The live controls of a show: GO, Back, Stop and Hold, quick mode, the
// grand master, the second fader (manual crossfader, subs or cue master),
// the GO, running and last cue texts with the running fade and follow-on
// countdown, the scene buttons and the table that edits the scenes. Every control goes to the show's live
// controller, the same one the command line and remote words use; the pane
// is the controller's window and redraws from it when the controller says so
// and on the show's throttled display refresh (how fade progress and levels
// from other threads arrive). Registered with both while it lives.
// Main thread.
class QZLiveControlsPane : public QWidget, public QZLiveWindow, public QZDisplayRefreshObserver
{
    Q_OBJECT
public:
    // Slider steps for a level of 1.
    static constexpr int kSliderScale = 1000;

    explicit QZLiveControlsPane(QZDocumentPlayback &playback, QWidget *parent = nullptr);
    ~QZLiveControlsPane() override;

    QPushButton *goButton() const { return m_go; }
    QLabel *outputWaitingLabel() const { return m_outputWaitingLabel; }
    QPushButton *manualGoButton() const { return m_manualGo; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *holdButton() const { return m_hold; }
    QCheckBox *quickModeBox() const { return m_quick; }
    // Takes the live keys (GO, Stop, Hold, Back, the script key) while it has
    // the focus; Tab in the channel display brings the focus here. A GO
    // leaves the focus where it is: the pane shares the show's window, whose
    // channel display keeps taking the typed commands.
    CTKeyControlView *keyControl() const { return m_keyControl; }
    QSlider *masterSlider() const { return m_master; }
    QSlider *secondSlider() const { return m_second; }
    QComboBox *secondFaderModeBox() const { return m_mode; }
    QLineEdit *goCueField() const { return m_goCueField; }
    QLabel *goTimeLabel() const { return m_goTimeLabel; }
    // Beside Next: why the last GO found no cue to run.
    QLabel *goRefusalLabel() const { return m_goRefusalLabel; }
    QLabel *runningCueLabel() const { return m_runningCueLabel; }
    QLabel *runningCueField() const { return m_runningCueField; }
    QLabel *runningFadeLabel() const { return m_runningFadeLabel; }
    QWidget *scenesView() const { return m_scenesView; }
    // The scenes table (edited in place, rows dragged to reorder) and its buttons.
    QTableView *scenesTable() const { return m_scenesTable; }
    QZLiveScenesTableModel *scenesModel() const { return m_scenesModel; }
    QPushButton *addSceneButton() const { return m_addScene; }
    QPushButton *deleteSceneButton() const { return m_deleteScene; }
    // The scene buttons, in scene order.
    QList<QPushButton *> sceneButtons() const;

    // Beside the captured channels' count: releases them (the show window
    // runs Edit > Unmark All of live mode). Shown only with a handler and
    // while channels are captured.
    void setUnmarkHandler(std::function<void()> handler);

    // Redraws every control from the live controller.
    void refresh();

    // QZLiveWindow.
    bool optionKeyHeld() const override;
    void liveDisplayChanged() override { cueDisplayNeedsRedraw(); }
    // Only the progress and countdown texts, on every report of a fade.
    void liveProgressChanged() override;
    // Into the shared messages window (when the program made one).
    void addMessage(const QString &text, Colour colour) override;
    // QZDisplayRefreshObserver.
    void cueDisplayNeedsRefresh() override { refresh(); }
    // A fade's progress or another change of the controller: drawn only
    // while the window is seen; the window showing again catches up.
    void cueDisplayNeedsRedraw() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QZLiveController &live() const;
    // Lays the scene buttons out again when the scenes or the view's size changed.
    void resetSceneButtonsIfNeeded();
    qint64 capturedChannels() const;

    QZDocumentPlayback &m_playback;
    QPushButton *m_go, *m_manualGo, *m_back, *m_stop, *m_hold;
    QCheckBox *m_quick;
    CTKeyControlView *m_keyControl;
    std::unique_ptr<CTKeyControlListener> m_keyListener;
    QSlider *m_master, *m_second;
    QComboBox *m_mode;
    QLabel *m_faderLabel;
    QLineEdit *m_goCueField;
    QLabel *m_goTimeLabel, *m_goRefusalLabel, *m_lastCueField, *m_runningCueLabel, *m_runningCueField, *m_runningFadeLabel,
        *m_followCountdownLabel, *m_capturedLabel;
    // Shown while the outputs are not on yet (the first seconds after launch).
    QLabel *m_outputWaitingLabel;
    QWidget *m_scenesView;
    QTableView *m_scenesTable;
    QZLiveScenesTableModel *m_scenesModel;
    QPushButton *m_addScene, *m_deleteScene;
    QPushButton *m_unmark;
    std::function<void()> m_unmarkHandler;
    QList<QPointer<QPushButton>> m_sceneButtons;
    QStringList m_sceneLabels;
    QSize m_scenesSize;
    QZSeenAgain *m_seenAgain;
    // The progress texts are drawn at most at the display's redraw rate; a
    // report in between waits for the timer (the latest texts then show).
    void showProgress();
    QElapsedTimer m_progressShown;
    QTimer *m_progressTimer;
};

} // namespace tessaline
