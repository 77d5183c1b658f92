#pragma once

#include "playback/QZFadeBufferOwner.h"
#include "playback/QZFadeProgressPace.h"
#include "playback/QZGoTrace.h"
#include "playback/QZPlaybackClock.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace tessaline {

class MainThreadWake;
class QZCue;
class QZCueAction;
class QZChannelsSetup;
class QZCueDocument;
class QZDisplayRefresh;
class QZEffectList;
class QZFaderList;
class QZSequenceList;
class QZFadeBuffer;
class QZPlaybackFeedback;
class QZFadeBufferManager;
class QZLiveController;
class QZSub;
class QZSubList;

// The show document's playback side: its cue fade buffer, sub buffers and live
// controller; starting fades to cues and subs, the follow-on chain, the fade
// progress in the live controls, the masters and submasters, and the cue
// action executor.
//
// Owns: the fade buffer (registered with the manager while this lives), the
// sub and inhibitive sub buffer cues, the live controller, the wake of the
// main thread. Holds the document unretained; the document outlives it.
// Owns also the show's effect, sequence and fader lists, which write the show
// file's "effects", "sequences" and "qzfaders" elements in the document's place.
// Threads: main thread, except the fade-buffer owner calls marked "output
// thread" (and sendCurrentCueToDMXInterface, updateSubBuffer and
// updateSubBufferForFadeProgress, any thread). The output thread reads the
// live cue, the subs, the sub buffers and the effect list only under the
// document's live-state lock, taken blocking: every main-thread edit of those takes the
// same lock for that edit alone, so a pass never loses its turn. Reports to
// the main thread are atomics plus one collapsed wake.
class QZDocumentPlayback : public QZFadeBufferOwner
{
public:
    // manager nullptr: the shared one (if any).
    explicit QZDocumentPlayback(QZCueDocument &document,
                                std::shared_ptr<const QZPlaybackClock> clock = QZPlaybackClock::steadyClock(),
                                QZFadeBufferManager *manager = nullptr);
    ~QZDocumentPlayback() override;
    QZDocumentPlayback(const QZDocumentPlayback &) = delete;
    QZDocumentPlayback &operator=(const QZDocumentPlayback &) = delete;

    QZCueDocument &document() const { return m_doc; }
    const std::shared_ptr<QZFadeBuffer> &fadeBuffer() const { return m_fadeBuffer; }
    QZLiveController &liveController() const { return *m_liveController; }
    // The show's throttled display refresh; the windows observe it.
    QZDisplayRefresh &displayRefresh() const { return *m_displayRefresh; }
    // The show's effects and sequences (read from and written to its file).
    QZEffectList &effectList() const { return *m_effects; }
    QZSequenceList &sequenceList() const { return *m_sequences; }
    QZFaderList &faderList() const { return *m_faders; }
    // A sequence stopped: an open Sequences window refreshes (main thread;
    // nothing while the lists go).
    void updateSequencesWindow();
    // The remote surfaces that follow sub levels and live channels (none: nobody).
    void setFeedback(QZPlaybackFeedback *feedback) { m_feedback = feedback; }
    // The remote surfaces' feedback, or nullptr (main thread).
    QZPlaybackFeedback *feedback() const { return m_feedback; }
    // The debug trace of the show's GOs (main thread, but for the output
    // thread's own hook).
    QZGoTrace &goTrace() { return m_goTrace; }
    const std::shared_ptr<const QZPlaybackClock> &clock() const { return m_clock; }
    QZFadeBufferManager *manager() const;
    // "senddmx_as_channels", as last read (any thread).
    bool sendsDMXAsChannels() const { return m_sendAsChannels.load(); }
    // Main thread: every output gets ready for a fade.
    void outputsPrepareForFade();
    // The show's sub list (none when the show holds another kind of list).
    QZSubList *subList() const;
    // Preferences the output thread needs, read here into snapshots.
    void readPreferences();
    void setClosing(bool closing);

