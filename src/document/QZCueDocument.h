#pragma once

#include "cues/QZCueDocumentInterface.h"
#include "cues/QZQChannel.h"
#include "cues/QZTrackedLevels.h"
#include "document/QZCueCopies.h"
#include "document/QZCueDocWindowAttributesOwner.h"
#include "document/QZOperatorQuestions.h"
#include "document/QZShowFileElements.h"
#include "foundation/CTReadNotes.h"
#include "foundation/CTXMLObject.h"
#include "platform/CTAttributedString.h"
#include "platform/CTDocument.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tessaline {

class CTUndoManager;
class QZChannelSummaryImport;
class QZChannelsSetup;
class QZCue;
class QZCueAction;
class QZCueList;
class QZFadeBufferInterface;
class QZLiveCue;
class QZSub;
class QZSubindexList;
class QZSubindexRef;
class QZTrackedLevels;
class CTNotes;
class QZChannelTranslations;
class QZCueDocWindowAttributes;
class QZCueListParser;
class QZDisplayConfig;
class QZDisplayConfigManager;
class QZShowSettings;
class QZShowSnapshot;
class QZTemporaryCopyChanges;
class QZCueCopy;

// The show document: the hub that owns one show's model and that editing,
// playback, remote control and the windows call.
//
// Owns: the patch (and an alternate patch), the cue list, the subindex list in
// use, the live cue and the undo manager. Cues and lists hold it unretained.
// Threads: the main thread edits; channelsSetup() may be read from any thread;
// the output thread reads only what the live-state lock guards, and every
// main-thread edit of that (the level and mark setters here, list membership
// in QZCueList, the live cue) takes the lock for the edit alone.
class QZCueDocument : public CTDocument, public QZCueDocWindowAttributesOwner, public QZCueDocumentInterface
{
public:
    // The document types: the show file and USITT ASCII text.
    static constexpr const char *kShowFileType = "tessaline.qzcues";
    static constexpr const char *kAsciiType = "tessaline.asc";

    // The preference that bounds each show's undo history, and the limit
    // when it is unset or not a positive count: every remote command is an
    // undo group, so an unbounded history grows with the commands received.
    static constexpr const char *kLevelsOfUndoKey = "undo_levels";
    static constexpr int kDefaultLevelsOfUndo = 100;
    static int preferredLevelsOfUndo();

    QZCueDocument();
    ~QZCueDocument();
    QZCueDocument(const QZCueDocument &) = delete;
    QZCueDocument &operator=(const QZCueDocument &) = delete;

    // The patch, read atomically (the output thread reads it too).
    std::shared_ptr<QZChannelsSetup> channelsSetup() const override;
    void setChannelsSetup(std::shared_ptr<QZChannelsSetup> setup);
    std::shared_ptr<QZChannelsSetup> altChannelsSetup() const override;
    void setAltChannelsSetup(std::shared_ptr<QZChannelsSetup> setup);

    const std::shared_ptr<QZCueList> &cues() const override { return m_cues; }
    const std::shared_ptr<QZSubindexList> &subindexList() const { return m_subindexList; }
    // Replaces the subindex list in use (none keeps the present one). No undo.
    void setSubindexList(std::shared_ptr<QZSubindexList> list);
    // The key of the subindex in the show's list, else its number as text for
    // a subindex of 1 or more, else a null text.
    QString titleForSubindex(qint64 subindex) const;
    const std::shared_ptr<QZLiveCue> &liveCue() const { return m_liveCue; }

    // The subindex the display and the command line address.
    qint64 currentSubindex() const override { return m_currentSubindex; }
    void setCurrentSubindex(qint64 subindex) { m_currentSubindex = subindex; }

    CTUndoManager &undoManager() const override { return CTDocument::undoManager(); }
    const QString &fileURL() const override { return CTDocument::fileURL(); }

    // Undoable level, mark and part edits of a cue; nothing happens for a
    // missing cue or a channel outside the patch. The edits of one undo group
    // share one record, so a command over every channel costs no allocation
    // per channel.
    void setCueChannelSubindexLevel(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                    float level) override;
    void setCueChannelSubindexMark(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                   bool mark) override;
    void setCueChannelSubindexPart(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex, qint64 part);
    // The one write path of an edit of a cue's level, whatever control or
    // door makes it (undoable, as the setters above): the level goes into the
    // cue, marked (the live cue takes it unmarked), and with tracking on into
    // each cue after it on the cue list that played the cue's old value, up
    // to the first that plays another value, marks the level, takes it from
    // a group it includes (the edit would not change what it plays there) or
    // that the edit does not track into (QZTrackedLevels::tracksFrom). In Cue
    // Only, and in a group or sub, the edited entry alone changes.
    // A level that a group included in a cue of the list holds is refused
    // (the cue would go on playing the group's): nothing changes, and
    // kLevelRefusedNotification says why.
    void recordCueChannelSubindexLevel(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex,
                                       float level) override;
    // Posted by the document (as a QZCueDocument pointer) when the write path
    // refuses a level; the user info's kRefusalKey holds the reason.
    static constexpr const char *kLevelRefusedNotification = "levelRefused";
    static constexpr const char *kRefusalKey = "refusal";
    // Whether the cue's level of (channel, subindex) cannot be edited in it
    // (a group the cue includes holds it); a refusal is posted as above.
    bool refusesLevelEdit(const QZCue &cue, qint64 channel, qint64 subindex) const;
    // With tracking on, the cue's level of (channel, subindex) as it now
    // holds it runs on into the cues after it that played `from` (what the
    // cue held before the edit), as recordCueChannelSubindexLevel carries it
    // (undoably, unless a continuous control such as an encoder asks
    // otherwise); nothing in Cue Only or for a cue outside the cue list.
    void trackLevelOnFromCue(const std::shared_ptr<QZCue> &cue, qint64 channel, qint64 subindex, float from,
                             bool undoable = true);
    // The same for every level of the cue that differs from before (its
    // records before a whole-cue edit such as a record or a paste).
    void trackChangesOnFromCue(const std::shared_ptr<QZCue> &cue, const QZCue::ChannelArray &before);
    // While one exists, the levels recorded into its cue run on into the
    // cues after it when it ends, cue by cue through the list with every
    // level at once, not level by level through the whole list: a command
    // over 512 channels of a 2,000-cue show then reads each cue once. The
    // result, and the undo, are those of running each level on at once; any
    // other edit of a cue in between runs the deferred ones on first.
    // Brackets nest. Main thread.
    class TrackedLevelsBatch
    {
    public:
        TrackedLevelsBatch(QZCueDocument &doc, std::shared_ptr<QZCue> cue);
        ~TrackedLevelsBatch();
        TrackedLevelsBatch(const TrackedLevelsBatch &) = delete;
        TrackedLevelsBatch &operator=(const TrackedLevelsBatch &) = delete;

