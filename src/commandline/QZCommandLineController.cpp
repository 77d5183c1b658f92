// The key path, the shortcut table, the command states and their editors.
#include "commandline/QZCommandLineController.h"

#include "commandline/CommandLineKeyTable.h"
#include "commandline/QZCommandLineFeedback.h"
#include "commandline/QZCommandLineView.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "foundation/AlertPresenter.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"

#include <mutex>

namespace tessaline {

std::array<char, QZCommandLineController::kShortcutCount + 1> QZCommandLineController::s_shortcuts{};
bool QZCommandLineController::s_shortcutsSetup = false;

namespace {

constexpr char kShortcutsKey[] = "cmd_line_shortcuts";
constexpr char kEqualsAlwaysAtKey[] = "equals_key_always_at";
constexpr char kStarAlwaysAtKey[] = "star_key_always_at";
constexpr char kOscMidiAlwaysLiveKey[] = "oscmidi_always_live";
constexpr char kGroupCheckModeKey[] = "enable_group_check_mode";
// The left-arrow key's character, which deletes like Delete.
constexpr char16_t kLeftArrowKey = 0xF702;

bool pref(const char *key)
{
    return CTUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(key));
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QZCommandLineController::QZCommandLineController(QZCueDocument &document, QZDocumentPlayback *playback)
    : m_doc(document), m_playback(playback)
{
    setupDefaultShortcuts();
    CTNotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(kShortcutsChangedNotification),
                                                      nullptr, [this](const CTNotification &) {
                                                          if (m_state.view())
                                                              m_state.view()->buttonTitlesChanged();
                                                      });
}

QZCommandLineController::~QZCommandLineController()
{
    CTNotificationCenter::defaultCenter().removeObserver(this);
}

// ---- the shortcut table ----

void QZCommandLineController::setupDefaultShortcuts()
{
    if (s_shortcutsSetup)
        return;
    setupShortcutsWithString(QString::fromLatin1(kDefaultShortcuts));
    s_shortcutsSetup = true;
}

void QZCommandLineController::resetDefaultShortcuts()
{
    setupShortcutsWithString(QString::fromLatin1(kDefaultShortcuts));
    writeShortcutsToDefaults();
}

void QZCommandLineController::setupShortcutsWithString(const QString &text)
{
    const qsizetype n = std::min<qsizetype>(text.size(), kShortcutCount);
    for (qsizetype i = 0; i < n; ++i)
        s_shortcuts[size_t(i)] = char(text[i].toLatin1());
    s_shortcuts[kShortcutCount] = 0;
}

void QZCommandLineController::setupShortcutsFromDefaults()
{
    setupShortcutsWithString(QString::fromLatin1(kDefaultShortcuts));
    if (!pref(kEqualsAlwaysAtKey)) {
        s_shortcuts[23] = 'a';
        s_shortcuts[33] = '=';
        s_shortcuts[38] = '=';
    }
    if (pref(kStarAlwaysAtKey)) {
        s_shortcuts[23] = '*';
        s_shortcuts[7] = 'q';
    }
    const QString saved = CTUserDefaults::standardUserDefaults().stringForKey(QString::fromLatin1(kShortcutsKey));
    if (saved.size() == kShortcutCount) {
        setupShortcutsWithString(saved);
        s_shortcutsSetup = true;
    }
}

void QZCommandLineController::writeShortcutsToDefaults()
{
    CTUserDefaults::standardUserDefaults().setObjectForKey(
        QString::fromLatin1(s_shortcuts.data(), kShortcutCount), QString::fromLatin1(kShortcutsKey));
}

QString QZCommandLineController::shortcutStringAtindex(int index)
{
    if (index < 0 || index >= kShortcutCount)
        return QString();
    return QString(QLatin1Char(s_shortcuts[size_t(index)]));
}

void QZCommandLineController::setShortcutAtIndex(const QString &text, int index)
{
    if (index < 0 || index >= kShortcutCount || text.isEmpty())
        return;
    const QChar c = text[0];
    if (isDigit(c) || c.unicode() > 0x7f || QLatin1String(kCommandLineSyntaxCharacters).contains(c))
        return;
    s_shortcuts[size_t(index)] = char(c.toLatin1());
    CTNotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kShortcutsChangedNotification));
}