    // Fades.
    void startFadeToCueNumberAllowFollowManual(float number, bool allowFollow, bool manual);
    void startFadeToSubNumberAllowFollowManual(float number, bool allowFollow, bool manual);
    void startFadeToQZCueStopIfFadingManual(const std::shared_ptr<QZCue> &cue, bool stopIfFading, bool manual);
    // A fade put back after a restart runs its follow-on when it ends, as
    // the GO that started it would have.
    void followRestoredFade() { m_followenabled = true; }
    void convertToManualFade();
    void fadeHasStopped();
    void doFadeHasEnded();
    void doFadeHasStopped();
    void fadeProgress();
    bool liveCueIsRunning() const;
    float fadeEndingNumber() const { return m_fadeEndingNumber; }
    void setFadeEndingNumber(float number) { m_fadeEndingNumber = number; }
    void setCueForFade(const std::shared_ptr<QZCue> &cue);
    void setLiveCueCurrentCue(const std::shared_ptr<QZCue> &cue);
    bool setLiveCueNextCue(const std::shared_ptr<QZCue> &cue);
    // Puts back what GO was to run before (a cue of the list, or nothing
    // when nothing was next), after a GO that ran nothing.
    void putBackLiveCueNextCue(const std::shared_ptr<QZCue> &cue);
    bool setLiveCueNextCueWithNumberString(const QString &number);
    void setLiveCueCurrentAndNextCue(const std::shared_ptr<QZCue> &cue);
    // In live mode the current cue's group presets take the live levels.
    void updateLiveCueCurrentCuePresets();
    // The live controls show the running cue; the cue tables select it while
    // it runs, else the cue after the live cue's current one, and the cue
    // sheet's fade progress goes back to 0 when nothing runs.
    void updateAuxWindowsForRunningCue();
    // What the show's cue tables do when playback moves on (main thread; the
    // tables install it and take it away again).
    struct CueTablesFollower
    {
        // Select the row of the cue with that number.
        std::function<void(float number)> selectCueWithNumber;
        // The running fade's progress in the cue sheet (0 to 1; 0: none).
        std::function<void(double fraction)> setCueFadePercentage;
    };
    void setCueTablesFollower(CueTablesFollower follower) { m_cueTables = std::move(follower); }
    // Told on the main thread once a GO (or any start of a fade) has been set going.
    // While a fade is set going for it, the output holds the new look until
    // the observer's record is in place: a copy of recordHold() kept until
    // then (by the record's write) keeps the hold on.
    void setFadeStartObserver(std::function<void()> observer) { m_fadeStartObserver = std::move(observer); }
    const std::shared_ptr<const void> &recordHold() const { return m_recordHold; }
    // Told on the main thread when what the stage shows changed outside a
    // fade's own steps (a level set, a master, a sub, Hold); changes made on
    // other threads are not told. atOnce: the output has already taken the
    // change (a fade held or let go on), so its record must not wait for a
    // burst to settle.
    void setStageChangeObserver(std::function<void(bool atOnce)> observer)
    {
        m_stageChangeObserver = std::move(observer);
    }
    void stageChanged(bool atOnce = false);
    // Told on the main thread when a fade of the cues has ended or been
    // stopped, once its last levels are in the live cue.
    void setFadeOverObserver(std::function<void()> observer) { m_fadeOverObserver = std::move(observer); }
    // A fade is being set going (its cue is current before its levels are laid out).
    bool startingFade() const { return m_startDepth > 0; }
    // Main thread: the levels a fade has moved the output to and the live
    // cue does not hold yet (its last steps, or its end, not yet read back)
    // go into the live cue now; nothing when it holds them.
    void catchUpWithOutput();

    // The show's GO, Hold, Back, Stop and quick mode, handed to its live controller.
    void go();
    void hold();
    void toggleHold();
    void back();
    void stop();
    void toggleQuickmode();

    // Selections from the list windows and the command line.
    // goToCue: the entry of the current list with that description becomes
    // current (staged for the next fade in live mode); NO when there is none.
    bool goToCue(const QString &description);
    // A cue picked in the cue sheet; go: the sheet asks for a GO with it.
    // cueSheetIsMain: the cue sheet is the main window (quick mode fires then).
    void setCueSheetSelectedCueAndGo(const std::shared_ptr<QZCue> &cue, bool go, bool cueSheetIsMain);
    // The next cue-sheet selection ignores quick mode once.
    void cueSheetSettingSelectedCueByOption();
    void stopAll();
    void stopAllButCue();
    // A GO asked for while a fade is being started (a cue-start action, an
    // action-only cue with follow-on 0) runs once that start is done.
    void requestGo();

