#pragma once

#include "cues/QZCueTime.h"
#include "playback/QZPlaybackClock.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tessaline {

class MainThreadWake;
class QZCue;
class QZDocumentPlayback;

// What the live controller asks of its window; headless runs use the defaults
// (focus always given, no Option key, nothing shown).
class QZLiveWindow
{
public:
    enum class Colour { Live, Red, LightGreen, LightGrey, Yellow, Black };
    virtual ~QZLiveWindow() = default;
    // Gives the key control view the focus; false when a field will not end editing.
    virtual bool makeKeyControlFirstResponder() { return true; }
    virtual bool optionKeyHeld() const { return false; }
    // Fields or faders changed: redraw from the controller's state.
    virtual void liveDisplayChanged() {}
    // Only the running fade's progress and follow countdown texts changed
    // (on every report of a fade): windows that can redraw those alone do.
    virtual void liveProgressChanged() { liveDisplayChanged(); }
    // A coloured line in the shared messages window.
    virtual void addMessage(const QString &, Colour) {}
};

// The single place where GO, Back, Stop and Hold reach a show, from every
// source: it keeps the live-only state (staged cue, hold, quick mode, the
// double-GO guard, the Back stack, the one-shot cue-time override, the second
// fader) and the texts of the live window, and has the show's playback start
// fades. Owned by the show's playback side; holds it unretained.
// Main thread, except the update...With/IfNeeded operations (any thread),
// which store a level and schedule at most one main-thread refresh per fader.
class QZLiveController
{
public:
    // Where a GO came from: the window's buttons and menu (which need its key
    // view focused), the live keys, the remote doors, a cue's own action.
    enum class Source { Window, Key, DBus, OSC, MIDI, Web, CommandLine, Action, Other };
    static QString sourceName(Source source);
    static constexpr float kNoStagedCue = -1;

    QZLiveController(QZDocumentPlayback &playback,
                     std::shared_ptr<const QZPlaybackClock> clock = QZPlaybackClock::steadyClock());
    ~QZLiveController();
    QZLiveController(const QZLiveController &) = delete;
    QZLiveController &operator=(const QZLiveController &) = delete;

    void setWindow(QZLiveWindow *window) { m_window = window; }
    // Told after every GO and direct GO has started its fade (external show
    // control follows it).
    void setGoObserver(std::function<void()> observer) { m_goObserver = std::move(observer); }
    // Runs the live window's script when its script key is pressed.
    void setScriptKeyHandler(std::function<void()> handler) { m_scriptKeyHandler = std::move(handler); }
    // The preferences the window reads when it becomes key.
    void windowDidBecomeKey();
    // A key or GO-box press inside the no-bounce interval after the last one
    // is swallowed (true); otherwise it counts and its time is kept.
    bool checkBounce();

    // GO, Back, Stop, Hold.
    // Why the last GO or direct GO started nothing (a dropped double GO, no
    // cue of that number, the outputs not on yet); empty when it acted.
    const QString &lastGoRefusal() const { return m_goRefusal; }
    void go(Source source = Source::Other);
    void cueStartActionGo();
    // The reason a GO cannot reach the stage now, empty when it can.
    static QString outputWaitingText();
    void nonQuickGo(Source source = Source::Other);
    void directgo(Source source = Source::Other);
    void goToCueNamed(const QString &number);
    void goToSubNamed(const QString &number);
    void back();
    void nonQuickBack();
    void stop();
    // fromButton: the window's Hold button, which also resumes.
    void hold(bool fromButton = false);
    void toggleHold();
    void stopHolding();

    // Quick mode.
    void toggleQuickmode() { setQuickmode(!m_quickmode); }
    void setQuickmode(bool on) { m_quickmode = on; }
    void setQuickmodeUpdateUI(bool on);
    bool quickmode() const { return m_quickmode; }
    void setTempDisableQuickFlag() { m_tempDisableQuick = true; }
    bool shouldDoQuickMode();

    float stagedCueForGo() const { return m_stagedCue; }
    void setStagedCueForGo(float number) { m_stagedCue = number; }
    void clearStagedCue() { m_stagedCue = kNoStagedCue; }
    bool holding() const { return m_holding; }
    void setHolding(bool on) { m_holding = on; }
    bool stopped() const { return m_stopped; }
    void setStopped(bool on) { m_stopped = on; }
    const std::optional<QZCueTime> &liveCueTime() const { return m_liveCueTime; }
    void setLiveCueTime(std::optional<QZCueTime> time) { m_liveCueTime = std::move(time); }
    bool liveCueTimeIsQuick() const { return m_liveCueTimeIsQuick; }
    void setLiveCueTimeIsQuick(bool on) { m_liveCueTimeIsQuick = on; }

    void goCueFieldChanged(const QString &text);
    void setGoCueFieldText(const QString &text) { m_goCueField = text; }
    void setRunningCue(const std::shared_ptr<QZCue> &cue);
    void updateGoCueFields();
    void updateDisplay();
    // Scenes (numbered from 1): a scene's cue string "SUB-n" runs sub n,
    // anything else names a cue; a missing scene, cue or sub does nothing.
    // A scene button passes its tag to goToScene.
    void goToScene(qint64 buttonTag) { goToSceneNumber(buttonTag); }
    void goToSceneNumber(qint64 number);
    void addScene();
    // The scenes table's selected row, -1 for none.
    void deleteScene(qint64 selectedRow);