QString QZCommandLineController::stringForSubindexAbbreviation(QChar c)
{
    switch (c.unicode()) {
    case u'B': return QStringLiteral("Beam");
    case u'a': return QStringLiteral("Amber");
    case u'b': return QStringLiteral("Blue");
    case u'e': return QStringLiteral("Edge");
    case u'f': return QStringLiteral("Frame");
    case u'g': return QStringLiteral("Green");
    case u'i': return QStringLiteral("Iris");
    case u'p': return QStringLiteral("Pan");
    case u'r': return QStringLiteral("Red");
    case u't': return QStringLiteral("Tilt");
    case u'w': return QStringLiteral("White");
    default: return QString();
    }
}

QMap<QString, QString> QZCommandLineController::commandButtonTitles()
{
    static const std::pair<const char *, std::pair<const char *, int>> buttons[] = {
        {"dmx", {"DMX-%1", 11}},   {"patch", {"Patch-%1", 14}}, {"record", {"Record-%1", 0}},
        {"time", {"Time-%1", 5}},  {"cue", {"Cue-%1", 6}},      {"group", {"Group-%1", 8}},
        {"sub", {"Sub-%1", 10}},   {"at", {"@-%1", 22}},        {"full", {"full-%1", 24}},
        {"out", {"out-%1", 28}},   {"and", {"and-%1", 37}},     {"thru", {"thru-%1", 36}},
        {"up", {"up-%1", 32}},     {"down", {"down-%1", 30}},   {"frame", {"Frame-%1", 34}},
    };
    QMap<QString, QString> titles;
    for (const auto &[name, title] : buttons)
        titles.insert(QString::fromLatin1(name), QString::fromLatin1(title.first).arg(shortcutStringAtindex(title.second)));
    return titles;
}

bool QZCommandLineController::isSlot(QChar c, int slot)
{
    return c.unicode() < 0x80 && s_shortcuts[size_t(slot)] == char(c.unicode()) && c.unicode() != 0;
}

bool QZCommandLineController::isSlot(QChar c, std::initializer_list<int> slots)
{
    for (int slot : slots)
        if (isSlot(c, slot))
            return true;
    return false;
}

// ---- keys and text ----

bool QZCommandLineController::keyDown(const QString &characters, bool commandHeld)
{
    if (m_state.text.isEmpty() && m_playback && m_playback->liveController().keyControlReceived(characters, commandHeld))
        return true;
    addCharacterFromStringToCommandLineSetSelection(characters, true);
    return false;
}

void QZCommandLineController::addCharacterFromStringToCommandLineSetSelection(const QString &character, bool)
{
    if (character.size() != 1)
        return;
    char16_t c = character[0].unicode();
    if (c == 3)
        c = 13;
    if (c == 13 || c == 10) {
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
    if (pref(kOscMidiAlwaysLiveKey) && !m_doc.liveMode())
        m_doc.setModeToLive(true);
    CTLog::log(QStringLiteral("addCharacterFromOSCStringToCommandLine %1").arg(text));
    if (text.size() < 2) {
        addCharacterFromStringToCommandLineSetSelection(text, false);
        return;
    }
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
    handleControlTextDidChange();
}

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
    if (rest.isEmpty())
        return;
    const QChar first = rest[0];
    if (m_state.commandState == kChannels && !m_state.text.isEmpty() && (isDigit(first) || first == u'-' || first == u'.'))
        m_state.text += u'&';
    m_state.text += rest;
    handleControlTextDidChange();
    if (execute)
        commandFieldChanged();
}

void QZCommandLineController::addNoCommandStringToCommandLine(const QString &text)
{
    if (m_state.commandState != kEmpty)
        clearTheCommandLine();
    addStringToCommandLine(text);
}

