#pragma once

#include "commandline/QZCommandParser.h"
#include "commandline/QZCueStructureEditor.h"
#include "commandline/QZDocumentEditor.h"
#include "commandline/QZTrackingEditor.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tessaline {

class AlertPresenter;
class QZCommandLineFeedback;
class QZCommandLineView;
class QZCue;
class QZCueDocument;
class QZCueList;
class QZDocumentPlayback;
class QZSubindexList;

// The console's typed command language for one show: the key path, the
// shortcut table, the command states with their per-state editors, the
// parser of channel lists, levels and times, external command strings, and
// the handlers that record, copy, move, time and choose cues, set groups and
// subs, check dimmers, patch and find. Every executed command is one undo
// group; its levels reach the output through the document editor's refresh.
//
// Holds the document and playback unretained (both outlive it); the view and
// feedback are optional and not owned.
// Threads: main thread only. The shortcut table is process-wide and also
// main-thread only.
class QZCommandLineController
{
public:
    using CommandState = QZCommandParser::CommandState;
    static constexpr CommandState kEmpty = QZCommandParser::kEmpty;
    static constexpr CommandState kChannels = QZCommandParser::kChannels;
    static constexpr CommandState kLevel = QZCommandParser::kLevel;
    static constexpr CommandState kCue = QZCommandParser::kCue;
    static constexpr CommandState kGroupSub = QZCommandParser::kGroupSub;
    static constexpr CommandState kOtherCommand = QZCommandParser::kOtherCommand;
    static constexpr CommandState kRecordChannels = QZCommandParser::kRecordChannels;
    static constexpr CommandState kDimmerCheck = QZCommandParser::kDimmerCheck;
    static constexpr CommandState kPatch = QZCommandParser::kPatch;
    static constexpr CommandState kFind = QZCommandParser::kFind;
    using ChannelRef = QZCommandParser::ChannelRef;
    using ChannelRefs = QZCommandParser::ChannelRefs;

    static constexpr int kShortcutCount = 51;
    static constexpr char kDefaultShortcuts[] = "rRcMtiq*gGsmik#pPTIZ`!a=f/hsxzd-u+Ft/,+nvVBbCpuU?^E";
    static constexpr const char *kShortcutsChangedNotification = "CommandLineShortcutsChanged";
    static constexpr qint64 kMaxChannels = QZCommandParser::kMaxChannels;
    static constexpr qint64 kMaxAddress = QZCommandParser::kMaxAddress;

    explicit QZCommandLineController(QZCueDocument &document, QZDocumentPlayback *playback = nullptr);
    ~QZCommandLineController();
    QZCommandLineController(const QZCommandLineController &) = delete;
    QZCommandLineController &operator=(const QZCommandLineController &) = delete;

    QZCueDocument &document() const { return m_doc; }
    QZDocumentEditor &editor() { return m_editor; }
    QZTrackingEditor &tracking() { return m_tracking; }
    void setView(QZCommandLineView *view) { m_view = view; }
    void setFeedback(QZCommandLineFeedback *feedback) { m_feedback = feedback; }
    // Who answers "replace the existing cue?" (remote control installs a
    // question that a remote key can answer); the alert presenter when unset.
    // The message names the entry ("Sub 1 exists. Replace?"); merge is set
    // when the recorded levels go into the entry beside what it holds.
    using ReplaceQuestion = std::function<bool(const QString &message, bool merge)>;
    void setReplaceQuestion(ReplaceQuestion ask) { m_replaceQuestion = std::move(ask); }
    // Who answers "include the group in the live cue?" (the same: remote
    // control's question); the alert presenter when unset.
    void setIncludeGroupQuestion(std::function<bool(const QString &)> ask) { m_includeGroupQuestion = std::move(ask); }

    // One question at a time: while a question one of this show's commands
    // put to the operator is open, a command (from any door) that would ask
    // another is refused with kQuestionOpenMessage and its question answered
    // "cancel", so every surface answers the one question on screen.
    static constexpr const char *kQuestionOpenMessage =
        "A question is open in the show window: answer it before giving a command that asks another.";
    // Called as a command puts a question (or an alert) to the operator: a
    // door that cannot wait for the answer answers its caller then. Answers
    // the hook it replaces, for the door to put back.
    std::function<void()> exchangeWhenAsked(std::function<void()> hook)
    {
        return std::exchange(m_whenAsked, std::move(hook));
    }
    // The last refusal reported (see reportRefusedCommand): a door puts an
    // empty text in before its command and takes what was refused after, to
    // answer its caller; it puts back what it took out.
    QString exchangeLastRefusal(QString text) { return std::exchange(m_lastRefusal, std::move(text)); }
    // A command refused whole says why, in the log and where the operator
    // looks (a door that refuses a command before it runs says it here too).
    void reportRefusedCommand(const QString &why) const;