    // Live keys: the first character of the key and whether Command is held.
    bool keyControlReceived(const QString &characters, bool commandHeld);

    // Masters and the second fader (0 manual, 1 subs master, 2 cue master).
    void masterFaderChanged(float value);
    void setMasterLevel(float level);
    void updateMasterFaderIfNeeded();
    void manualFaderChanged(float value);
    float manualFaderLevel() const { return m_manualFaderLevel.load(); }
    void setManualFadeLevel(float level);
    void updateManualFaderWith(float level);
    void updateSubsMasterFaderWith(float level);
    void updateCueMasterFaderWith(float level);
    void changeSecondFaderMode(int mode);
    int secondFaderMode() const { return m_secondFaderMode; }
    void setSecondFaderMode(int mode) { m_secondFaderMode = mode; }
    void manualSliderDoubleClick();
    void convertToManualWithPercentage(double percentage);
    void terminateManualFade();
    void setRunningFadeString(const QString &text);
    void setFollowCountdownString(const QString &text) { m_followCountdownLabel = text; }

    // The window's texts and slider values, as the controller set them.
    const QString &goCueField() const { return m_goCueField; }
    const QString &goTimeLabel() const { return m_goTimeLabel; }
    const QString &runningCueField() const { return m_runningCueField; }
    const QString &runningCueLabel() const { return m_runningCueLabel; }
    const QString &runningFadeLabel() const { return m_runningFadeLabel; }
    const QString &lastCueField() const { return m_lastCueField; }
    const QString &followCountdownLabel() const { return m_followCountdownLabel; }
    const QString &faderLabel() const { return m_faderLabel; }
    QZLiveWindow::Colour faderLabelColour() const { return m_faderLabelColour; }
    QZLiveWindow::Colour runningCueColour() const { return m_runningCueColour; }
    bool goButtonHidden() const { return m_goButtonHidden; }
    float masterSlider() const { return m_masterSlider; }
    float secondSlider() const { return m_secondSlider; }
    const QList<float> &backStack() const { return m_backStack; }
    int mainThreadRefreshes() const { return m_refreshes; }

private:
    bool checkDoubleGo();
    bool goIsRefused(Source source);
    bool manualFromFader();
    void doGo(Source source);
    // The debug trace of a GO's answer at its door; started: it set a fade
    // going whose first pass on the wire the trace then awaits.
    void traceGo(Source source, const QString &answer, bool started);
    void traceStartedGo(Source source, float number, bool manual);
    void unmarkOnGo();
    void focus();
    void changed();
    void refreshFaders();
    float goFieldNumber() const;
    // A GO to a number that names no cue starts nothing: the operator reads
    // why in the messages window, and "?" stands where the GO time shows.
    void reportNoCueToGoTo(float number);

    QZDocumentPlayback &m_playback;
    const std::shared_ptr<const QZPlaybackClock> m_clock;
    QZLiveWindow *m_window = nullptr;
    QList<float> m_backStack;
    std::shared_ptr<QZCue> m_runningCue;
    float m_stagedCue = kNoStagedCue;
    std::atomic<float> m_manualFaderLevel{1.0f};
    std::atomic<float> m_subsMasterFaderLevel{1.0f};
    std::atomic<float> m_cueMasterFaderLevel{1.0f};
    std::atomic<bool> m_masterNeedsUpdate{false};
    std::atomic<bool> m_manualNeedsUpdate{false};
    std::atomic<bool> m_subsMasterNeedsUpdate{false};
    std::atomic<bool> m_cueMasterNeedsUpdate{false};
    bool m_holding = false;
    bool m_stopped = false;
    bool m_quickmode = false;
    bool m_disableQuick = false;
    bool m_tempDisableQuick = false;
    int m_goKey = 0, m_stopKey = 0, m_backKey = 0, m_holdKey = 0, m_scriptKey = 0;
    double m_noBounce = 0;
    std::optional<double> m_lastKeyTime;
    double m_noDoubleGo = 0.5;
    std::optional<double> m_lastGoTime;
    std::optional<QZCueTime> m_liveCueTime;
    bool m_liveCueTimeIsQuick = false;
    int m_secondFaderMode = 0;

    // The text the go field was given for the next cue, and that cue's number.
    std::optional<std::pair<QString, float>> m_goCueFieldCue;
    QString m_goCueField, m_goTimeLabel, m_runningCueField, m_runningCueLabel, m_runningFadeLabel, m_lastCueField,
        m_followCountdownLabel, m_faderLabel;
    QString m_goRefusal;
    QZLiveWindow::Colour m_faderLabelColour = QZLiveWindow::Colour::Black;
    QZLiveWindow::Colour m_runningCueColour = QZLiveWindow::Colour::Live;
    bool m_goButtonHidden = false;
    float m_masterSlider = 1;
    float m_secondSlider = 1;
    int m_refreshes = 0;
    std::unique_ptr<MainThreadWake> m_wake;
    std::function<void()> m_goObserver;
    std::function<void()> m_scriptKeyHandler;
};

} // namespace tessaline