    private:
        QZCueDocument &m_doc;
        std::shared_ptr<QZCue> m_outerCue;
    };
    // While one exists, the TrackedLevelsBatch brackets opened in it, one cue
    // after another down the list, run their levels on together when it ends:
    // one pass over the cues after the first, where each cue's own pass would
    // go again over the cues an earlier one already set (a range of 100 cues
    // of a 2,000-cue show). The result is that of each cue's edit run on
    // before the next cue is edited; a batch on a cue at or before one
    // already edited runs the waiting levels on first. Main thread.
    class TrackedCuesBatch
    {
    public:
        explicit TrackedCuesBatch(QZCueDocument &doc);
        ~TrackedCuesBatch();
        TrackedCuesBatch(const TrackedCuesBatch &) = delete;
        TrackedCuesBatch &operator=(const TrackedCuesBatch &) = delete;

    private:
        QZCueDocument &m_doc;
    };
    // Runs on the levels a batch deferred (nothing when none waits).
    void trackDeferredLevels();
    // A cue just added to the cue list takes the levels the cue before it
    // plays, unmarked (the first cue keeps its own). No undo: the cue is new.
    void startNewCueFromCueBefore(QZCue &cue) const;
    // Undoably, each of the cues (those of the cue list) marks the levels it
    // plays that differ from what the cue before plays
    // (QZTrackedLevels::unmarkedChanges); no cue plays otherwise. For a
    // change to the list made in place.
    void markChangesOfCues(const std::vector<std::shared_ptr<QZCue>> &cues);
    // The level the cue plays (what the track sheet and the wire show), the
    // base of a relative edit.
    double playedLevelForCueChannelSubindex(const QZCue &cue, qint64 channel, qint64 subindex) const;

    // Undoable "what" text of a cue (undo puts the old text back).
    void setCueWhat(const std::shared_ptr<QZCue> &cue, const std::optional<CTAttributedString> &what);
    // Undoable "when" text of a cue, likewise.
    void setCueWhen(const std::shared_ptr<QZCue> &cue, const std::optional<CTAttributedString> &when);
    // Appends a text to a cue's "what" on a new line; an empty "what" or the
    // new-cue placeholder " " is replaced instead. Undoable.
    void appendCueWhat(const std::shared_ptr<QZCue> &cue, const CTAttributedString &what);
    // Appends each entry's analysis (intensity, group by group) to its "what"
    // text, undoably, in list order; the current list when none is given.
    void analyzeCues(const std::shared_ptr<QZCueList> &list = nullptr);

    // The command line's last command (shown by the command-line controller).
    void setLastCommand(const QString &command) override { m_lastCommand = command; }
    const QString &lastCommand() const { return m_lastCommand; }

    // Playback: the show's fade buffer (none until playback gives one).
    QZFadeBufferInterface *fadeBuffer() const override { return m_fadeBuffer; }
    // The buffer takes over the show's output profiles; a buffer leaving hands
    // its profiles and output state back to the show file's elements.
    void setFadeBuffer(QZFadeBufferInterface *fadeBuffer);
    // The "outputstate" read from the file when live levels are restored from
    // files (the first show opened, with the preference on); given once, then
    // null.
    QString takeOutputStateToRestore();
    // The live cue's levels must go out again / the sub buffers must be
    // rebuilt: handed to playback (which installs the handlers), which raises
    // its flag and wakes the output loop. Any thread; nothing without playback.
    void sendCurrentCueToDMXInterface() override;
    void updateSubBuffer();
    void setSendCurrentCueHandler(std::function<void()> handler) { m_sendCurrentCueHandler = std::move(handler); }
    void setUpdateSubBufferHandler(std::function<void()> handler) { m_updateSubBufferHandler = std::move(handler); }
    // A sub's master level changed; hands it to whoever follows subs.
    void subChangedLevel(QZSub &sub, float level) override;
    void setSubChangedHandler(std::function<void(QZSub &, float)> handler) { m_subChanged = std::move(handler); }

    // Remote control and scripting.
    void executeCueAction(const QZCueAction &action) override;
    void setCueActionHandler(std::function<void(const QZCueAction &)> handler)
    {
        m_cueActionHandler = std::move(handler);
    }
    // Stops all playback (a revert runs it first; playback installs it).
    void setStopAllHandler(std::function<void()> handler) { m_stopAll = std::move(handler); }
    // A show file was read (opened or reverted): lists that read their
    // elements from fileElements() rebuild (playback installs it).
    void setShowFileReadHandler(std::function<void()> handler) { m_showFileRead = std::move(handler); }
    // An edit, undo or redo of the show was closed (playback installs it, so
    // that running effects take the cues as edited).
    void setContentChangedHandler(std::function<void()> handler) { m_contentChanged = std::move(handler); }
    // Told on the main thread when writing the temporary copy began to fail
    // (with the reason) or works again (an empty text); the window says it.
    void setTemporaryCopyProblemHandler(std::function<void(const QString &problem)> handler)
    {
        m_temporaryCopyProblemChanged = std::move(handler);
    }
    // Why the last temporary copy could not be written; empty when it was.
    const QString &temporaryCopyProblem() const { return m_temporaryCopyProblem; }
    // Lays out what playback keeps per channel on a new patch; called with the
    // live-state lock held (playback installs it).
    void setChannelsSetupChangedHandler(std::function<void(QZChannelsSetup *)> handler)
    {
        m_channelsSetupChanged = std::move(handler);
    }
    // The patch changed and every list is laid out on it: what playback makes
    // of the cues (effect steps) follows (playback installs it).
    void setPatchLaidOutHandler(std::function<void()> handler) { m_patchLaidOut = std::move(handler); }
    // A channel was inserted at or deleted from the channel number: what
    // playback holds by channel number (effects, sequences) follows it,
    // registering its undo in the same undo step (playback installs it).
    void setChannelInsertedOrDeletedHandler(std::function<void(qint64 number, bool inserted)> handler)
    {
        m_channelInsertedOrDeleted = std::move(handler);
    }
    // Wakes the output loop when the patch changed what it sends (playback
    // installs it).
    void setOutputNeedsUpdateHandler(std::function<void()> handler) { m_outputNeedsUpdate = std::move(handler); }