    // ---- the shortcut table (process-wide) ----
    static void setupDefaultShortcuts();
    static void resetDefaultShortcuts();
    static void setupShortcutsWithString(const QString &text);
    static void setupShortcutsFromDefaults();
    static void writeShortcutsToDefaults();
    static QString shortcutStringAtindex(int index);
    static void setShortcutAtIndex(const QString &text, int index);
    static QString stringForSubindexAbbreviation(QChar c);
    // The command buttons' titles from the table ("Record-r", ...), by button name.
    static QMap<QString, QString> commandButtonTitles();

    // ---- keys and text ----
    // A key from the channel display or window; an empty field offers it to
    // the live controller first. Answers whether a live key took it.
    bool keyDown(const QString &characters, bool commandHeld = false);
    void addCharacterFromStringToCommandLineSetSelection(const QString &character, bool setSelection);
    void addCharacterFromOSCStringToCommandLine(const QString &text);
    void addStringToCommandLine(const QString &text);
    void appendStringToCommandLine(const QString &text);
    void addNoCommandStringToCommandLine(const QString &text);
    void addRecordCommandStringToCommandLine(const QString &text);
    void addTimeCommandStringToCommandLine();
    void addLevelStringToCommandLine(const QString &text);
    void addAmpersandToCommandLineAndSelect(bool select);
    void deleteLastCommandCharacter();
    void replaceNumberAtEndOfCommandLine(qint64 number);
    void addChannelToCommandLineToggle(qint64 channel, bool toggle);
    // Every channel whose group label is channel n's; every channel whose
    // label contains the text (any case).
    void addChannelGroupToCommandLine(qint64 channel);
    void addChannelsContainingGroupStringToCommandLine(const QString &text);
    void addForwardtrackToCue(const QZCue &cue);
    void addBacktrackToCue(const QZCue &cue);
    // Copy of the highlighted levels back (or forward) to the cue the text
    // names (a "what" text or a number): checked, put on the line, confirmed,
    // then run. Answers whether it ran.
    bool doBacktrackToCue(const QString &text);
    bool doForwardtrackToCue(const QString &text);
    void clearCommandLine();
    void clearTheCommandLine();
    const QString &currentCommand() const { return m_text; }
    void setCommandFieldString(const QString &text);
    void setCueCommandString(const QString &number);
    void handleControlTextDidChange();

    // The command buttons: each types its fixed character.
    void addCueToCmdLine() { button('q'); }
    void addSubToCmdLine() { button('s'); }
    void addGroupToCmdLine() { button('g'); }
    void addRecordToCmdLine() { button('r'); }
    void addTimeToCmdLine() { button('t'); }
    void addAtToCmdLine() { button('@'); }
    void addThruToCmdLine() { button('>'); }
    void addAndToCmdLine() { button('+'); }
    void addExceptToCmdLine() { button('-'); }
    void addExclusiveToCmdLine() { button('!'); }
    void addDMXToCmdLine() { button('m'); }
    void addPatchToCmdLine() { button('#'); }
    void addFullToCmdLine() { button('f'); }
    void addOutToCmdLine() { button('z'); }
    void addFrameToCmdLine() { button('F'); }
    void addUpToCmdLine() { button('u'); }
    void addDownToCmdLine() { button('d'); }

    // ---- states and editors ----
    QString cleanCommandString(const QString &text);
    QString cleanCommandOneChar(QChar c);
    QString cleanChannelCollectCommandStringPrevious(QChar c, const QString &text, const QString &previous);
    QString cleanLevelCollectCommandStringPrevious(QChar c, const QString &text, const QString &previous);
    QString cleanCueNumberCollectCommandStringPrevious(QChar c, const QString &text, const QString &previous);
    QString cleanGroupSubNumberCollectCommandStringPrevious(QChar c, const QString &text, const QString &previous);
    QString cleanCommandCollectCommandStringPrevious(QChar c, const QString &text, const QString &previous);
    QString cleanDimmerCheckCollectCommandStringPrevious(QChar c, const QString &text, const QString &previous);
    QString cleanPatchCollectCommandStringPrevious(QChar c, const QString &text, const QString &previous);
    QString cleanRecordNumberCollectCommandStringPrevious(QChar c, const QString &text, const QString &previous);
    void setCommandStateWithString(const QString &text);
    // The state a command text puts the command line in (no side effects).
    static int commandStateForString(const QString &text) { return QZCommandParser::commandStateForString(text); }
    int commandState() const { return m_commandState; }
    void setCommandState(int state) { m_commandState = state; }
    bool nextCueCommandMode() const { return m_nextCueCommandMode; }
    void setNextCueCommandMode(bool on);
    std::shared_ptr<QZCue> currentCueForCommand() const;
    const QString &lastCommand() const { return m_lastCommand; }
    void setLastCommand(const QString &text);
    float last_level() const { return m_last_level; }
    void setLast_level(float level) { m_last_level = level; }
    // Kept only for 0 < level <= 100.
    void setLastLevel(float level);

