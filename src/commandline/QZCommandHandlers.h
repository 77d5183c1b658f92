#pragma once

#include "commandline/QZCommandParser.h"
#include "commandline/QZCueStructureEditor.h"
#include "commandline/QZDocumentEditor.h"
#include "commandline/QZTrackingEditor.h"
#include "document/QZOperatorQuestions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tessaline {

class AlertPresenter;
class QZCommandLineState;
class QZCue;
class QZCueDocument;
class QZCueList;
class QZDocumentPlayback;
class QZSubindexList;

// A command to the show: the handlers that set levels, record, copy, move,
// time and choose cues, set groups and subs, check dimmers, patch and find.
// They change the show only through the editors (QZDocumentEditor,
// QZTrackingEditor, QZCueStructureEditor) and the playback; the caller opens
// one undo group per command (see GatedCommand). Questions to the operator
// go one at a time: while one is open, a command that would ask another is
// refused.
// Owns the editors and the questions; reads and writes the command line's
// state (last channels, next-cue mode, refusals) but never its key path.
// Holds the document and playback unretained (both outlive it).
// Threads: main thread only.
class QZCommandHandlers
{
public:
    using ChannelRef = QZCommandParser::ChannelRef;
    using ChannelRefs = QZCommandParser::ChannelRefs;
    using CueCommand = QZCommandParser::CueCommand;
    using ReplaceQuestion = std::function<bool(const QString &message, bool merge)>;

    static constexpr const char *kQuestionOpenMessage = QZOperatorQuestions::kOpenMessage;

    QZCommandHandlers(QZCueDocument &document, QZDocumentPlayback *playback, QZCommandLineState &state);
    QZCommandHandlers(const QZCommandHandlers &) = delete;
    QZCommandHandlers &operator=(const QZCommandHandlers &) = delete;

    QZDocumentEditor &editor() { return m_editor; }
    // Whether a question of this show is waiting for the operator.
    bool questionOpen() const;
    QZTrackingEditor &tracking() { return m_tracking; }
    void setReplaceQuestion(ReplaceQuestion ask) { m_replaceQuestion = std::move(ask); }
    void setIncludeGroupQuestion(std::function<bool(const QString &)> ask) { m_includeGroupQuestion = std::move(ask); }
    std::function<void()> exchangeWhenAsked(std::function<void()> hook)
    {
        return std::exchange(m_whenAsked, std::move(hook));
    }

    // Installs the one-question rule on the alerts of one command.
    class GatedCommand
    {
    public:
        explicit GatedCommand(const QZCommandHandlers &owner);
        ~GatedCommand();
        GatedCommand(const GatedCommand &) = delete;
        GatedCommand &operator=(const GatedCommand &) = delete;

    private:
        std::shared_ptr<AlertPresenter> m_previous;
        std::shared_ptr<AlertPresenter> m_gate;
    };

    // ---- dispatch ----
    // Runs one command text in the command state it was read in.
    void parseCommandLine(const QString &text);
    void execute(const QZCommandParser::Command &command);
    // Highlights the channels (or the group's or sub's) a text names.
    void parseCommandForChannels(const QString &text);
    // Clears the field and the highlights, as an empty text would.
    void clearTheCommandLine();
    // Why an external command string would not run as written, or empty.
    QString externalCommandStringProblem(const QString &text) const;

    // ---- channel lists ----
    std::optional<ChannelRefs> channelArrayFromCommandString(const QString &text);
    const QString &refusedChannels() const { return m_refusedChannels; }
    void reportRefusedChannels();
    void setHilitesForGroupSubCommandStringHiliteSub(const QString &text, bool hiliteSub);

    // ---- levels and times ----
    void handleLevelCommandCommandLine(const QString &normalised, const QString &typed);
    void doAtCommandStringLevel(const ChannelRefs &refs, const QString &level);
    void noteLevelsOutsideCurrentPart(const std::shared_ptr<QZCue> &cue, const ChannelRefs &refs) const;
    // "intensity", a parameter's title ("Pan"), or "parameter 5".
    QString parameterName(qint64 subindex) const;
    // "Channel 32 has no Amber." / "12 channels (from 1) have no Frame."
    void reportMissingParameter(size_t count, const ChannelRef &first);
    void doHomeCommandString(const ChannelRefs &refs);
    void doFrameCommandString(const QString &frame);
    void doColorCommandString(const QString &text);
    void doParkCommandForChannelsLevelString(const ChannelRefs &refs, const QString &park);
    void doDefinedValueCommandString(const QString &text);
    void doTimeCommandString(const QString &text);
    void doTimeCommandStringForCue(const QString &text, const std::shared_ptr<QZCue> &cue);
    void doSetTimesForCue(const QStringList &times, const std::shared_ptr<QZCue> &cue);