    // YES while effects run (a link-while action then keeps its link).
    bool shouldFollowLink() const override { return m_runningEffects > 0; }
    void setRunningEffects(int count) { m_runningEffects = count; }

    // Guards what the output thread reads of this show while the main thread
    // edits it: the live cue, the subs (their levels, marks, flags and the
    // list's membership), the sub buffers and patch swaps. The pass takes it
    // blocking, so the main thread holds it only for short bounded edits
    // (one level, one mark, one list insert, a model swap) and never waits
    // for the output thread while holding it.
    std::recursive_mutex &liveStateLock() const override { return m_liveStateLock; }
    // The questions the show has open to the operator, which hold its doors.
    QZOperatorQuestions &questions() const { return m_questions; }

    // The show model (what a new show holds, display modes, current entries,
    // list replacement with undo, lookup, the patch and its alternate).
    const std::shared_ptr<QZCueList> &groups() const { return m_groups; }
    const std::shared_ptr<QZCueList> &subs() const { return m_subs; }
    QZShowSettings &settings() const { return *m_settings; }
    QZCueDocWindowAttributes &windowAttributes() const { return *m_windowAttributes; }
    const std::shared_ptr<CTNotes> &notes() const { return m_notes; }
    void setNotes(std::shared_ptr<CTNotes> notes) { m_notes = std::move(notes); }
    // Creates the notes (one empty page) when the show has none.
    void createNotes();
    const std::shared_ptr<QZSubindexList> &userDefinedSubchannels() const { return m_userDefinedSubchannels; }
    // Replaces the user's own subindices (none keeps the present ones). No undo.
    void setUserDefinedSubchannels(std::shared_ptr<QZSubindexList> list);
    const std::shared_ptr<QZChannelTranslations> &channelTranslations() const override { return m_translations; }
    void setChannelTranslationsWithUndo(std::shared_ptr<QZChannelTranslations> translations);
    // The show's display configurations (one current) and the current one.
    const std::shared_ptr<QZDisplayConfigManager> &userDisplayManager() const { return m_displayOptionsManager; }
    const std::shared_ptr<QZDisplayConfig> &currentDisplayConfig() const;
    // Installs a list edited elsewhere (the options sheet, a script), marks
    // the show edited and tells the windows (nullptr is ignored).
    void applyDisplayConfigurations(std::shared_ptr<QZDisplayConfigManager> manager);
    // The windows refit the channel display (set by the window layer).
    void setDisplayConfigurationsAppliedHandler(std::function<void()> handler)
    {
        m_displayConfigurationsApplied = std::move(handler);
    }

    // Display refresh requests (any thread): handed to playback, which
    // throttles them through the output loop; nothing without playback.
    void cueDisplayNeedsUpdate();
    void cueDisplayNeedsSimpleUpdate();
    void setCueDisplayNeedsUpdateHandler(std::function<void()> handler) { m_cueDisplayNeedsUpdate = std::move(handler); }
    void setCueDisplayNeedsSimpleUpdateHandler(std::function<void()> handler)
    {
        m_cueDisplayNeedsSimpleUpdate = std::move(handler);
    }
    // "display_needs_update": every open show refreshes all it shows once the
    // main thread is idle; posts before then collapse into one (any thread).
    static constexpr const char *kDisplayNeedsUpdateNotification = "display_needs_update";
    void postDisplayNeedsUpdate();
    // Main thread: the windows refresh their controls (the handler the
    // window layer sets), a full channel display refresh is requested and the
    // output loop woken.
    void updateDisplay();
    void setUpdateDisplayHandler(std::function<void()> handler) { m_updateDisplay = std::move(handler); }
    // Undo and redo refresh once per undo group: an undoable edit calls
    // updateDisplayForUndo before its first change and updateDisplayNowForRedo
    // after its last, in the same group. Each hook registers itself again
    // whenever it runs, so the bracket survives any number of undos and redos.
    void updateDisplayForUndo();
    void updateDisplayForRedo();
    void updateDisplayNowForRedo();
    // What the windows add to the refresh after an undo or redo (the channel
    // display's layout, the controls around it, the setup window).
    void setUndoRefreshHandler(std::function<void()> handler) { m_undoRefresh = std::move(handler); }

    // Show file elements whose readers live elsewhere, kept as read.
    QZShowFileElements &fileElements() { return m_fileElements; }

    int displayMode() const { return m_display_mode; }
    void setDisplayMode(int mode);
    bool liveMode() const { return m_live_mode; }
    void setModeToLive(bool on);
    // 4 in live mode, else the display mode.
    int masterDisplayMode() const;
    // -1 and 4 live mode; 0, 1, 2 cue, group, sub display; others ignored.
    void setMasterDisplayMode(int mode);
    bool trackingMode() const;
    void setTrackingMode(bool on);

    // The entry the windows name and edit: the display mode, live mode, the
    // current cue, group and sub and, in live mode, the cue GO runs next.
    // Every setter here that may change it tells the windows, on the main
    // thread and at once: first kCurrentEntryWillChangeNotification, on which
    // a text still being typed goes into the entry it was typed for, then,
    // when the entry did change, kCurrentEntryDidChangeNotification, which
    // every view that names or edits the entry follows. The object of both is
    // the document (as a QZCueDocument pointer).
    static constexpr const char *kCurrentEntryWillChangeNotification = "currentEntryWillChange";
    static constexpr const char *kCurrentEntryDidChangeNotification = "currentEntryDidChange";
    // Texts still being typed go into the entries they were typed for.
    void commitPendingEdits();
    // Posts the did-change notification when the entry is no longer the one
    // last announced (the live cue's next cue moved, for example).
    void announceCurrentEntry();
    // Brackets changes of the current entry: pending edits are committed when
    // the outermost bracket opens, and the entry is announced once, when it
    // closes (a look at other entries that puts the current one back
    // announces nothing).
    class CurrentEntryChange;

