// The command line of one show: keys and strings into the field, the key
// path's actions, and the channels the field names.
#include "commandline/QZCommandLineController.h"

#include "commandline/CommandLineKeyTable.h"
#include "commandline/QZCommandLineFeedback.h"
#include "commandline/QZCommandLineView.h"
#include "cues/QZCue.h"
#include "cues/QZCueNumberText.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "foundation/AlertPresenter.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"

#include <QScopedValueRollback>

#include <mutex>

namespace tessaline {

namespace {

// When this preference is on, text arriving through addCharacterFromOSCStringToCommandLine puts
// the document into live mode before its characters act.
constexpr char kOscMidiAlwaysLiveKey[] = "oscmidi_always_live";
// The left-arrow key's character, which deletes like Delete.
constexpr char16_t kLeftArrowKey = 0xF702;

bool pref(const char *key)
{
    return CTUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(key));
}

// Accepts only ASCII 0 to 9. QChar's own isDigit also takes the decimal digits of other scripts,
// which would change where a number on the line is seen to start.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Opens one undo group for the lifetime of the object.
class UndoGroup
{
public:
    // The group opened here is closed by the destructor, so it also ends when the scope is left
    // early. Copying is deleted because a second object would close the same group twice.
    explicit UndoGroup(CTUndoManager &undo) : m_undo(undo) { m_undo.beginUndoGrouping(); }
    ~UndoGroup() { m_undo.endUndoGrouping(); }
    UndoGroup(const UndoGroup &) = delete;
    UndoGroup &operator=(const UndoGroup &) = delete;

private:
    CTUndoManager &m_undo;
};

} // namespace

QZCommandLineController::QZCommandLineController(QZCueDocument &document, QZDocumentPlayback *playback)
    : m_doc(document), m_playback(playback)
{
    setupDefaultShortcuts();
    CTNotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(kShortcutsChangedNotification),
                                                      nullptr, [this](const CTNotification &) {
                                                          // The notification can arrive while no view is
                                                          // attached, so the view is tested on each call and
                                                          // not once at registration.
                                                          if (m_state.view())
                                                              m_state.view()->buttonTitlesChanged();
                                                      });
    // A refusal answers the command before; once another entry is current
    // (the group it missed made in its table, a cue chosen) it no longer
    // holds. A command's own changes do not take its answer away.
    CTNotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(QZCueDocument::kCurrentEntryDidChangeNotification),
        static_cast<const QZCueDocument *>(&m_doc), [this](const CTNotification &) {
            if (!m_runningCommand)
                m_state.withdrawRefusal();
        });
    // A level the show's write path refuses, from whatever door, is told
    // here and answers the command that asked for it.
    CTNotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(QZCueDocument::kLevelRefusedNotification), static_cast<const QZCueDocument *>(&m_doc),
        [this](const CTNotification &notification) {
            m_state.reportRefusedCommand(
                notification.userInfo.value(QLatin1String(QZCueDocument::kRefusalKey)).toString());
        });
}

QZCommandLineController::~QZCommandLineController()
{
    // The callbacks registered in the constructor capture this, so they must be gone before the
    // object is.
    CTNotificationCenter::defaultCenter().removeObserver(this);
}

// ---- execution: the field's text and the doors' strings take one path ----

void QZCommandLineController::commandFieldChanged()
{
    // An empty line runs nothing and opens no undo group, so Return on an empty field leaves the
    // undo stack alone.
    if (m_state.text.isEmpty())
        return;
    // The command works from its own copy, because the state's text can change while handlers run,
    // and the same words are needed for the echo, the undo name and the parse.
    const QString text = m_state.text;
    m_state.echo(text);
    {
        // Restores the former value and not plain false, so a command run from within another
        // leaves the flag set for the outer one. Locals are destroyed in reverse order: the undo
        // group closes first, then the gate goes, and the flag falls back last.
        const QScopedValueRollback running(m_runningCommand, true);
        QZCommandHandlers::GatedCommand gate(m_handlers);
        UndoGroup group(m_doc.undoManager());
        // Undo and Redo name the command as it was typed.
        m_doc.undoManager().setActionName(text);
        m_handlers.parseCommandLine(text);
    }
    // The field is emptied only after the block has ended, so the undo group is closed and the
    // running flag restored by the time the line changes.
    setCommandFieldString(QString());
    m_state.echo(std::nullopt);
    m_state.commandState = kEmpty;
}

