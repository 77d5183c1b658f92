#pragma once

#include "commandline/QZCommandHandlers.h"
#include "commandline/QZCommandLineKeys.h"
#include "commandline/QZCommandLineState.h"
#include "commandline/QZCommandParser.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tessaline {

class QZCommandLineFeedback;
class QZCommandLineView;
class QZCue;
class QZCueDocument;
class QZDocumentPlayback;

// The console's typed command language for one show, wired for its window
// and the remote doors. A command goes keys -> text -> command -> show:
// QZCommandLineKeys turns each key into the new command text (and says
// whether it runs now), QZCommandParser reads the text into a command, and
// QZCommandHandlers carries it out on the show through the editors. Every
// door (typed keys, keypad, OSC, MIDI, D-Bus, web) enters here and takes
// that one path; each executed command is one undo group, named as typed.
// Owns the command line's state (QZCommandLineState), the key path and the
// handlers; holds the document and playback unretained (both outlive it);
// the view and feedback are optional and not owned.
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

    static constexpr int kShortcutCount = QZCommandLineKeys::kShortcutCount;
    static constexpr const char *kDefaultShortcuts = QZCommandLineKeys::kDefaultShortcuts;
    static constexpr const char *kShortcutsChangedNotification = QZCommandLineKeys::kShortcutsChangedNotification;
    static constexpr qint64 kMaxChannels = QZCommandParser::kMaxChannels;
    static constexpr qint64 kMaxAddress = QZCommandParser::kMaxAddress;

    explicit QZCommandLineController(QZCueDocument &document, QZDocumentPlayback *playback = nullptr);
    ~QZCommandLineController();
    QZCommandLineController(const QZCommandLineController &) = delete;
    QZCommandLineController &operator=(const QZCommandLineController &) = delete;

    QZCueDocument &document() const { return m_doc; }
    QZDocumentEditor &editor() { return m_handlers.editor(); }
    QZTrackingEditor &tracking() { return m_handlers.tracking(); }
    void setView(QZCommandLineView *view) { m_state.setView(view); }
    void setFeedback(QZCommandLineFeedback *feedback) { m_state.setFeedback(feedback); }
    // Who answers "replace the existing cue?" (remote control installs a
    // question that a remote key can answer); the alert presenter when unset.
    // The message names the entry ("Sub 1 exists. Replace?"); merge is set
    // when the recorded levels go into the entry beside what it holds.
    using ReplaceQuestion = QZCommandHandlers::ReplaceQuestion;
    void setReplaceQuestion(ReplaceQuestion ask) { m_handlers.setReplaceQuestion(std::move(ask)); }
    // Who answers "include the group in the live cue?" (the same: remote
    // control's question); the alert presenter when unset.
    void setIncludeGroupQuestion(std::function<bool(const QString &)> ask)
    {
        m_handlers.setIncludeGroupQuestion(std::move(ask));
    }

    // One question at a time: while a question one of this show's commands
    // put to the operator is open, a command (from any door) that would ask
    // another is refused with kQuestionOpenMessage and its question answered
    // "cancel", so every surface answers the one question on screen.
    static constexpr const char *kQuestionOpenMessage = QZCommandHandlers::kQuestionOpenMessage;
    // Whether such a question is open now.
    bool questionOpen() const { return m_handlers.questionOpen(); }
    // Runs a command of the show's windows (the Edit menu's) whose questions
    // are the show's as a typed command's are: one at a time, each holding
    // the show's doors until it is answered.
    void runAsking(const std::function<void()> &work)
    {
        const QZCommandHandlers::GatedCommand gate(m_handlers);
        work();
    }
    // Called as a command puts a question (or an alert) to the operator: a
    // door that cannot wait for the answer answers its caller then. Answers
    // the hook it replaces, for the door to put back.
    std::function<void()> exchangeWhenAsked(std::function<void()> hook)
    {
        return m_handlers.exchangeWhenAsked(std::move(hook));
    }
    // The last refusal reported (see reportRefusedCommand): a door puts an
    // empty text in before its command and takes what was refused after, to
    // answer its caller; it puts back what it took out.
    QString exchangeLastRefusal(QString text) { return std::exchange(m_state.lastRefusal, std::move(text)); }
    // A command refused whole says why, in the log and where the operator
    // looks (a door that refuses a command before it runs says it here too).
    void reportRefusedCommand(const QString &why) { m_state.reportRefusedCommand(why); }

    // ---- the shortcut table (process-wide, kept by the key path) ----
    static void setupDefaultShortcuts() { QZCommandLineKeys::setupDefaultShortcuts(); }
    static void resetDefaultShortcuts() { QZCommandLineKeys::resetDefaultShortcuts(); }
    static void setupShortcutsWithString(const QString &text) { QZCommandLineKeys::setupShortcutsWithString(text); }
    static void setupShortcutsFromDefaults() { QZCommandLineKeys::setupShortcutsFromDefaults(); }
    static void writeShortcutsToDefaults() { QZCommandLineKeys::writeShortcutsToDefaults(); }
    static QString shortcutStringAtindex(int index) { return QZCommandLineKeys::shortcutStringAtindex(index); }
    static void setShortcutAtIndex(const QString &text, int index) { QZCommandLineKeys::setShortcutAtIndex(text, index); }
    static QString stringForSubindexAbbreviation(QChar c) { return QZCommandLineKeys::stringForSubindexAbbreviation(c); }
    static QMap<QString, QString> commandButtonTitles() { return QZCommandLineKeys::commandButtonTitles(); }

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
    const QString &currentCommand() const { return m_state.text; }
    void setCommandFieldString(const QString &text) { m_state.setCommandFieldString(text); }
    void setCueCommandString(const QString &number);
    // The text changed: rewritten by the key path, channels highlighted, run
    // when complete. Typed is set for a key added at the end.
    void handleControlTextDidChange(bool typed = false);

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

    // ---- states ----
    QString cleanCommandString(const QString &text) { return m_keys.cleanCommandString(text); }
    QString cleanCommandOneChar(QChar c) { return m_keys.cleanCommandOneChar(c); }
    void setCommandStateWithString(const QString &text) { m_keys.setCommandStateWithString(text); }
    // The state a command text puts the command line in (no side effects).
    static int commandStateForString(const QString &text) { return QZCommandParser::commandStateForString(text); }
    int commandState() const { return m_state.commandState; }
    void setCommandState(int state) { m_state.commandState = state; }
    bool nextCueCommandMode() const { return m_state.nextCueCommandMode(); }
    void setNextCueCommandMode(bool on) { m_state.setNextCueCommandMode(on); }
    std::shared_ptr<QZCue> currentCueForCommand() const { return m_state.currentCueForCommand(); }
    const QString &lastCommand() const { return m_state.lastCommand(); }
    void setLastCommand(const QString &text) { m_state.setLastCommand(text); }
    float lastLevel() const { return m_state.lastLevel(); }
    // Kept only for 0 < level <= 100.
    void setLastLevel(float level) { m_state.setLastLevel(level); }

    // ---- execution ----
    // Executes the field's text as one undo group.
    void commandFieldChanged();
    void parseCommandLine(const QString &text) { m_handlers.parseCommandLine(text); }
    // Nothing (invalid list) or the references in the order written. Channels
    // outside the patch are left out and kept, as typed, for refusedChannels().
    std::optional<ChannelRefs> channelArrayFromCommandString(const QString &text)
    {
        return m_handlers.channelArrayFromCommandString(text);
    }
    // Why the last channel list left channels out (empty when it took all):
    // "Channel 150 is not in the patch (1-100)." or the range it refused.
    const QString &refusedChannels() const { return m_handlers.refusedChannels(); }
    static QString timesProblem(const QStringList &times) { return QZCommandParser::timesProblem(times); }
    static QStringList parseTimeString(const QString &text) { return QZCommandParser::parseTimeString(text); }
    // "hue,saturation" in percent, at full brightness, on the highlighted
    // channels by their colour mixing models.
    void doColorCommandString(const QString &text) { m_handlers.doColorCommandString(text); }
    // The remote command words (GO, BACK, SEQ…, EFX…, the masters, ...),
    // read as the OSC door reads them; remote control fills this for the
    // show. isWord only reads; press acts as the word's button press does,
    // answering why it refused (empty when it acted).
    struct CommandWords
    {
        std::function<bool(const QString &piece)> isWord;
        std::function<QString(const QString &piece)> press;
    };
    void setCommandWords(CommandWords words) { m_words = std::move(words); }
    // Every door's strings: pieces separated by ";". A piece that is a
    // remote command word acts as one; every other piece runs as its own
    // undo group after the short forms are expanded.
    void interpretExternalCommandString(const QString &text);
    // Why an external command string would not run as written (a word no
    // handler takes, a channel outside the patch, a level that is no level),
    // or an empty text when every piece is understood. Changes nothing, so
    // a caller can refuse the whole string before any piece runs.
    QString externalCommandStringProblem(const QString &text) const;
    QString standardizeExternalCommandString(const QString &text) const
    {
        return QZCommandParser::standardizeExternalCommandString(text, m_state.text, m_state.lastCommand());
    }
    static QString standardizeCommandString(const QString &text)
    {
        return QZCommandParser::standardizeCommandString(text);
    }
    void doExternalCommandString(const QString &text);
    void doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(const QString &text, int mode, bool hilite,
                                                              bool overwrite, bool skipSubs)
    {
        m_handlers.doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(text, mode, hilite, overwrite, skipSubs);
    }

    // ---- wheels, faders and OSC on the selection ----
    // A group or sub typed on the line moves that level (and shows it in
    // the field); otherwise the highlighted channels move by delta.
    void deltaLevelsSwapPanTiltUndoable(double delta, bool swap, bool undoable)
    {
        m_handlers.deltaLevelsSwapPanTiltUndoable(delta, swap, undoable);
    }