    std::shared_ptr<QZCueList> currentCueList() const;
    qsizetype numberOfCues() const;
    std::shared_ptr<QZCue> currentQZCue() const;
    std::shared_ptr<QZCue> currentQZCueForCuesheet() const { return m_currentcue.lock(); }
    std::shared_ptr<QZCue> currentQZGroup() const { return m_currentgroup.lock(); }
    std::shared_ptr<QZCue> currentQZSub() const { return m_currentsub.lock(); }
    std::shared_ptr<QZCue> currentCueForMode(int mode) const;
    std::shared_ptr<QZCue> lastCueForMode(int mode) const;
    // nullptr makes the list's initial entry current.
    void setCurrentQZCue(std::shared_ptr<QZCue> cue);
    void setCurrentQZGroup(std::shared_ptr<QZCue> group);
    void setCurrentQZSub(std::shared_ptr<QZCue> sub);
    void setCurrentCueForMode(std::shared_ptr<QZCue> cue, int mode);
    void setCurrentCueAndMode(std::shared_ptr<QZCue> cue);
    // Makes the entry current in the display mode; in cue display mode the
    // cue then tracks its levels from the cue before it.
    void setCurrentCueAndUpdate(std::shared_ptr<QZCue> cue);
    // A sub chosen in the sub list: selected and tracked in sub display mode,
    // else only made the current sub.
    void setSubListSelectedCue(std::shared_ptr<QZCue> sub);
    // An effect was renamed: every cue's actions follow.
    void effectNameChangedTo(const QString &oldName, const QString &newName);
    // Every cue of the cue list marks the levels it plays that differ from
    // what the cue before it plays (the first cue keeps its marks), undoably;
    // what any cue plays stays as it is.
    void markDifferencesInAllCues();
    // What the show's cues play, asked by everything that starts, shows or
    // writes a cue's levels. Use it at once: it refers to the lists as they stand.
    QZTrackedLevels trackedLevels() const;

    void setCuesKeepingCurrent(std::shared_ptr<QZCueList> cues);
    void setGroupsKeepingCurrent(std::shared_ptr<QZCueList> groups);
    void setSubsKeepingCurrent(std::shared_ptr<QZCueList> subs);
    void setCuesWithUndo(std::shared_ptr<QZCueList> cues);
    void setGroupsWithUndo(std::shared_ptr<QZCueList> groups);
    void setSubsWithUndo(std::shared_ptr<QZCueList> subs);
    void setCopyOfCurrentCueListForUndo();
    // Installs the list of the display mode (0 to 2; others nothing) and keeps
    // the current entry by number, else the list's initial entry. No undo.
    void setCurrentCueList(std::shared_ptr<QZCueList> list);
    void setCurrentCueListWithUndo(std::shared_ptr<QZCueList> list);

    std::shared_ptr<QZCue> cueForNumberString(const QString &text) const;
    std::shared_ptr<QZCue> cueForString(const QString &text) const;
    std::shared_ptr<QZCue> subForString(const QString &text) const;
    std::shared_ptr<QZCue> cueForCueNumber(float number) const;
    std::shared_ptr<QZCue> subForSubNumber(float number) const;
    std::shared_ptr<QZCue> subForSubName(const QString &name) const;
    std::shared_ptr<QZCue> previousCue() const;
    std::shared_ptr<QZCue> nextCue() const;
    // Keeps the cue GO runs next (the live cue's next cue) on the cue list:
    // one taken off it gives way to the cue of its number on the list (a list
    // swapped by undo, redo or an import), else to the cue that now follows
    // the one on stage. Every edit, list swap and GO asks this first; a move
    // is announced as a change of the current entry.
    void keepLiveNextCueOnList();
    // The number text of the group after (or before) the named one, wrapping.
    QString adjacentGroupForGroupNext(const QString &name, bool next) const;
    // Whether the channel display scrolls on a wheel event rather than
    // changing levels: not while a sub or group command is typed
    // (command: the command line's current text), nor with a channel highlighted.
    bool shouldScrollNormally(const QString &command) const;

    // "patch_hilited_to" (posted on the main thread, the address text as its
    // QString payload) goes to the front show, which patches its highlighted
    // channel to that address and, when that succeeds, wakes the output
    // loop. Answers whether it patched.
    static constexpr const char *kPatchHilitedToNotification = "patch_hilited_to";
    bool patchHilitedTo(const QString &addressText);

    qint64 numberOfChannels() const;
    void updateAllForChannelsSetup();
    void setChannelsSetupWithUndo(std::shared_ptr<QZChannelsSetup> setup);
    // The same for a channel inserted at or deleted from the 0-based index:
    // the levels on stage move with their channels as the patch changes.
    // inserted: the live record put in at the index (an empty one for a new
    // channel, the deleted one for its undo); none: the record there goes.
    void setChannelsSetupMovingLiveLevels(std::shared_ptr<QZChannelsSetup> setup, qint64 index,
                                          const std::optional<QZQChannel> &inserted);
    void setAlternateChannelsSetupWithUndo(std::shared_ptr<QZChannelsSetup> setup);
    // Posted (object: the show) inside the undo step of an inserted or deleted
    // channel, with "number" and "inserted" in the user info: the remote
    // doors' tables move the channels their commands name, registering their
    // undo in the same step.
    static constexpr const char *kChannelInsertedOrDeletedNotification = "channel_inserted_or_deleted";
    // Channel count 1-2048; insert at 1 to count + 1 while below 2048; delete
    // 1 to count. A refusal answers false and registers no undo.
    bool setUndoableNumberOfChannels(qint64 count);
    bool undoableInsertChannel(qint64 number);
    bool undoableDeleteChannel(qint64 number);
    void patchOneToOne();
    void clearPatch();
    void resetPatch();
    // Asks whether to clear the patch (channel parts and all) or only unpatch
    // its addresses; either is undoable. Answers the button: 0 cancel, 1
    // clear, 2 unpatch.
    int clearOrUnpatch();
    // Swaps the patches and their output profiles (the first toggle of a
    // show with one patch makes the alternate a copy of the patch in use).
    void toggleAlternateChannelsSetup();
    bool usingAlternateChannelsSetup() const { return m_altpatch; }
    const QString &alternateProfilesString() const { return m_altProfilesString; }
    void setAlternateProfilesString(const QString &text) { m_altProfilesString = text; }
    void copyMainPatch();
    void copyAltPatch();
    void removeMainPatch();
    void removeAltPatch();
    bool patchIsLocked() const;
    void setPatchIsLocked(bool locked);
    // True while the patch is unlocked; else says "Patch Locked!" and answers false.
    bool patchOperationOK();
    void postPatchLockedAlert();
    // Rebuilds the subindex list from the user's subindices and the patch;
    // answers the patch's flags (1 colour, 2 pan, 4 tilt, 8 iris, 16 beam).
    qint64 updateSubindexList();
    QString defaultFadeTimeString() const;
    QString defaultDownFadeTimeString() const;
    QString defaultDelayTimeString() const;
    // The cue list's default up, down and delay times from a text (its float
    // value); no undo. The undoable forms register the old text, then set.
    void setDefaultFadeTime(const QString &text);
    void setDefaultDownFadeTime(const QString &text);
    void setDefaultDelayTime(const QString &text);
    void setUndoableDefaultFadeTimeString(const QString &text);
    void setUndoableDefaultDownFadeTimeString(const QString &text);
    void setUndoableDefaultDelayTimeString(const QString &text);
    qint64 subindexForSubindexString(const QString &text) const;
    qint64 subindexForTitle(const QString &title) const;
    void setKeyForSubindex(const QString &key, qint64 subindex);
    // The output profiles as text; null while they are the defaults. Held by
    // the fade buffer when there is one, else kept with the file's elements.
    QString profilesString() const;
    void setProfilesString(const QString &text);