// Splits the string at ";" and runs the pieces from left to right, each on its own: "1@50;2@30"
// makes two commands with an undo group apiece. The split keeps empty pieces, so a trailing ";"
// sends an empty one through the same path.
void QZCommandLineController::interpretExternalCommandString(const QString &text)
{
    // A door's command answers for itself: what the line said of the one
    // before no longer holds.
    m_state.withdrawRefusal();
    // Every door's commands wait for the operator's answer to an open
    // question of the show (the answer decides what the show is); Hold and
    // Stop still act.
    if (m_doc.questions().holds(text)) {
        m_state.reportRefusedCommand(QString::fromLatin1(kQuestionOpenMessage));
        return;
    }
    for (const QString &piece : text.split(u';')) {
        if (isCommandWord(piece)) {
            // press acts at once and returns its refusal as text; an empty string means there is
            // nothing to report.
            if (const QString refused = m_words.press(piece); !refused.isEmpty())
                m_state.reportRefusedCommand(refused);
        } else
            doExternalCommandString(standardizeExternalCommandString(piece));
    }
}

// Asks the handlers what is wrong with a string without running it. Command words are taken out
// and the remaining pieces joined again with ";" in their old order. When every piece is a command
// word, the result is empty, meaning no problem is reported.
QString QZCommandLineController::externalCommandStringProblem(const QString &text) const
{
    // The command words are checked by the words themselves as they act.
    QStringList typed;
    for (const QString &piece : text.split(u';'))
        if (!isCommandWord(piece))
            typed.append(piece);
    if (typed.isEmpty())
        return {};
    return m_handlers.externalCommandStringProblem(typed.join(u';'));
}

void QZCommandLineController::doExternalCommandString(const QString &text)
{
    const QScopedValueRollback running(m_runningCommand, true);
    // A door's "1>2!" dims what its own list selects, so the list is
    // highlighted before the dim.
    const bool dim = m_keys.setCommandStateWithString(text, false);
    // The channel list is parsed before the gate and the undo group are opened, so this selection
    // stays outside the command's group; the dim and the command itself fall inside it.
    m_handlers.parseCommandForChannels(text);
    QZCommandHandlers::GatedCommand gate(m_handlers);
    UndoGroup group(m_doc.undoManager());
    // Undo and Redo name a door's command as it came.
    m_doc.undoManager().setActionNameIfUnnamed(text);
    // Dimming comes after the list is highlighted and before the command is parsed, in the same
    // undo group, so both belong to one undo step.
    if (dim)
        m_handlers.editor().dimUnselectedChannels();
    m_handlers.parseCommandLine(text);
}

// ---- what keys do at once ----

void QZCommandLineController::KeyActions::go()
{
    // The controller can be built without a playback, and then this key does nothing.
    if (m_owner.m_playback)
        m_owner.m_playback->liveController().go(QZLiveController::Source::CommandLine);
}

void QZCommandLineController::KeyActions::goToCue(const QString &text)
{
    m_owner.m_handlers.handleGoToCueCommand(text);
}

void QZCommandLineController::KeyActions::setQuickmode(bool on)
{
    if (m_owner.m_playback)
        m_owner.m_playback->liveController().setQuickmode(on);
}

QString QZCommandLineController::KeyActions::switchGroup(bool next)
{
    return m_owner.m_handlers.switchGroupCommandString(next);
}