void QZCommandLineController::addRecordCommandStringToCommandLine(const QString &text)
{
    if (m_state.commandState == kEmpty || m_state.text == QLatin1String("record: "))
        addStringToCommandLine(text);
}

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
    if (!channels && m_state.commandState != kLevel && !m_state.text.startsWith(QLatin1String("group"))
        && !m_state.text.startsWith(QLatin1String("sub")))
        return;
    // A text that already ends with "@" (typed, or the at key) takes the
    // level's own "@" as that one.
    if (m_state.text.endsWith(u'@') && text.startsWith(u'@'))
        m_state.text.chop(1);
    else if (!channels && !m_state.text.contains(u'@') && !text.contains(u'@'))
        m_state.text += u'@';
    m_state.text += text;
    if (channels)
        m_state.commandState = kLevel;
    handleControlTextDidChange();
}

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
    if (!setup || channel < 1 || channel > setup->numberOfChannels())
        return;
    if (setup->highlightForChannelAtNumber(channel)) {
        if (!toggle)
            return;
        setup->setHighlightForChannelAtNumber(false, channel);
    } else {
        setup->setHighlightForChannelAtNumber(true, channel);
        if (m_state.commandState == kChannels) {
            setText(m_state.text.isEmpty() ? QString::number(channel) : m_state.text + u'&' + QString::number(channel));
            channelsChanged();
            return;
        }
    }
    QStringList parts;
    for (qint64 ch = 1; ch <= setup->numberOfChannels(); ++ch)
        if (setup->highlightForChannelAtNumber(ch))
            parts.append(QString::number(ch));
    setText(parts.join(u'&'));
    m_state.commandState = parts.isEmpty() ? kEmpty : kChannels;
    channelsChanged();
}

QString QZCommandLineController::groupLabelForChannel(qint64 channel) const
{
    const auto tmpl = m_doc.channelsSetup()->channelTemplateForNumber(channel);
    return tmpl && !tmpl->parts().isEmpty() ? tmpl->parts().front()->group() : QString();
}

void QZCommandLineController::addChannelGroupToCommandLine(qint64 channel)
{
    const QString label = groupLabelForChannel(channel);
    const qint64 count = m_doc.numberOfChannels();
    for (qint64 ch = 1; ch <= count; ++ch)
        if (groupLabelForChannel(ch) == label)
            addChannelToCommandLineToggle(ch, false);
}

void QZCommandLineController::addChannelsContainingGroupStringToCommandLine(const QString &text)
{
    const qint64 count = m_doc.numberOfChannels();
    for (qint64 ch = 1; ch <= count; ++ch) {
        const QString label = groupLabelForChannel(ch);
        if (!label.isEmpty() && label.contains(text, Qt::CaseInsensitive))
            addChannelToCommandLineToggle(ch, false);
    }
}

void QZCommandLineController::addForwardtrackToCue(const QZCue &cue)
{
    if (m_state.commandState != kChannels)
        return;
    setText(m_state.text + QStringLiteral("copyTo:>") + cue.numberString());
    m_state.commandState = kRecordChannels;
}