    // What the patch table shows and edits: levels of the entry being edited
    // (currentCueForMode of the display mode); the reference names the channel
    // number in its index.
    QString levelStringForPatchTableSubindexRef(const QZSubindexRef &reference) const;
    // "" for a channel below 1.
    QString levelStringForCurrentSubindexOfChannel(qint64 channel) const;
    // Undoable: sets the level (the text's float value) and marks it.
    void levelChangedInPatchTableFor(const QString &level, const QZSubindexRef &reference);
    // After an edit in the patch table.
    void updateForChangeToPatchTable();
    qint64 subindexFromChannelDotString(const QString &text) const;

    // The show file and the document's life cycle.
    CTXMLObject::Ptr xmlObject();
    // The same tree with that element in place of the cue list's.
    CTXMLObject::Ptr xmlObjectWithCueList(CTXMLObject::Ptr cueList);
    // Refuses (false, with the error) a root that is not "qzcues" or a channel
    // count that is not a whole number from 0 to 2048, before changing anything.
    bool setupDocumentWithXMLObject(const CTXMLObject &root, CTError *error = nullptr);
    // countLine, when known, is the file line of the channel count, named in the error.
    static std::optional<CTError> checkShowFileRoot(const CTXMLObject &root, qint64 countLine = 0);
    // Warns about a newer version; true for a current (not old) version.
    static bool testVersion(double version);
    // Cue text that can be read at all: false, with the reason, for a file
    // that is missing, unreadable or empty (blanks only), so that nothing is
    // asked about a file that is refused anyway.
    static bool checkAsciiFileError(const QString &path, CTError *error);
    std::optional<QByteArray> dataOfTypeError(const QString &type, CTError *error) override;
    bool readFromDataOfTypeError(const QByteArray &data, const QString &type, CTError *error) override;
    // Reads the file into a fresh show, off the live-state lock; only when that
    // succeeds is the fresh model swapped in, under the lock, in one short step.
    // A failed revert leaves the show as it was.
    bool revertToContentsOfURLOfTypeError(const QString &path, const QString &type, CTError *error) override;
    // Read by the output thread as well.
    bool isReverting() const { return m_reverting.load(); }
    // What the last open or revert changed or left out of the file, with its
    // lines (the show is then marked changed, so the file is not overwritten
    // unawares); empty when the file was taken as it is.
    const CTReadNotes &readNotes() const { return m_readNotes; }
    // A saved show's file becomes "last_file" only once it is written, so a
    // failed save never names a file that does not hold the show.
    void didSave(const QString &type, SaveOperation operation) override;
    // Also brings the temporary copy up to date, coalesced (see temporaryCopyWanted).
    void contentDidChange() override;
    // The types a save offers: save as only the show file; the other saves
    // the show file and USITT ASCII.
    static QStringList writableTypesForSaveOperation(SaveOperation operation);
    // The model steps once the main window has loaded (a new show gets its 100 channels).
    void windowControllerDidLoadNib();
    bool hasSnapshotsDirectory() const;
    bool saveSnapshotData(const QByteArray &data);
    // With "save_tmp_on_record" on: the show as it is now goes to its
    // temporary copy in the snapshot folder (made when missing). A snapshot
    // of the show is taken here at once; the file's text is made from it
    // and written by the background writer, so no caller waits for either.
    // False when no copy is to be written; a show that turns out to be as
    // its file holds it leaves none. The copy is written whole (a big show's
    // copies are otherwise kept up by changes beside the last whole one).
    bool saveTemporaryFile();
    // The show changed between saves: its temporary copy is brought up to
    // date once the burst of changes has settled (kTemporaryCopyDelayMs),
    // never inside the edit itself. The snapshot is taken in slices of
    // kTemporaryCopySliceMs between the main thread's other work; each cue
    // that holds what the last snapshot copied keeps that copy (and its
    // text), so after an edit only the cues it changed are copied, the others
    // compared. Changes landing while it is taken do not begin it again: one
    // step at its end compares every cue again and copies those that
    // changed, while its time lasts (QZShowSnapshot). While changes keep
    // coming (a fader), a snapshot waits for them to pause for
    // kTemporaryCopyDelayMs, but is begun no later than
    // kTemporaryCopyLongestWaitMs after the first change the copy lacks; the
    // next one also waits kTemporaryCopySpacing times what the last cost the
    // main thread (within the same bounds), so the copies cost that thread a
    // small share of a core and the copy stays a few seconds behind the last
    // change whatever the show's size.
    void temporaryCopyWanted();
    static constexpr int kTemporaryCopyDelayMs = 400;
    static constexpr int kTemporaryCopySliceMs = 5;
    static constexpr int kTemporaryCopySpacing = 10;
    static constexpr int kTemporaryCopyLongestWaitMs = 2000;
    // Where saveTemporaryFile puts the copy of the show of that file: the
    // snapshot folder, under the show's name (cut short where the folder's
    // names must be shorter) and a key of its full path, so shows of one name
    // in two folders never share a copy (empty without a snapshot folder or a
    // path).
    static QString temporaryFilePathForShow(const QString &showPath);
    // Where a declined copy of that show is kept, beside the copy, under
    // the show's name and the copy's date ("<show> unsaved <date>.qzcues"),
    // fitted to the folder's longest name and never over an existing file.
    static QString keptCopyPathForShow(const QString &showPath, const QString &copyPath);
    // Where this show's copy goes now: the file's copy, or for an untitled
    // show one under its name and a key of its own, so two untitled shows
    // (or an untitled show of the last session and a new one) never share
    // a copy. Empty without a snapshot folder.
    QString temporaryCopyPath() const;
    // The key an untitled show keeps its copy (and its live-state record)
    // under: made once per show; a show reopened from a crashed untitled
    // show's copy takes the old key over, so its copy and record stay one.
    QString untitledKey() const;
    void adoptUntitledKey(const QString &key);
    // The folder of the temporary copies, and the copy of an untitled show
    // of that key (in the folder of its own beside another console).
    static QString temporaryCopyFolder();
    static QString temporaryFilePathForUntitledKey(const QString &key);
    // Where a console beside another keeps its untitled shows' copies: in
    // the folder of the temporary copies, under this name.
    static constexpr const char *kSecondConsoleCopiesFolderName = "Untitled shows of a second console";
    static QString secondConsoleCopiesFolder();
    // The untitled shows' copies in a folder, newest first, as key and path.
    static QList<QPair<QString, QString>> untitledTemporaryCopies(const QString &folder = temporaryCopyFolder());
    // The operator chose not to keep the unsaved changes (Discard): the
    // copy goes and no more are written.
    void discardTemporaryCopy();
    // The show closes: unsaved changes not discarded keep their copy (a
    // quit that asks nothing, such as a service manager's stop), brought
    // up to date now; with nothing unsaved the copy goes.
    void temporaryCopyWillClose();
    // A short key of a show file's full path (the same file by any spelling
    // of its path gives the same key).
    static QString showPathKey(const QString &showPath);
    // The show file a temporary copy was written for. readable is false
    // when the copy is not a complete show file.
    static QString showPathOfTemporaryCopy(const QString &copyPath, bool *readable);
    static constexpr const char *kTemporaryCopyOfElement = "temporary_copy_of";
    QString nameForAuxWindowTitle() const;