void QZCommandLineController::KeyActions::selectSubindex(qint64 subindex)
{
    m_owner.m_doc.setCurrentSubindex(subindex);
}

void QZCommandLineController::KeyActions::unmarkHighlighted()
{
    m_owner.m_handlers.editor().setMarkOfHighlightedChannels(false, false);
}

void QZCommandLineController::KeyActions::dimUnselectedChannels()
{
    m_owner.m_handlers.editor().dimUnselectedChannels();
}

// ---- keys and text ----

bool QZCommandLineController::keyDown(const QString &characters, bool commandHeld)
{
    // The live controller is offered a key only while the line is empty. Once typing has begun,
    // the same key is text for the line. True means playback used the key; false is returned even
    // though the character then went to the line.
    if (m_state.text.isEmpty() && m_playback && m_playback->liveController().keyControlReceived(characters, commandHeld))
        return true;
    addCharacterFromStringToCommandLineSetSelection(characters, true);
    return false;
}

void QZCommandLineController::addCharacterFromStringToCommandLineSetSelection(const QString &character, bool)
{
    // Takes exactly one UTF-16 unit. Empty strings and longer ones are dropped, so a longer text
    // has to be fed in character by character.
    if (character.size() != 1)
        return;
    char16_t c = character[0].unicode();
    // Character 3 is treated as Return, so both run the line through the branch below.
    if (c == 3)
        c = 13;
    if (c == 13 || c == 10) {
        // Only a plain channel selection is remembered, for addAmpersandToCommandLineAndSelect to
        // bring back later. It must be stored before the command runs, since running resets both
        // text and state.
        if (m_state.commandState == kChannels)
            setLastCommand(m_state.text);
        commandFieldChanged();
    } else if (c == 27) {
        clearCommandLine();
    } else if (c == 127 || c == 8 || c == kLeftArrowKey) {
        deleteLastCommandCharacter();
    } else {
        addStringToCommandLine(character);
    }
}

void QZCommandLineController::addCharacterFromOSCStringToCommandLine(const QString &text)
{
    // Live mode is switched on before any character is handled, so a command completed by this
    // text already runs live.
    if (pref(kOscMidiAlwaysLiveKey) && !m_doc.liveMode())
        m_doc.setModeToLive(true);
    CTLog::log(QStringLiteral("addCharacterFromOSCStringToCommandLine %1").arg(text));
    if (text.size() < 2) {
        addCharacterFromStringToCommandLineSetSelection(text, false);
        return;
    }
    // Each character takes the same path as a key press, so a control character inside the text
    // acts in its place: "5", Return, "6" runs 5 and then leaves 6 on the line.
    for (qsizetype i = 0; i < text.size(); ++i) {
        CTLog::log(QStringLiteral("[charstr length] > 1 %1 %2").arg(i).arg(text[i]));
        addCharacterFromStringToCommandLineSetSelection(QString(text[i]), false);
    }
}

void QZCommandLineController::addStringToCommandLine(const QString &text)
{
    if (text.isEmpty())
        return;
    m_state.text += text;
    handleControlTextDidChange(true);
}

// Adds a whole string, which may end with a mark asking for it to be run: either a backslash
// followed by the letter n, as two characters, or a single backslash. The mark is cut off before
// the text reaches the line.
void QZCommandLineController::appendStringToCommandLine(const QString &text)
{
    QString rest = text;
    bool execute = false;
    if (rest.endsWith(QLatin1String("\\n"))) {
        rest.chop(2);
        execute = true;
    } else if (rest.endsWith(u'\\')) {
        rest.chop(1);
        execute = true;
    }
    // This return comes before execute is looked at, so a string holding nothing but the mark
    // neither changes the line nor runs it.
    if (rest.isEmpty())
        return;
    const QChar first = rest[0];
    // Keeps two channel entries apart. With "5" on the line, adding "7" gives "5&7" where plain
    // joining would give "57"; adding "@50" starts with none of these characters and gives "5@50".
    if (m_state.commandState == kChannels && !m_state.text.isEmpty() && (isDigit(first) || first == u'-' || first == u'.'))
        m_state.text += u'&';
    m_state.text += rest;
    handleControlTextDidChange();
    if (execute)
        commandFieldChanged();
}