void QZCommandLineController::addBacktrackToCue(const QZCue &cue)
{
    if (m_state.commandState != kChannels)
        return;
    setText(m_state.text + QStringLiteral("copyTo:") + cue.numberString() + u'>');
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

bool QZCommandLineController::doTrackToCue(const QString &text, bool back)
{
    if (text.isEmpty())
        return false;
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
    if (m_doc.liveMode() && current)
        current = m_doc.liveCue()->currentCue();
    if (!current)
        return refuse(QStringLiteral("Target cue does not exist."));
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
    setCommandStateWithString(m_state.text);
}

void QZCommandLineController::handleControlTextDidChange()
{
    const QString text = cleanCommandString(m_state.text);
    m_handlers.parseCommandForChannels(text);
    setText(text);
    if (m_state.commandState == kRecordChannels || m_state.commandState == kPatch
        || (m_state.commandState == kDimmerCheck && !text.contains(u'@')))
        return;
    const qsizetype at = text.indexOf(u'@');
    if (at < 0)
        return;
    const QString level = text.mid(at + 1);
    if (level.size() < kLevelCharactersThatComplete || level.startsWith(u'H'))
        return;
    // A relative level waits for two digits after its sign, as a level does.
    if ((level.startsWith(u'-') || level.startsWith(u'+')) && level != QLatin1String("--")
        && level != QLatin1String("++") && level.size() < 3)
        return;
    // A DMX level waits for three digits; "D25" is not yet "D255".
    if (level.startsWith(u'D') && level.size() < kDMXLevelCharactersThatComplete)
        return;
    if (level.startsWith(u'\'')) {
        if (level.size() < 2 || !level.endsWith(u'\''))
            return;
    } else if (level.contains(QLatin1String("Frame")) || level.contains(QLatin1String("Color"))
               || level.contains(QLatin1String("Park"))) {
        return;
    }
    commandFieldChanged();
}

// ---- states ----

void QZCommandLineController::setCommandStateWithString(const QString &text)
{
    m_state.commandState = commandStateForString(text);
    const bool channelList = m_state.commandState == kChannels || (m_state.commandState == kRecordChannels && !text.contains(u'@'));
    if (channelList && text.endsWith(u'!')) {
        if (const auto cue = m_doc.currentCueForMode(m_doc.displayMode())) {
            std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
            cue->dimUnselectedChannels();
        }
    }
}

QString QZCommandLineController::cleanCommandString(const QString &text)
{
    setCommandStateWithString(text);
    if (text.isEmpty() || isDigit(text.back()))
        return text;
    if (text.size() == 1)
        return cleanCommandOneChar(text[0]);
    const QChar c = text.back();
    const QString previous = text.left(text.size() - 1);
    switch (m_state.commandState) {
    case kChannels: return cleanChannelCollectCommandStringPrevious(c, text, previous);
    case kLevel: return cleanLevelCollectCommandStringPrevious(c, text, previous);
    case kCue: return cleanCueNumberCollectCommandStringPrevious(c, text, previous);
    case kGroupSub: return cleanGroupSubNumberCollectCommandStringPrevious(c, text, previous);
    case kOtherCommand: return cleanCommandCollectCommandStringPrevious(c, text, previous);
    case kDimmerCheck: return cleanDimmerCheckCollectCommandStringPrevious(c, text, previous);
    case kPatch: return cleanPatchCollectCommandStringPrevious(c, text, previous);
    case kRecordChannels: return cleanRecordNumberCollectCommandStringPrevious(c, text, previous);
    case kFind: return text;
    default: return previous;
    }
}

QString QZCommandLineController::repeatWith(const QString &level, bool stateFromWhole)
{
    const QString base = stateFromWhole || !m_state.lastCommand().contains(u'@')
                             ? m_state.lastCommand()
                             : m_state.lastCommand().left(m_state.lastCommand().indexOf(u'@'));
    if (base.startsWith(QLatin1String("group")))
        m_state.commandState = kGroupSub;
    else if (base.startsWith(QLatin1String("dimmer")))
        m_state.commandState = kDimmerCheck;
    else
        m_state.commandState = kLevel;
    setClickClearsCommand(false);
    return base + level;
}

QString QZCommandLineController::cleanCommandOneChar(QChar c)
{
    auto start = [this](int state, const char *text, bool leaveNext) {
        if (leaveNext)
            setNextCueCommandMode(false);
        if (state >= 0)
            m_state.commandState = state;
        return QString::fromLatin1(text);
    };
    // Keys that begin a command, tried in this order: the command state each
    // sets (-1 keeps it) and whether it leaves next-cue command mode.
    struct CommandKey {
        int slot;
        int state;
        const char *text;
        bool leaveNext;
    };
    static constexpr CommandKey commandKeys[] = {
        {0, kCue, "record: ", true},      {1, kCue, "Record: ", true},          {2, kCue, "copyTo: ", true},
        {3, kCue, "moveTo: ", true},      {4, -1, "time: ", false},             {5, -1, "time: ", false},
        {6, -1, "cue: ", true},           {7, -1, "cue: ", true},               {8, kGroupSub, "group: ", false},
        {9, kGroupSub, "Group: ", false}, {50, -1, "GoToCue: ", true},          {10, kGroupSub, "sub: ", true},
        {11, kDimmerCheck, "dimmer: ", false},
    };
    for (const auto &key : commandKeys) {
        // With a parameter chosen, a key that is also the intensity key selects intensity instead.
        if (key.slot == 5 && m_doc.currentSubindex() != 0 && isSlot(c, 12))
            continue;
        if (isSlot(c, key.slot))
            return start(key.state, key.text, key.leaveNext);
    }
    static constexpr std::pair<int, qint64> subindexKeys[] = {{12, 0}, {13, 1}, {16, 2}, {17, 4}, {18, 6}, {19, 7}};
    for (const auto &[slot, subindex] : subindexKeys)
        if (isSlot(c, slot)) {
            m_doc.setCurrentSubindex(subindex);
            channelsChanged();
            return QString();
        }
    if (isSlot(c, 14))
        return start(kPatch, "patch:", false);
    if (isSlot(c, 15))
        return start(-1, "part:", true);
    if (isSlot(c, 20)) {
        m_handlers.editor().setMarkOfHighlightedChannels(false, false);
        return QString();
    }
    if (isSlot(c, 21)) {
        if (const auto cue = m_doc.currentCueForMode(m_doc.displayMode())) {
            std::lock_guard<std::recursive_mutex> live(m_doc.liveStateLock());
            cue->dimUnselectedChannels();
        }
        return QString();
    }
    // In live mode the unmark key comes before a repeat key it shares (the
    // standard "u" is also up): on an empty line it releases captured levels.
    if (isSlot(c, 46) && m_doc.liveMode())
        return QStringLiteral("unmark");
    const bool last = !m_state.lastCommand().isEmpty();
    // A repeat key with no channels typed yet does nothing, and says so.
    const bool repeatKey = c == u'@' || isSlot(c, {22, 24, 26, 28, 29, 30, 31, 32, 33, 34});
    if (repeatKey && !last) {
        m_state.reportRefusedCommand(QStringLiteral("\"%1\" sets the last channels typed, and none were typed yet.").arg(c));
        return QString();
    }
    if (c == u'@' || isSlot(c, 22))
        return repeatWith(QStringLiteral("@"), false);
    if (isSlot(c, 24))
        return repeatWith(QStringLiteral("@100"), true);
    if (isSlot(c, 26)) {
        m_state.commandState = kLevel;
        setClickClearsCommand(false);
        return m_state.lastCommand() + QStringLiteral("@home");
    }
    if (isSlot(c, {28, 29}))
        return repeatWith(QStringLiteral("@00"), true);
    if (isSlot(c, {30, 31, 32, 33})) {
        const bool up = isSlot(c, {32, 33});
        if (m_state.lastCommand().startsWith(QLatin1String("group")) && pref(kGroupCheckModeKey)) {
            m_state.commandState = kGroupSub;
            setClickClearsCommand(false);
            return m_handlers.switchGroupCommandString(up);
        }
        return repeatWith(up ? QStringLiteral("@++") : QStringLiteral("@--"), true);
    }
    if (isSlot(c, 34))
        return repeatWith(QStringLiteral("@Frame"), true);
    if (isSlot(c, 39)) {
        if (m_doc.liveMode())
            setNextCueCommandMode(true);
        return QString();
    }
    if (isSlot(c, 47))
        return start(kGroupSub, "Update group: ", false);
    if (m_doc.displayMode() == 0) {
        if (isSlot(c, 43))
            return QStringLiteral("block tracking: ");
        if (isSlot(c, 42))
            return QStringLiteral("don't block tracking: ");
        if (isSlot(c, 40))
            return QStringLiteral("don't track: ");
        if (isSlot(c, 41))
            return QStringLiteral("do track: ");
    }
    if (isSlot(c, 48))
        return start(kFind, "find:", false);
    if (isSlot(c, 49))
        return start(kOtherCommand, "Display:", false);
    m_state.reportRefusedCommand(QStringLiteral("\"%1\" begins no command.").arg(c));
    return QString();
}

// ---- per-state editors ----

QString QZCommandLineController::cleanChannelCollectCommandStringPrevious(QChar c, const QString &text,
                                                                         const QString &previous)
{
    if (previous.endsWith(u'.')) {
        const QString name = stringForSubindexAbbreviation(c);
        if (!name.isNull())
            return previous + name;
    }
    if (c == u'.' || c == u'-' || c == u'@')
        return text;
    if (isSlot(c, {22, 23}))
        return previous + u'@';
    if (isSlot(c, 24)) {
        m_state.commandState = kLevel;
        return previous + QStringLiteral("@100");
    }
    if (c == u'&' || c == u'>')
        return text;
    if (isSlot(c, {37, 38}))
        return previous + u'&';
    if (isSlot(c, {35, 36}))
        return previous + u'>';
    static constexpr std::pair<int, const char *> levels[] = {
        {34, "@Frame"}, {26, "@home"}, {29, "@00"}, {28, "@00"}, {32, "@++"}, {30, "@--"}};
    for (const auto &[slot, level] : levels)
        if (isSlot(c, slot)) {
            m_state.commandState = kLevel;
            return previous + QLatin1String(level);
        }
    if (isSlot(c, 11)) {
        m_state.commandState = kDimmerCheck;
        return previous + QStringLiteral("dimmer:");
    }
    auto restart = [this](const char *keyword) {
        setNextCueCommandMode(false);
        m_state.commandState = kCue;
        return QString::fromLatin1(keyword);
    };
    if (isSlot(c, 0))
        return restart("record: ");
    if (isSlot(c, {6, 7}))
        return restart("cue: ");
    if (isSlot(c, {4, 5}))
        return restart("time: ");
    if (isSlot(c, 2)) {
        m_state.commandState = kRecordChannels;
        return previous + QStringLiteral("copyTo:");
    }
    return previous;
}

QString QZCommandLineController::cleanLevelCollectCommandStringPrevious(QChar c, const QString &text,
                                                                       const QString &previous)
{
    const bool afterAt = previous.endsWith(u'@');
    if (c == u'.')
        return previous.endsWith(QLatin1String("Park")) ? previous + QStringLiteral("-In-Place") : text;
    if (previous.contains(u'\''))
        return text;
    if (isSlot(c, {28, 29}))
        return afterAt ? previous + QStringLiteral("00") : previous;
    if ((c == u'D' || c == u'H') && afterAt)
        return text;
    if (c >= u'a' && c <= u'f' && text.contains(QLatin1String("@H")))
        return text;
    // A minus or plus sign right after "@" begins a relative level ("3@-20")
    // when digits follow; typed twice it is the step down or up ("3@--").
    if (afterAt && (c == u'-' || c == u'+') && (isSlot(c, 31) || isSlot(c, 33)))
        return text;
    if ((c == u'-' || c == u'+') && (previous.endsWith(QLatin1String("@-")) || previous.endsWith(QLatin1String("@+"))))
        return previous.back() == c ? text : previous;
    if (afterAt) {
        static constexpr std::pair<int, const char *> levels[] = {
            {24, "100"}, {25, "100"}, {26, "home"}, {34, "Frame"}, {44, "Color"},
            {45, "Park"}, {32, "++"}, {33, "++"}, {30, "--"}, {31, "--"}};
        for (const auto &[slot, level] : levels)
            if (isSlot(c, slot))
                return previous + QLatin1String(level);
        if (c == u'\'')
            return text;
        static constexpr std::pair<int, const char *> records[] = {
            {0, "record:"}, {6, "record cue:"}, {8, "record group:"}, {10, "record sub:"}};
        for (const auto &[slot, keyword] : records)
            if (isSlot(c, slot)) {
                m_state.commandState = kRecordChannels;
                return previous + QLatin1String(keyword);
            }
    }
    if (c == u',' && text.contains(QLatin1String("Color")))
        return text;
    if (isSlot(c, 2) && afterAt) {
        m_state.commandState = kRecordChannels;
        return previous.left(previous.size() - 1) + QStringLiteral("copyTo:");
    }
    return previous;
}

QString QZCommandLineController::cleanCueNumberCollectCommandStringPrevious(QChar c, const QString &text,
                                                                           const QString &previous)
{
    // A deleted colon removes its whole time keyword.
    if (previous.endsWith(QLatin1String("tim")))
        return text.left(text.size() - (previous.endsWith(QLatin1String("downtim")) ? 8 : 4));
    if (previous.endsWith(QLatin1String("follo")))
        return text.left(text.size() - 6);
    if (c == u'.')
        return text;
    if (c == u':') {
        static const char *const keywords[] = {"record:", "record cue:", "record group:", "record sub:",
                                               "Record:", "cue:"};
        if (text.endsWith(QLatin1String("time:")) || text.endsWith(QLatin1String("follow:")))
            return text;
        for (const char *k : keywords)
            if (text == QLatin1String(k))
                return text;
    }
    if (isSlot(c, 50)) {
        if (text.size() < 7) {
            if (m_playback)
                m_playback->liveController().go(QZLiveController::Source::CommandLine);
        } else {
            // "cue: 5" or "GoToCue: 5", and the key just typed: the number
            // is what lies between the word's colon and the key.
            QString t = text;
            t.remove(u' ');
            t.chop(1);
            m_handlers.handleGoToCueCommand(t.mid(t.indexOf(u':') + 1));
        }
        m_state.commandState = kEmpty;
        return QString();
    }
    if (isSlot(c, 21) && !previous.isEmpty() && isSlot(previous[0], 0) && previous.contains(u':')) {
        QString t = previous;
        t.insert(t.indexOf(u':'), u'!');
        return t;
    }
    if (c == u':' && text.contains(QLatin1String("time")))
        return text;
    if (previous != QLatin1String("record: ") && previous != QLatin1String("record:") && isSlot(c, {4, 5})) {
        for (const char *k : {"record:", "Record:", "record cue:", "cue:", "GoToCue:"})
            if (previous.startsWith(QLatin1String(k))) {
                if (m_state.text.contains(QLatin1String("downtime:")))
                    return previous + QStringLiteral(" follow:");
                if (m_state.text.contains(QLatin1String("time:")))
                    return previous + QStringLiteral(" downtime:");
                return previous + QStringLiteral(" time:");
            }
    }
    if (previous == QLatin1String("record: ") || previous == QLatin1String("record:")) {
        if (isSlot(c, 6))
            return QStringLiteral("record cue: ");
        if (isSlot(c, 8))
            return QStringLiteral("record group: ");
        if (isSlot(c, 10))
            return QStringLiteral("record sub: ");
    }
    if (text == QLatin1String("record") || text == QLatin1String("Record") || text == QLatin1String("cue")) {
        m_state.commandState = kEmpty;
        return QString();
    }
    if (text == QLatin1String("record cue") || text == QLatin1String("record group")
        || text == QLatin1String("record sub"))
        return QStringLiteral("record:");
    if (isSlot(c, 2))
        return previous + QStringLiteral(" copyTo:");
    if (isSlot(c, 3))
        return previous + QStringLiteral(" moveTo:");
    if (c == u'>' || isSlot(c, 36))
        return previous + u'>';
    if (c == u'&' || isSlot(c, {37, 38}))
        return previous + u'&';
    return previous;
}

QString QZCommandLineController::cleanGroupSubNumberCollectCommandStringPrevious(QChar c, const QString &text,
                                                                                const QString &previous)
{
    if (previous.contains(u'\''))
        return text;
    const bool afterAt = previous.endsWith(u'@');
    auto level = [&](const char *value) {
        return previous + (afterAt ? QString() : QStringLiteral("@")) + QLatin1String(value);
    };
    if (isSlot(c, {22, 23}))
        return previous + u'@';
    if (isSlot(c, {24, 25}))
        return level("100");
    if (isSlot(c, {28, 29}))
        return level("00");
    if (isSlot(c, 26) && afterAt)
        return previous + QStringLiteral("home");
    if (isSlot(c, 34))
        return level("Frame");
    if (isSlot(c, 27))
        return level("select");
    if (isSlot(c, {32, 33}))
        return level("++");
    if (isSlot(c, {30, 31}))
        return level("--");
    if (c == u'!' && previous == QLatin1String("Group: "))
        return QStringLiteral("Group!: ");
    if (c == u'$' && previous.startsWith(QLatin1String("sub:")))
        return previous + QStringLiteral("set");
    return text;
}

QString QZCommandLineController::cleanCommandCollectCommandStringPrevious(QChar c, const QString &text,
                                                                         const QString &previous)
{
    if (text.startsWith(QLatin1String("time"))) {
        if (isSlot(c, {4, 5}))
            return previous + (m_state.text.contains(QLatin1String("downtime:")) ? QStringLiteral(" follow:")
                                                                           : QStringLiteral(" downtime:"));
        if (c == u'f' && text == QLatin1String("time: f")) {
            if (m_playback)
                m_playback->liveController().setQuickmode(false);
            m_state.commandState = kEmpty;
            return QString();
        }
        if (c == u'!' && text == QLatin1String("time: !")) {
            if (m_playback)
                m_playback->liveController().setQuickmode(true);
            m_state.commandState = kEmpty;
            return QString();
        }
        if (text == QLatin1String("time")) {
            m_state.commandState = kEmpty;
            return QString();
        }
        if (text.endsWith(QLatin1String("downtime")))
            return text.left(text.size() - 8);
        if (text.endsWith(QLatin1String("follow")))
            return text.left(text.size() - 6);
    }
    if (previous == QLatin1String("Display:")) {
        const QString name = stringForSubindexAbbreviation(c);
        if (!name.isNull())
            return previous + name;
    }
    return text;
}

QString QZCommandLineController::cleanDimmerCheckCollectCommandStringPrevious(QChar c, const QString &text,
                                                                             const QString &previous)
{
    const bool afterAt = previous.endsWith(u'@');
    auto level = [&](const char *value) {
        return previous + (afterAt ? QString() : QStringLiteral("@")) + QLatin1String(value);
    };
    if (c == u'.')
        return text;
    if (c == u'@' || isSlot(c, {22, 23}))
        return previous + u'@';
    if (isSlot(c, {24, 25}))
        return level("100");
    if (isSlot(c, {28, 29}))
        return level("00");
    if (isSlot(c, {32, 33}))
        return level("++");
    if (isSlot(c, {30, 31}))
        return level("--");
    if (text.contains(QLatin1String("profile")))
        return previous;
    if (c == u'p')
        return previous + QStringLiteral("profile");
    if (text.contains(QLatin1String("-hotpatch")))
        return previous;
    if (c == u'h')
        return previous + QStringLiteral("-hotpatch");
    if (c == u'k' && !text.contains(QLatin1String("-park")))
        return previous + QStringLiteral("-park");
    return previous;
}

QString QZCommandLineController::cleanPatchCollectCommandStringPrevious(QChar c, const QString &text,
                                                                       const QString &previous)
{
    if (c == u'&')
        return text;
    if (c == u'.' || c == u'@' || c == u'p')
        return text;
    if (isSlot(c, {37, 38}))
        return previous + u'&';
    if (c == u'>' || isSlot(c, {35, 36}))
        return previous + u'>';
    if (isSlot(c, {22, 23}))
        return previous + u'@';
    return previous == QLatin1String("patch") ? QStringLiteral("patch:") : previous;
}

QString QZCommandLineController::cleanRecordNumberCollectCommandStringPrevious(QChar c, const QString &text,
                                                                              const QString &previous)
{
    if (c == u'-' || c == u'.')
        return text;
    // ">" is structural (never a shortcut), so it is kept as typed.
    if (c == u'>' || isSlot(c, 36))
        return previous + u'>';
    if (c == u'&' || isSlot(c, {37, 38}))
        return previous + u'&';
    static constexpr std::pair<char16_t, const char *> modes[] = {
        {u'a', "all"}, {u'b', "beam"}, {u'c', "color"}, {u'p', "position"}};
    for (const auto &[letter, mode] : modes)
        if (c == letter)
            return previous.endsWith(u'-') ? previous + QLatin1String(mode) : previous;
    if (text.contains(u'-')) {
        if (isSlot(c, 13))
            return previous + QStringLiteral("color");
        if (c == u'P')
            return previous + QStringLiteral("position");
        if (isSlot(c, 12))
            return previous + QStringLiteral("intensity");
        if (isSlot(c, 19))
            return previous + QStringLiteral("beam");
    }
    return previous;
}

} // namespace tessaline