    // Imports and exports.
    // The whole show as USITT ASCII cue text, shaped by the "ascii_*" preferences.
    QString asciiString() const;
    // Writes asciiString() as UTF-8 to a file (atomically); false with the error.
    bool exportASCIIToFile(const QString &path, CTError *error = nullptr) const;
    // Reads cue text into copies of the patch and lists, installing them in
    // one undo step only when the whole text parsed; a failed parse leaves the
    // show as it was. importing: merging into an open show (no CLEAR or SET,
    // levels marked, the merge range limits), else opening a new show.
    // A failed parse leaves the parser's message in message (when given).
    bool mergeCuesFromAsciiImporting(const QString &text, bool importing, QString *message = nullptr);
    bool mergeCuesFromAsciiDataImporting(const QByteArray &data, bool importing, QString *message = nullptr);
    // Merges a show file ("qzcues") or a cue-text file into the open show.
    // What the cue-text reader left out or changed goes into notes (when
    // given), as opening the file would note it.
    bool mergeCuesFromFilename(const QString &path, CTReadNotes *notes = nullptr);
    // Merges the cues, groups and subs of another show's root ("merge_*"
    // preferences), in one undo step. A null root changes nothing.
    void mergeQZCuesFromXMLRoot(const CTXMLObject::Ptr &root);

    // Channel data: the import mode bits the preferences ask for (a merge adds 1).
    static qint64 findImportMode();
    // Decides whether a planned channel summary goes in (the window asks the
    // operator); without one, it goes in unless it is refused (logged).
    using ChannelSummaryCheck = std::function<bool(const QZChannelSummaryImport &)>;
    // Reads a channel-data file (text, CSV, XML or plot) into the patch;
    // false when it could not be read or did not go in.
    bool importChannelSummaryWithPath(const QString &path, CTError *error = nullptr,
                                      const ChannelSummaryCheck &check = {});
    bool mergeChannelSummaryWithPath(const QString &path, CTError *error = nullptr);
    // Tab- or comma-separated lines (XML text goes to the XML reader), read
    // into a copy of the patch that is then installed in one undoable step.
    bool importChannelSummary(const QString &text, const ChannelSummaryCheck &check = {});
    // What the lines would make of the patch, the patch left as it is.
    QZChannelSummaryImport planChannelSummary(const QString &text) const;
    void installChannelSummary(const QZChannelSummaryImport &plan);
    void importChannelSummaryString(const QString &line);
    void importChannelStringGroupUseNoteDimmer(const QString &channel, const QString &group, const QString &use,
                                               const QString &note, const QString &dimmer);
    bool importXMLChannelSummary(const QString &text);
    // A plot file ("qzplot" root): the lights of its shown layers.
    bool importQZXWithPath(const QString &path);
    // The patch as XML (".xml"), comma-separated (".csv") or tab-separated
    // text (any other); false with the error.
    bool exportChannelDataToFile(const QString &path, CTError *error = nullptr) const;

    // Cloud upload: the show file's bytes go to a service once it has
    // authorised (the service lives elsewhere).
    class CloudUploadInterface
    {
    public:
        virtual ~CloudUploadInterface() = default;
        virtual void uploadContentFileName(const QByteArray &content, const QString &fileName) = 0;
    };
    // A token arrived: uploads the show (a snapshot is written too).
    void gotAccessToken(CloudUploadInterface *service);