void QZCommandLineController::addNoCommandStringToCommandLine(const QString &text)
{
    // A command already begun is dropped first, so the text starts a line of its own and is not
    // joined to the old one.
    if (m_state.commandState != kEmpty)
        clearTheCommandLine();
    addStringToCommandLine(text);
}

void QZCommandLineController::addRecordCommandStringToCommandLine(const QString &text)
{
    // Takes the text only on an empty line or directly after the bare "record: " prefix; in the
    // middle of any other command it is ignored.
    if (m_state.commandState == kEmpty || m_state.text == QLatin1String("record: "))
        addStringToCommandLine(text);
}

// Each press moves on to the next part of a time command. The first puts "time: " on an empty
// line, the next adds " downtime:", and once that word is present a further press adds " follow:".
// Any other command on the line is left as it is.
void QZCommandLineController::addTimeCommandStringToCommandLine()
{
    if (m_state.commandState == kEmpty)
        addStringToCommandLine(QStringLiteral("time: "));
    else if (m_state.text.startsWith(QLatin1String("time: ")))
        addStringToCommandLine(m_state.text.contains(QLatin1String("downtime:")) ? QStringLiteral(" follow:")
                                                                            : QStringLiteral(" downtime:"));
}

void QZCommandLineController::addLevelStringToCommandLine(const QString &text)
{
    const bool channels = m_state.commandState == kChannels || m_state.commandState == kDimmerCheck;
    // A level needs something to apply to: selected channels, a dimmer check, a level already
    // begun, or a text starting with "group" or "sub". Otherwise the string is dropped.
    if (!channels && m_state.commandState != kLevel && !m_state.text.startsWith(QLatin1String("group"))
        && !m_state.text.startsWith(QLatin1String("sub")))
        return;
    // A text that already ends with "@" (typed, or the at key) takes the
    // level's own "@" as that one.
    if (m_state.text.endsWith(u'@') && text.startsWith(u'@'))
        m_state.text.chop(1);
    else if (!channels && !m_state.text.contains(u'@') && !text.contains(u'@'))
        m_state.text += u'@';
    // By now at most one "@" joins the two parts: "5@" with "@50" gives "5@50", and "group 1" with
    // "50" gives "group 1@50". For channels no "@" is supplied, so the text must bring its own.
    m_state.text += text;
    if (channels)
        m_state.commandState = kLevel;
    handleControlTextDidChange();
}

// Puts "@" at the end of the line, ready for a level, unless one is there already. On an empty
// line it first brings back the last channel selection, so after running "1>3" this key gives
// "1>3@".
void QZCommandLineController::addAmpersandToCommandLineAndSelect(bool)
{
    if (m_state.text.endsWith(u'@'))
        return;
    if (m_state.commandState == kEmpty) {
        setText(m_state.lastCommand() + u'@');
        m_state.commandState = kLevel;
    } else if (m_state.commandState == kChannels) {
        m_state.text += u'@';
        m_state.commandState = kLevel;
        handleControlTextDidChange();
    } else {
        // The comparison is case-sensitive, which is why "group" and "Group" are both listed. A
        // text starting with none of these stays unchanged.
        for (const char *keyword : {"group", "dimmer", "patch", "sub", "Group"})
            if (m_state.text.startsWith(QLatin1String(keyword))) {
                setText(m_state.text + u'@');
                return;
            }
    }
}

void QZCommandLineController::deleteLastCommandCharacter()
{
    if (m_state.text.isEmpty())
        return;
    m_state.text.chop(1);
    handleControlTextDidChange();
}