    // ---- execution and parsing ----
    // Executes the field's text as one undo group.
    void commandFieldChanged();
    void parseCommandLine(const QString &text);
    void parseCommandForChannels(const QString &text);
    // Nothing (invalid list) or the references in the order written. Channels
    // outside the patch are left out and kept, as typed, for refusedChannels().
    std::optional<ChannelRefs> channelArrayFromCommandString(const QString &text);
    // Why the last channel list left channels out (empty when it took all):
    // "Channel 150 is not in the patch (1-100)." or the range it refused.
    const QString &refusedChannels() const { return m_refusedChannels; }
    // An executed command that left channels out says so once: in the log
    // and where the operator looks (the window's command status).
    void reportRefusedChannels();
    // "a&b" parts, or every integer of "a>b" as text; nothing for a range
    // with an end outside 0 to the limit.
    static std::optional<QStringList> arrayElementsUsingAndOrThru(const QString &text, qint64 limit = kMaxAddress);
    void setHilitesForGroupSubCommandStringHiliteSub(const QString &text, bool hiliteSub);
    void handleLevelCommandCommandLine(const QString &normalised, const QString &typed);
    void doAtCommandStringLevel(const ChannelRefs &refs, const QString &level);
    // Why time texts (up, down, follow-on) are refused, else empty.
    static QString timesProblem(const QStringList &times) { return QZCommandParser::timesProblem(times); }
    // Tells the window when levels went to another part than the current one.
    void noteLevelsOutsideCurrentPart(const std::shared_ptr<QZCue> &cue, const ChannelRefs &refs) const;
    void doHomeCommandString(const ChannelRefs &refs);
    void doFrameCommandString(const QString &frame);
    // "hue,saturation" in percent, at full brightness, on the highlighted
    // channels by their colour mixing models.
    void doColorCommandString(const QString &text);
    void doParkCommandForChannelsLevelString(const ChannelRefs &refs, const QString &park);
    void doDefinedValueCommandString(const QString &text);
    void doTimeCommandString(const QString &text);
    void doTimeCommandStringForCue(const QString &text, const std::shared_ptr<QZCue> &cue);
    static QStringList parseTimeString(const QString &text) { return QZCommandParser::parseTimeString(text); }
    void doSetTimesForCue(const QStringList &times, const std::shared_ptr<QZCue> &cue);
    void interpretExternalCommandString(const QString &text);
    // Why an external command string would not run as written (a word no
    // handler takes, a channel outside the patch, a level that is no level),
    // or an empty text when every piece is understood. Changes nothing, so
    // a caller can refuse the whole string before any piece runs.
    QString externalCommandStringProblem(const QString &text) const;
    QString standardizeExternalCommandString(const QString &text) const;
    static QString standardizeCommandString(const QString &text)
    {
        return QZCommandParser::standardizeCommandString(text);
    }
    void doExternalCommandString(const QString &text);

    // ---- handlers ----
    void handleRecordCommandCommandLine(const QString &normalised, const QString &typed);
    void handleCueNumberCommand(const QString &text);
    void doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(const QString &text, int mode, bool hilite,
                                                              bool overwrite, bool skipSubs);
    // levelsAsked: the levels on stage when a question about this record was
    // asked; recorded instead of what is on stage once it is answered.
    void recordCuesToCueListTimeSmodeOptions(const QStringList &names, const std::shared_ptr<QZCueList> &list,
                                             QString time, const QString &smode, int options,
                                             std::shared_ptr<const QZCue> levelsAsked = nullptr);
    void doHighlightedChannelsCopyToCommand(const QString &names);
    void doCopyCueTo(const QString &source, const QString &destination);
    bool doCopyCueNumberTo(float source, float destination);
    void doMoveCueTo(const QString &source, const QString &destination);
    int doMoveCueNumberTo(float source, float destination);
    void handleGroupSubCommandCommandLine(const QString &normalised, const QString &typed);
    void doGroupSubAtCommandStringOptions(const QString &text, int options);
    std::shared_ptr<QZCue> selectGroupFromCommandString(const QString &text);
    void handleCommandCollectCommand(const QString &text);
    void handleDimmerCheckCommand(const QString &text);
    void handlePatchCommand(const QString &text);
    void handleFindCommand(const QString &text);
    void handleGoToCueCommand(const QString &text);
    // Selects the next patch table row matching the text (by channel) or the
    // row of the address the text names (by address).
    void findInPatchTable(QString text);
    void doGroupFrameCommandString(const QString &text);
    void doUpdateGroupCommandString(const QString &number);
    void doSetChannelsInSubWithCommandLine(const QString &text);