    // What the window attributes and live scenes need.
    const QZDocumentWindowState *windowState() const override { return m_windowState; }
    void setWindowState(const QZDocumentWindowState *state) { m_windowState = state; }
    std::optional<QString> whatTextForCueString(const QString &numberText) const override;
    std::optional<QString> whatTextForSubString(const QString &numberText) const override;

private:
    void initShowModel();
    // Opens cue text as this (new) show.
    bool readFromAsciiDataError(const QByteArray &data, CTError *error);
    // Back to a new show's model.
    void resetShowModel();
    // Keeps what a read changed (logged); any note leaves the show changed.
    void keepReadNotes(const CTReadNotes &notes);
    // Swaps in the model another document has read (a revert): lists, patches,
    // settings, notes, subindices, translations, kept elements and window
    // attributes; re-points their owners to this document and sets the live
    // cue up on the new patch. The caller holds the live-state lock.
    void takeShowModelFrom(QZCueDocument &fresh);
    // The live cue and playback's sub buffers laid out on the patch (live-state lock held).
    void setupLiveCueAndSubBuffers(QZChannelsSetup *setup);
    // The profiles just read from a file go into the fade buffer, if any.
    void fadeBufferTakesKeptProfiles();
    // The fade buffer's profiles and output state become the kept elements
    // the show file writes.
    void keepFadeBufferElements();
    std::shared_ptr<QZCueList> listForMode(int mode) const;
    // Makes the stored patch's profile text (none: the defaults) the profiles in use.
    void loadAlternateProfilesString();
    bool changeChannel(qint64 number, bool insert);
    // One undoable edit of many values: the output is refreshed after undo
    // and redo as after the edit. Around the group's setters.
    void registerRefreshForUndo();
    void refreshNowForRedo();
    bool mergeCuesFromAsciiWith(const std::function<bool(QZCueListParser &)> &parse, bool importing,
                                QString *message);
    bool importXMLChannelSummaryImportMode(const QString &text, qint64 mode);
    class ChannelSummaryReader;
    // The show, venue and designer of a merged root (those it has), undoably.
    void takeShowInfoWithUndo(const CTXMLObject &root);
    // The cues a merge made in the list (those not in had) start from the
    // look of the cue before them outside a limited merge's channel range.
    void startMergedCuesFromCueBefore(QZCueList &merged, const std::vector<std::shared_ptr<QZCue>> &had) const;
    void setShowInfoWithUndo(const QString &show, const QString &venue, const QString &designer);
    // After a channel-data import: optional group and sub lists, output refresh.
    void finishChannelImport();
    // Undo of an in-place patch edit: the patch as it is now comes back.
    void registerPatchUndo();
    // After an undo or redo of a bracketed edit: everything shows the state once.
    void refreshAfterUndoOrRedo();

    std::shared_ptr<QZCueList> m_groups;
    std::shared_ptr<QZCueList> m_subs;
    std::unique_ptr<QZShowSettings> m_settings;
    std::unique_ptr<QZCueDocWindowAttributes> m_windowAttributes;
    std::shared_ptr<CTNotes> m_notes;
    std::shared_ptr<QZSubindexList> m_userDefinedSubchannels;
    std::shared_ptr<QZChannelTranslations> m_translations;
    QZShowFileElements m_fileElements;
    std::shared_ptr<QZDisplayConfigManager> m_displayOptionsManager;
    std::function<void()> m_displayConfigurationsApplied;
    std::function<void()> m_cueDisplayNeedsUpdate;
    std::function<void()> m_cueDisplayNeedsSimpleUpdate;
    std::function<void()> m_undoRefresh;
    std::function<void()> m_updateDisplay;
    bool m_altpatch = false;
    QString m_altProfilesString;
    const QZDocumentWindowState *m_windowState = nullptr;
    int m_display_mode = 0;
    bool m_live_mode = false;
    std::atomic<bool> m_reverting{false};
    // Counted among the open shows once a read has succeeded.
    bool m_countedOpen = false;
    bool m_restoreOutputState = false;
    bool m_windowLoaded = false;
    // The read changed what the file held (cue text opened as a new show, a
    // value the reader had to change): the show stays changed once its window loads.
    bool m_openedChanged = false;
    CTReadNotes m_readNotes;
    // Current entries: references into the lists, not owned.
    std::weak_ptr<QZCue> m_currentcue;
    std::weak_ptr<QZCue> m_currentgroup;
    std::weak_ptr<QZCue> m_currentsub;
    int m_entryChangeDepth = 0;
    // The entry as last announced.
    struct AnnouncedEntry
    {
        int mode = -1;
        bool live = false;
        std::weak_ptr<QZCue> cue, group, sub, next;
        // A renumbered next cue is announced again: its number is shown.
        QString nextNumber;
    };
    // The cue of the list that stands for a next cue no longer on it.
    std::shared_ptr<QZCue> nextCueInPlaceOf(const std::shared_ptr<QZCue> &gone) const;
    // The cues of two lists that stand for each other across an undoable
    // swap of the cue list (matched by number as it is made, followed by
    // identity through the edits of either list after).
    struct CueTwins;
    // The cue on stage and the next cue of a list as it was swapped out.
    struct LiveStaging
    {
        std::weak_ptr<QZCue> onStage, next;
    };
    void swapCuesWithUndo(std::shared_ptr<QZCueList> cues, std::shared_ptr<const CueTwins> twins,
                          const LiveStaging &before);
    // Installs the cue list; the cue on stage and the next cue stay the same
    // cues (their twins), a next cue that followed the one on stage follows
    // it in the new list, and a next cue that an edit took off the list comes
    // back with it.
    void installCues(std::shared_ptr<QZCueList> cues, const CueTwins *twins, const LiveStaging &before);
    // The next cue an edit took off the list, what stood in for it and what
    // was on stage then: undo that puts it back stages it again.
    struct DisplacedNext
    {
        std::weak_ptr<QZCue> cue, replacement, onStage;
    };
    DisplacedNext m_displacedNext;
    AnnouncedEntry m_announced;
    AnnouncedEntry currentEntry() const;