// Swaps the run of digits at the end for the number: "cue:12" with 7 becomes "cue:7". Without
// digits at the end the number is simply appended, and in "cue:1.25" only the "25" after the point
// is replaced.
void QZCommandLineController::replaceNumberAtEndOfCommandLine(qint64 number)
{
    qsizetype start = m_state.text.size();
    while (start > 0 && isDigit(m_state.text[start - 1]))
        --start;
    m_state.text = m_state.text.left(start) + QString::number(number);
    handleControlTextDidChange();
}

void QZCommandLineController::addChannelToCommandLineToggle(qint64 channel, bool toggle)
{
    const auto setup = m_doc.channelsSetup();
    // Channels count from 1 to numberOfChannels inclusive; a number outside that range changes
    // neither the highlights nor the line.
    if (!setup || channel < 1 || channel > setup->numberOfChannels())
        return;
    // An already highlighted channel is taken out only when toggle is set. Without it the call
    // only ever adds, which lets the group methods below pass over channels that are already
    // selected.
    if (setup->highlightForChannelAtNumber(channel)) {
        if (!toggle)
            return;
        setup->setHighlightForChannelAtNumber(false, channel);
    } else {
        setup->setHighlightForChannelAtNumber(true, channel);
        if (m_state.commandState == kChannels) {
            // A selection being typed is kept and extended, so "1>3" plus channel 5 reads "1>3&5".
            setText(m_state.text.isEmpty() ? QString::number(channel) : m_state.text + u'&' + QString::number(channel));
            channelsChanged();
            return;
        }
    }
    // After a removal, or when the line held no channel selection, the text is rebuilt from the
    // highlights and replaces what was there. Taking 2 out of "1>3" gives "1&3", since a range
    // cannot express the gap.
    QStringList parts;
    for (qint64 ch = 1; ch <= setup->numberOfChannels(); ++ch)
        if (setup->highlightForChannelAtNumber(ch))
            parts.append(QString::number(ch));
    setText(parts.join(u'&'));
    m_state.commandState = parts.isEmpty() ? kEmpty : kChannels;
    channelsChanged();
}

// The group of the template's first part stands for the whole channel. A channel without a
// template, or whose template has no parts, has an empty label.
QString QZCommandLineController::groupLabelForChannel(qint64 channel) const
{
    const auto tmpl = m_doc.channelsSetup()->channelTemplateForNumber(channel);
    return tmpl && !tmpl->parts().isEmpty() ? tmpl->parts().front()->group() : QString();
}

void QZCommandLineController::addChannelGroupToCommandLine(qint64 channel)
{
    const QString label = groupLabelForChannel(channel);
    const qint64 count = m_doc.numberOfChannels();
    // Labels must match exactly, case included, and channels already highlighted stay so because
    // toggle is false.
    for (qint64 ch = 1; ch <= count; ++ch)
        if (groupLabelForChannel(ch) == label)
            addChannelToCommandLineToggle(ch, false);
}

void QZCommandLineController::addChannelsContainingGroupStringToCommandLine(const QString &text)
{
    const qint64 count = m_doc.numberOfChannels();
    for (qint64 ch = 1; ch <= count; ++ch) {
        const QString label = groupLabelForChannel(ch);
        // Every string contains the empty string, so without the isEmpty test an empty search text
        // would also select the channels that have no label.
        if (!label.isEmpty() && label.contains(text, Qt::CaseInsensitive))
            addChannelToCommandLineToggle(ch, false);
    }
}

void QZCommandLineController::addForwardtrackToCue(const QZCue &cue)
{
    if (m_state.commandState != kChannels)
        return;
    // The side of ">" gives the direction: here it stands before the target cue's number, while
    // addBacktrackToCue puts it after.
    setText(m_state.text + QStringLiteral("copyTo:>") + QZCueNumberText::exactText(cue.number()));
    m_state.commandState = kRecordChannels;
}