    // Masters (0-1) and submasters (percent).
    float masterLevel() const;
    float cueMasterLevel() const;
    float subsMasterLevel() const;
    void setMasterLevel(float level);
    void setCueMasterLevel(float level);
    void setSubsMasterLevel(float level);
    void setSubMasterLevel(QZSub &sub, float level);
    void setSubForStringMasterLevel(const QString &name, float level);
    void manualFaderChanged(float level);
    double combinedLiveLevelForChannelSubindex(qint64 channel, qint64 subindex) const;
    const std::shared_ptr<QZCue> &subBuffer() const { return m_subbuffer; }
    const std::shared_ptr<QZCue> &inhibitiveSubBuffer() const { return m_isubbuffer; }
    // Replace the buffer cues (under the live-state lock).
    void setSubBuffer(std::shared_ptr<QZCue> cue);
    void setInhibitiveSubBuffer(std::shared_ptr<QZCue> cue);
    // Brings remote surfaces in line with the subs and masters; a call made
    // for a peer's notification (fromNotification) does nothing without a sender.
    void synchAllSubsAndMasters(bool fromNotification = false);
    // Effect buffers as they fade (any thread): rebuild the sub buffer and,
    // when the show displays it, refresh the display.
    void updateSubBufferForFadeProgress();
    // Whether a person can see the show's windows now (main thread); unset,
    // they are taken as seen. A fade nobody follows step by step is read
    // back at a slower pace.
    void setWindowsSeenCheck(std::function<bool()> seen) { m_windowsSeen = std::move(seen); }
    int subsFadeMode() const { return m_subsFadeMode; }
    void setSubsFadeMode(int mode);
    void clearAllSubmasters();
    void sendCurrentCueToDMXInterface();
    void updateSubBuffer();
    // The live levels changed outside a cue fade's steps: the remote surfaces
    // follow and the update script is asked for.
    void liveChannelsChanged();
    // The update script (main thread): asked for, or run now (an edit of the
    // selected channels with "update" in live mode while no cue runs).
    void runUpdateScript();
    void runUpdateScriptImmediately();

    // Cue actions: codes 2, 5-8 and 11-15 here; the others go to the handler
    // later subsystems install (commands, park, OSC, MIDI, MSC, scripts,
    // effects, sequences).
    void executeCueAction(const QZCueAction &action);
    // The show's effect counter (set, decremented and tested by cue actions).
    int effectCounter() const { return m_effectCounter; }
    void setEffectCounter(int count);
    void setExternalCueActionHandler(std::function<void(const QZCueAction &)> handler)
    {
        m_externalActions = std::move(handler);
    }

    // What the windows would show, for headless callers and tests.
    double cueListFadePercentage() const { return m_cueListFadePercentage; }
    int displayRefreshes() const { return m_displayRefreshes; }
    int liveChannelReports() const { return m_liveChannelReports; }

    // QZFadeBufferOwner.
    bool bufferBelongsToEffect() const override { return false; }
    bool updateOutputForFadeBuffer() override { return false; }
    void fadeHasStarted() override;
    void updateFadeProgress() override;
    void fadeHasEnded(float cueNumber, quint64 generation) override;
    void setFadeBufferChannelsSetup() override;
    bool updateFadeBufferWithCurrentCueIfNeeded() override;
    bool updateFadeBufferWithSubbufferCueIfNeeded() override;
    bool updateDisplayOnOutputLoop() override;
    // Output thread: tells the GO trace which pass first wrote a GO's fade.
    void levelsWritten(quint64 pass) override;

private:
    // Makes the cue (or nothing) the one GO runs next, and shows it.
    void stageLiveCueNextCue(const std::shared_ptr<QZCue> &cue);
    void startFadeBody(const std::shared_ptr<QZCue> &cue, bool stopIfFading, bool manual);
    void reportsArrived();
    void outputsFadeFinished();
    void wakeOutputLoop();
    // Something the display shows changed (main thread): counted, and a
    // throttled refresh requested.
    void displayChanged();
    void selectInCueTables(const std::shared_ptr<QZCue> &cue);
    // The remote surfaces follow the live levels (no update script).
    void reportLiveChannels();
    void setCueListFadePercentage(double fraction);
    // The fade's levels as the output holds them go into the live cue
    // (captured levels stay); main thread.
    void readBackFadeLevels();
    void fadeOver();
    // Main thread: whether anything follows each fade step (a window on
    // screen, a remote surface, subs fading with the cue, the update script).
    void followFadeSteps();
    // Output thread: a step held by the pace goes now when due.
    void flushHeldProgress();
    // Whether the cue fade reports another step on its own.
    bool moreFadeStepsFollow() const;
    // The effect, sequence and fader lists take the show file's elements as read.
    void readListsFromShowFile();
    // A sub's master level changed: its effect and its faders follow (changes
    // made on other threads are not followed here).
    void subChangedLevel(QZSub &sub, float level);
    // The first show opened with "restore_live_output" on comes back with
    // the output levels it was saved with.
    void restoreOutputState();
    // The patch changed: the sub buffers are laid out on it (live-state lock held).
    void setupSubBuffersWithChannelsSetup(QZChannelsSetup *setup);