    // The tracked edits of one channel's parameter on their way down the cue
    // list. The first edit's walk writes `level` into the following cues
    // that hold froms[0], what its cue held before. An edit of the same
    // parameter in a cue that walk has reached (or in the same cue) joins it:
    // that cue held the level the walk writes, now pushed on `froms`, and
    // the level written becomes the new edit's. A cue holding froms[k] is
    // then changed by edits k... one after another, which ends at `level`,
    // while the edits before k stop there and are dropped; a cue holding
    // none of them stops them all (see walkTrackedEdits).
    struct TrackedEdit
    {
        qint64 channel;
        float level;
        std::vector<QZQLevel> froms;
    };
    // Tracked edits walked on through `walked` (the cue edited, or the last
    // cue a run of batches reached), sorted by channel and parameter.
    struct TrackedEdits
    {
        std::shared_ptr<QZCue> walked;
        std::vector<TrackedEdit> edits;
        // Adds the edit of a level of `walked` from `from` to `level`; false
        // (nothing added) when it cannot join the edit of that level waiting.
        bool add(qint64 channel, const QZQLevel &from, float level);
    };
    std::shared_ptr<QZCue> m_batchCue;
    // The levels the batches defer, standing at the open batch's cue (in a
    // run of batches, at the last cue edited until the next batch opens).
    TrackedEdits m_deferredTracks;
    int m_trackedCuesDepth = 0;
    // Runs the edits on through the cues after `walked` up to the cue at
    // `last` (past the end: the whole list), cue by cue, each up to the
    // first cue that stops it; undoable or not. `walked` becomes that cue.
    void walkTrackedEdits(TrackedEdits &tracks, qint64 last, bool undoable);
    // An edit of another cue than the one the deferred levels stand at runs
    // them on first.
    void trackDeferredLevelsBeforeEditOf(const QZCue *cue);
    // A batch opening on the cue: in a run of batches the deferred levels run
    // on up to it when it comes after them, else all the way.
    void trackDeferredLevelsUpToCue(const std::shared_ptr<QZCue> &cue);

    mutable std::mutex m_setupLock;
    std::shared_ptr<QZChannelsSetup> m_channelsSetup;
    std::shared_ptr<QZChannelsSetup> m_altChannelsSetup;
    std::shared_ptr<QZSubindexList> m_subindexList;
    std::shared_ptr<QZCueList> m_cues;
    std::shared_ptr<QZLiveCue> m_liveCue;
    qint64 m_currentSubindex = 0;
    QString m_lastCommand;
    QZFadeBufferInterface *m_fadeBuffer = nullptr;
    std::function<void()> m_sendCurrentCueHandler;
    std::function<void()> m_updateSubBufferHandler;
    int m_runningEffects = 0;
    std::function<void(QZSub &, float)> m_subChanged;
    std::function<void(const QZCueAction &)> m_cueActionHandler;
    std::function<void()> m_stopAll;
    std::function<void()> m_showFileRead;
    std::function<void()> m_contentChanged;
    // Owns the pending timer of the temporary copy; it dies with the show.
    std::unique_ptr<QObject> m_temporaryCopyTimer;
    bool m_temporaryCopyDue = false;
    // When the last temporary copy was made, and what making it took.
    std::chrono::steady_clock::time_point m_temporaryCopyMade{};
    std::chrono::steady_clock::duration m_temporaryCopyCost{};
    // The latest change, and when the snapshot of the copy due is begun if
    // the changes have not paused by then.
    std::chrono::steady_clock::time_point m_lastChange{};
    std::chrono::steady_clock::time_point m_temporaryCopyLatest{};
    bool m_temporaryCopyDiscarded = false;
    // The copy this show last asked the writer for (a save as or a save of
    // an untitled show leaves the old name's copy behind otherwise).
    QString m_lastTemporaryCopyPath;
    QString m_temporaryCopyProblem;
    // A digest of the show's own contents (without its window and display
    // state) as its file holds them, empty when not known or once the show
    // was seen to differ; and the same of a save under way.
    QByteArray m_savedContentDigest;
    QByteArray m_savingContentDigest;
    std::function<void(const QString &)> m_temporaryCopyProblemChanged;
    // Held while the show lives: the writer's report of a copy reaches the
    // show only while this is there (both ends on the main thread).
    std::shared_ptr<int> m_lifeToken = std::make_shared<int>(0);
    void temporaryCopyWritten(const QString &failure);
    mutable QString m_untitledKey;
    void removeTemporaryCopies();
    // The snapshot of the temporary copy being taken a slice at a time, and
    // what its slices have cost the main thread.
    std::unique_ptr<QZShowSnapshot> m_copySnapshot;
    // The last complete snapshot's copy of each cue, which the next takes
    // again for every cue that still holds the same.
    QZCueCopies m_cueCopies;
    std::chrono::steady_clock::duration m_copySnapshotCost{};
    // Counts the saves, discards and rereads: a report of a copy made
    // before the latest of them is out of date.
    quint64 m_copyGeneration = 0;
    void takeTemporaryCopySlice();
    // What the writer knows of this show's last whole copy, for the changes
    // after it (used on the writer's thread, QZTemporaryCopyChanges).
    std::shared_ptr<QZTemporaryCopyChanges> m_copyChanges;
    // Hands a complete snapshot (its cues copied) to the writer: a big show
    // as changes of its last whole copy, unless whole.
    bool writeTemporaryCopyFrom(std::unique_ptr<QZShowSnapshot> snapshot, bool whole = false);
    // Removes the copy at that path and its changes, after the writer's
    // requests for it made before.
    void removeCopyFiles(const QString &path);
    void temporaryCopyTurnedOut(quint64 generation, const QByteArray &comparedDigest, const QString &path,
                                bool differs);
    std::function<void(QZChannelsSetup *)> m_channelsSetupChanged;
    std::function<void(qint64, bool)> m_channelInsertedOrDeleted;
    std::function<void()> m_patchLaidOut;
    std::function<void()> m_outputNeedsUpdate;
    mutable std::recursive_mutex m_liveStateLock;
    mutable QZOperatorQuestions m_questions{this};
};

class QZCueDocument::CurrentEntryChange
{
public:
    explicit CurrentEntryChange(QZCueDocument &document)
        : m_doc(document)
    {
        if (m_doc.m_entryChangeDepth++ == 0)
            m_doc.commitPendingEdits();
    }
    ~CurrentEntryChange()
    {
        if (--m_doc.m_entryChangeDepth == 0)
            m_doc.announceCurrentEntry();
    }
    CurrentEntryChange(const CurrentEntryChange &) = delete;
    CurrentEntryChange &operator=(const CurrentEntryChange &) = delete;

private:
    QZCueDocument &m_doc;
};

} // namespace tessaline