    // ---- records and cues ----
    void handleRecordCommandCommandLine(const QString &normalised, const QString &typed);
    void handleCueNumberCommand(const QString &text);
    void doRecordCommandStringModeHiliteOnlyOverwriteSkipSubs(const QString &text, int mode, bool hilite,
                                                              bool overwrite, bool skipSubs);
    void doRecord(const CueCommand &command);
    void recordCuesToCueListTimeSmodeOptions(const QStringList &names, const std::shared_ptr<QZCueList> &list,
                                             QString time, const QString &smode, int options,
                                             std::shared_ptr<const QZCue> levelsAsked = nullptr);
    void doHighlightedChannelsCopyToCommand(const QString &names);
    void doCopyCueTo(const QString &source, const QString &destination);
    bool doCopyCueNumberTo(float source, float destination);
    void doMoveCueTo(const QString &source, const QString &destination);
    int doMoveCueNumberTo(float source, float destination);
    void handleGoToCueCommand(const QString &text);
    void doGoToCue(const CueCommand &command);
    // Why the cue numbers a cue, copy, move, go-to or record command names
    // are not cue numbers; empty when they are.
    QString cueNumbersProblem(const CueCommand &command) const;
    // The refusal of a text read as a cue command that is none of them.
    static QString notACueCommand(const QString &text);

    // ---- groups and subs ----
    void handleGroupSubCommandCommandLine(const QString &normalised, const QString &typed);
    void doGroupSubAtCommandStringOptions(const QString &text, int options);
    std::shared_ptr<QZCue> selectGroupFromCommandString(const QString &text);
    void doGroupFrameCommandString(const QString &text);
    void doUpdateGroupCommandString(const QString &number);
    void doSetChannelsInSubWithCommandLine(const QString &text);
    // The group step keys: the last group goes out and the adjacent one's
    // command text (at the last level) is answered; empty at the end.
    QString switchGroupCommandString(bool next);
    void deltaLevelsSwapPanTiltUndoable(double delta, bool swap, bool undoable);

    // ---- other commands ----
    void handleCommandCollectCommand(const QString &text);
    void handleDimmerCheckCommand(const QString &text);
    void handlePatchCommand(const QString &text);
    void handleFindCommand(const QString &text);
    void findInPatchTable(QString text);

private:
    class AlertGate;

    QZCommandParser::ChannelListContext channelListContext() const;
    // The text after the keyword, empty when it is not there.
    static QString textAfter(const QString &text, const char *keyword);
    // What a question calls the entries of a list: "Cue", "Group" or "Sub".
    QString entryKind(const std::shared_ptr<QZCueList> &list) const;
    std::shared_ptr<QZCue> cueForTime() const;
    std::optional<std::shared_ptr<QZSubindexList>> subindicesForRecordMode(const QString &mode) const;
    std::optional<std::shared_ptr<QZSubindexList>> chosenSubindicesOfHighlightedChannels() const;
    void copyHighlightedLevels(const QZCue &from, QZCue &to, const std::shared_ptr<QZSubindexList> &subindices);
    // Every level of the highlighted channels of the cue is marked.
    void markHighlightedChannels(QZCue &cue) const;
    // What a record copies from the entry shown: for a cue of the list, the
    // levels it plays (its groups applied), as the display shows them.
    std::shared_ptr<const QZCue> recordSource(const std::shared_ptr<QZCue> &shown) const;
    int askOperator(const std::function<int()> &ask, int refused) const;
    bool askToReplace(const QString &message, bool merge = false);
    bool askToIncludeGroup(const QString &message);
    std::optional<QList<qint64>> chooseSubindices(const QList<qint64> &offered) const;
    void doTrackingFlagCommandString(const QString &keyword);

    QZCueDocument &m_doc;
    QZCommandLineState &m_state;
    QZDocumentPlayback *m_playback;
    QZDocumentEditor m_editor;
    QZTrackingEditor m_tracking;
    QZCueStructureEditor m_structure{m_editor};
    ReplaceQuestion m_replaceQuestion;
    std::function<bool(const QString &)> m_includeGroupQuestion;
    std::function<void()> m_whenAsked;
    QString m_refusedChannels;
};

} // namespace tessaline
