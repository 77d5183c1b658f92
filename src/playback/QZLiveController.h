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
    // Posted when a GO cannot run for want of a cue, for the show window's
    // message line; the object is the show document (a QZCueDocument
    // pointer), the reason is under kGoRefusedText.
    static constexpr const char *kGoRefusedNotification = "liveGoRefused";
    static constexpr const char *kGoRefusedText = "text";

    // While one lives, the GOs asked for are a cue action's: part of the GO
    // that ran the cue, never taken for an operator's double press.
    class ActionGo
    {
    public:
        explicit ActionGo(QZLiveController &controller) : m_controller(controller) { ++m_controller.m_actionGoDepth; }
        ~ActionGo() { --m_controller.m_actionGoDepth; }
        ActionGo(const ActionGo &) = delete;
        ActionGo &operator=(const ActionGo &) = delete;

    private:
        QZLiveController &m_controller;
    };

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
    // Whether the next GO would be quick, as its label shows it (asking
    // changes nothing, unlike shouldDoQuickMode, which a GO calls).
    bool nextGoIsQuick() const;

    // A cue staged for the next GO (a remote START, a cue's counter action)
    // is the live cue's next cue like any other, so every view shows it; the
    // number is kept only so that a direct GO while holding starts it rather
    // than resuming. False, staging nothing, when no cue has that number.
    float stagedCueForGo() const { return m_stagedCue; }
    bool setStagedCueForGo(float number);
    void clearStagedCue() { m_stagedCue = kNoStagedCue; }
    bool holding() const { return m_holding; }
    void setHolding(bool on) { m_holding = on; }
    bool stopped() const { return m_stopped; }
    void setStopped(bool on) { m_stopped = on; }
    const std::optional<QZCueTime> &liveCueTime() const { return m_liveCueTime; }
    void setLiveCueTime(std::optional<QZCueTime> time) { m_liveCueTime = std::move(time); }
    bool liveCueTimeIsQuick() const { return m_liveCueTimeIsQuick; }
    void setLiveCueTimeIsQuick(bool on) { m_liveCueTimeIsQuick = on; }

    // What GO runs: the cue typed into the Next field (when one has that
    // number), else the live cue's next cue, which the show keeps on its
    // list. Nothing for none.
    std::shared_ptr<QZCue> cueGoRuns() const;
    // Return in the Next field: the typed number becomes the next cue, or,
    // naming none, the field says so and keeps the text.
    void goCueFieldChanged(const QString &text);
    // A number being typed into the Next field: shown there until the next
    // cue moves; a GO first makes it the next cue.
    void setGoCueFieldText(const QString &text);
    void setRunningCue(const std::shared_ptr<QZCue> &cue);
    // A restored stage: the running cue field names the cue on stage
    // ("Running:" while its fade goes on, else "Finished:"), Last the cue
    // recorded before it, and Back returns there as it would have.
    void restorePlace(const std::shared_ptr<QZCue> &onStage, const QString &last, bool running);
    // The Next field and the time beside it, and the remote surfaces, follow
    // the live cue's next cue (called whenever it, or the show, changed).
    void updateGoCueFields();
    // The same after an edit of the show, which a fader sends dozens a
    // second: the window redraws only when the next cue's number or times
    // changed (the show's throttled refresh redraws it anyway).
    void followShowChange();
    // Between fades the running cue field names the cue on stage: the live
    // cue's current cue when it was put there without a fade (putOnStage: a
    // live record, a cue of actions, a restore), or when the cue the field
    // named left the list (an undo). Moving the current cue with the next
    // one ("cue:N" in live) puts nothing on stage and leaves the field.
    void followCueOnStage(bool putOnStage);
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
    // The Next field: what is being typed into it, else the next cue's number.
    const QString &goCueField() const { return m_typingNext ? m_typedNext : m_goCueField; }
    // Why the last GO found no cue to run, shown beside Next until a GO runs
    // or the next cue moves.
    const QString &goRefusalShown() const { return m_goRefusalShown; }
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
    // The number of the cue the GO runs (taking what is typed into the Next
    // field first), or nothing after saying why there is none.
    std::optional<float> numberToGo();
    // A GO that finds no cue starts nothing: the operator reads why beside
    // Next, on the show window's message line and in the messages window,
    // and "?" stands where the GO time shows.
    void sayNoCueToGo(const QString &number);
    bool stageTypedNextCue(const QString &text);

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

    // The next cue the fields last showed, and its number then.
    std::weak_ptr<QZCue> m_shownNext;
    QString m_shownNextNumber;
    bool m_nextTold = false;
    // Reads the next cue into the fields; whether what they show changed.
    bool readNextCue();
    bool m_typingNext = false;
    QString m_typedNext;
    QString m_goRefusalShown;
    int m_actionGoDepth = 0;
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