private:
    void button(char c) { addCharacterFromStringToCommandLineSetSelection(QString(QLatin1Char(c)), false); }
    void setText(const QString &text) { m_state.setText(text); }
    void channelsChanged() { m_state.channelsChanged(); }
    void setClickClearsCommand(bool on) { m_state.setClickClearsCommand(on); }
    // What keys do to the show as they are typed.
    class KeyActions final : public QZCommandLineKeys::Actions
    {
    public:
        explicit KeyActions(QZCommandLineController &owner) : m_owner(owner) {}
        void go() override;
        void goToCue(const QString &text) override;
        void setQuickmode(bool on) override;
        QString switchGroup(bool next) override;
        void selectSubindex(qint64 subindex) override;
        void unmarkHighlighted() override;
        void dimUnselectedChannels() override;

    private:
        QZCommandLineController &m_owner;
    };
    QString groupLabelForChannel(qint64 channel) const;
    bool doTrackToCue(const QString &text, bool back);

    bool isCommandWord(const QString &piece) const { return m_words.isWord && m_words.isWord(piece); }

    QZCueDocument &m_doc;
    QZDocumentPlayback *m_playback;
    CommandWords m_words;
    QZCommandLineState m_state{m_doc};
    QZCommandHandlers m_handlers{m_doc, m_playback, m_state};
    KeyActions m_keyActions{*this};
    QZCommandLineKeys m_keys{m_doc, m_state, m_keyActions};
    bool m_runningCommand = false; // a command text is being carried out
};

} // namespace tessaline