    QZCueDocument &m_doc;
    QZFadeBufferManager *m_manager;
    std::shared_ptr<const QZPlaybackClock> m_clock;
    std::shared_ptr<QZFadeBuffer> m_fadeBuffer;
    std::unique_ptr<QZLiveController> m_liveController;
    std::shared_ptr<QZCue> m_subbuffer;
    std::shared_ptr<QZCue> m_isubbuffer;
    std::function<void(const QZCueAction &)> m_externalActions;

    float m_fadeEndingNumber = 0;
    float m_interruptedcue = 0;
    bool m_followenabled = false;
    // A follow-on cue starting: when it was due (the cue before it ended as timed).
    bool m_startingFollowOn = false;
    double m_followOnDue = 0;
    int m_subsFadeMode = 0;
    float m_subsFadeLevel = 1;
    int m_effectCounter = 0;
    int m_startDepth = 0;
    bool m_settingLiveCueNextCue = false;
    // Counts the next cues staged, so a start can tell whether its actions staged one.
    quint64 m_nextCueStagings = 0;
    bool m_goRequested = false;
    std::set<const QZCue *> m_chain;
    std::vector<double> m_levelCopy;
    double m_cueListFadePercentage = 0;
    int m_displayRefreshes = 0;
    int m_liveChannelReports = 0;
    QZPlaybackFeedback *m_feedback = nullptr; // main thread
    std::function<bool()> m_windowsSeen;      // main thread
    CueTablesFollower m_cueTables;              // main thread
    std::function<void()> m_fadeStartObserver; // main thread
    std::shared_ptr<const void> m_recordHold;   // main thread, while a fade is set going
    std::function<void(bool)> m_stageChangeObserver; // main thread
    std::function<void()> m_fadeOverObserver;    // main thread

    // Shared with the output thread.
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_currentCueWantsSent{false};
    std::atomic<bool> m_subbufferNeedsUpdate{false};
    std::atomic<bool> m_sendAsChannels{false};
    std::atomic<bool> m_markOverSub{false};
    std::atomic<bool> m_endPending{false};
    std::atomic<float> m_endNumber{0};
    std::atomic<quint64> m_endGeneration{0};
    std::atomic<bool> m_progressPending{false};
    QZFadeProgressPace m_progressPace;
    QZGoTrace m_goTrace;
    std::atomic<bool> m_goWrittenPending{false};
    // Set by the output thread after a fade moved the cue levels; cleared by
    // the main thread, under the live-state lock, just before it reads them
    // back into the live cue. The pass resends the live cue only when clear.
    std::atomic<bool> m_liveCueBehind{false};
    std::atomic<bool> m_displayPending{false};
    std::atomic<bool> m_effectProgressPending{false};
    std::atomic<bool> m_liveChannelsPending{false};
    bool m_allowQuickActions = false;
    bool m_diagnostics = false;
    std::unique_ptr<QZDisplayRefresh> m_displayRefresh;
    std::unique_ptr<MainThreadWake> m_wake;
    // Last, so they go first: their buffers and sequences leave the output
    // loop while this is whole.
    std::unique_ptr<QZEffectList> m_effects;
    std::unique_ptr<QZSequenceList> m_sequences;
    std::unique_ptr<QZFaderList> m_faders;
};

} // namespace tessaline