void QZCommandLineController::addBacktrackToCue(const QZCue &cue)
{
    if (m_state.commandState != kChannels)
        return;
    setText(m_state.text + QStringLiteral("copyTo:") + QZCueNumberText::exactText(cue.number()) + u'>');
    m_state.commandState = kRecordChannels;
}

bool QZCommandLineController::doBacktrackToCue(const QString &text)
{
    return doTrackToCue(text, true);
}

bool QZCommandLineController::doForwardtrackToCue(const QString &text)
{
    return doTrackToCue(text, false);
}

// Checks the target, puts the copy command on the line, asks for confirmation and runs it. True is
// returned only once the command has been run; a refusal or a cancel gives false.
bool QZCommandLineController::doTrackToCue(const QString &text, bool back)
{
    if (text.isEmpty())
        return false;
    // Returns false itself, so each failed check can show its alert and leave the method in one
    // statement.
    auto refuse = [back](const QString &reason) {
        AlertRequest alert;
        alert.messageText = back ? QStringLiteral("Invalid Backtrack") : QStringLiteral("Invalid Forwardtrack");
        alert.informativeText = reason;
        alert.buttonTitles = {QStringLiteral("OK")};
        AlertPresenter::current()->runModal(alert);
        return false;
    };
    const auto target = m_doc.cues()->cueForDescriptionString(text);
    if (!target)
        return refuse(QStringLiteral("Target cue does not exist."));
    auto current = m_doc.currentQZCue();
    // In live mode the range is measured from the live cue's current cue and not from the
    // document's. That one can be null too, so the test for a current cue comes after this step.
    if (m_doc.liveMode() && current)
        current = m_doc.liveCue()->currentCue();
    if (!current)
        return refuse(QStringLiteral("Target cue does not exist."));
    // The comparison is strict, here and in the forward check, so the current cue itself is
    // refused as a target in both directions.
    if (back && !(current->number() > target->number()))
        return refuse(QStringLiteral("Target cue number must be less than current."));
    if (!back && !(target->number() > current->number()))
        return refuse(QStringLiteral("Target cue number must be greater than current."));
    if (back)
        addBacktrackToCue(*target);
    else
        addForwardtrackToCue(*target);
    AlertRequest confirm;
    confirm.messageText = QStringLiteral("Copy the highlighted levels?");
    confirm.informativeText = QStringLiteral("The levels of the highlighted channels will be copied into every cue "
                                             "of the range.");
    confirm.buttonTitles = {QStringLiteral("OK"), QStringLiteral("Cancel")};
    // A cancel leaves the command standing on the line.
    if (AlertPresenter::current()->runModal(confirm) != 0)
        return false;
    commandFieldChanged();
    return true;
}

// The full reset, used by Escape: besides emptying the text it ends the next-cue mode and the
// click-clears setting, which clearTheCommandLine leaves as they are.
void QZCommandLineController::clearCommandLine()
{
    setNextCueCommandMode(false);
    m_state.text.clear();
    handleControlTextDidChange();
    setClickClearsCommand(false);
}

void QZCommandLineController::clearTheCommandLine()
{
    m_state.text.clear();
    handleControlTextDidChange();
}

void QZCommandLineController::setCueCommandString(const QString &number)
{
    setCommandFieldString(QStringLiteral("cue:") + number);
    // The state is worked out from the text just set, so the line has to be filled first.
    setCommandStateWithString(m_state.text);
}

// Edits of the line come through here: the text is cleaned, its channels are parsed, and the
// cleaned form is stored. typed tells the cleaning whether the characters were entered as by keys
// or put in by code.
void QZCommandLineController::handleControlTextDidChange(bool typed)
{
    const QString text = m_keys.cleanCommandString(m_state.text, typed);
    m_handlers.parseCommandForChannels(text);
    setText(text);
    // Some commands need no Return. The cleaned text must already be stored at this point, because
    // commandFieldChanged reads it from the state and not from an argument.
    if (m_keys.runsNow(text))
        commandFieldChanged();
}

} // namespace tessaline