    // ---- wheels, faders and OSC on the selection ----
    // A group or sub typed on the line moves that level (and shows it in
    // the field); otherwise the highlighted channels move by delta.
    void deltaLevelsSwapPanTiltUndoable(double delta, bool swap, bool undoable);

private:
    static bool isSlot(QChar c, int slot);
    static bool isSlot(QChar c, std::initializer_list<int> slots);
    void button(char c) { addCharacterFromStringToCommandLineSetSelection(QString(QLatin1Char(c)), false); }
    void echo(const std::optional<QString> &text);
    void setText(const QString &text);
    void channelsChanged();
    void setClickClearsCommand(bool on);
    // The repeat keys: lastCommand followed by the level text.
    QString repeatWith(const QString &level, bool stateFromWhole);
    QString switchGroupCommandString(bool next);
    // The cue edited by a time command.
    std::shared_ptr<QZCue> cueForTime() const;
    // What a channel list reads of this show.
    QZCommandParser::ChannelListContext channelListContext() const;
    // The subindices named by a record mode text ("all", "color", "beam-position"...):
    // nullptr for every subindex, nothing for a mode that names none. No mode
    // is every parameter or the operator's choice of them.
    std::optional<std::shared_ptr<QZSubindexList>> subindicesForRecordMode(const QString &mode) const;
    // The parameters a channel record without a mode takes: all (null) for
    // channels of one parameter, else the operator's choice; none if cancelled.
    std::optional<std::shared_ptr<QZSubindexList>> chosenSubindicesOfHighlightedChannels() const;
    // A channel record: the highlighted channels' levels, only the listed
    // subindices (marked) when there is a list.
    void copyHighlightedLevels(const QZCue &from, QZCue &to, const std::shared_ptr<QZSubindexList> &subindices);
    // Why the cue numbers that a cue, copy, move, go-to or record command
    // (blanks removed) names are not cue numbers; empty when they are.
    QString cueNumbersProblem(const QString &s) const;
    // Runs a question to the operator (answering the button index) unless
    // one is open: then the command is refused and the answer is `refused`.
    int askOperator(const std::function<int()> &ask, int refused) const;
    bool askToReplace(const QString &message, bool merge = false);
    bool askToIncludeGroup(const QString &message);
    // The operator's choice of parameters, as one question; none when cancelled.
    std::optional<QList<qint64>> chooseSubindices(const QList<qint64> &offered) const;
    QString groupLabelForChannel(qint64 channel) const;
    // "block tracking:", "don't block tracking:", "do track:", "don't track:"
    // (blanks removed) and an optional cue number.
    void doTrackingFlagCommandString(const QString &keyword);
    bool doTrackToCue(const QString &text, bool back);

    class AlertGate;
    // Installs this command line's alert gate for the life of one command.
    class GatedCommand
    {
    public:
        explicit GatedCommand(const QZCommandLineController &owner);
        ~GatedCommand();
        GatedCommand(const GatedCommand &) = delete;
        GatedCommand &operator=(const GatedCommand &) = delete;

    private:
        std::shared_ptr<AlertPresenter> m_previous;
        std::shared_ptr<AlertPresenter> m_gate;
    };

    QZCueDocument &m_doc;
    QZDocumentEditor m_editor;
    QZTrackingEditor m_tracking;
    QZCueStructureEditor m_structure{m_editor};
    QZDocumentPlayback *m_playback;
    QZCommandLineView *m_view = nullptr;
    QZCommandLineFeedback *m_feedback = nullptr;
    ReplaceQuestion m_replaceQuestion;
    std::function<bool(const QString &)> m_includeGroupQuestion;
    QString m_text;
    QString m_lastCommand;
    QString m_refusedChannels;
    mutable QString m_lastRefusal;
    mutable bool m_questionOpen = false;
    std::function<void()> m_whenAsked;
    int m_commandState = kEmpty;
    bool m_nextCueCommandMode = false;
    float m_last_level = 100;

    static std::array<char, kShortcutCount + 1> s_shortcuts;
    static bool s_shortcutsSetup;
};

} // namespace tessaline
