// The key path: the shortcut table, the command states and their editors.
#include "commandline/QZCommandLineKeys.h"

#include "commandline/CommandLineKeyTable.h"
#include "commandline/QZCommandLineState.h"
#include "commandline/QZCommandParser.h"
#include "document/QZCueDocument.h"
#include "patch/QZSubindexList.h"
#include "patch/QZSubindexRef.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"

#include <utility>

namespace tessaline {

// One character per slot, where the slot number is the command's fixed place in the table. The
// table is static, so a changed key holds for every command line at once. The extra last byte
// stays 0 as a terminator, and a slot holding 0 matches no key.
std::array<char, QZCommandLineKeys::kShortcutCount + 1> QZCommandLineKeys::s_shortcuts{};
// Once true, setupDefaultShortcuts leaves the table alone, so keys already loaded or edited
// survive the creation of another command line.
bool QZCommandLineKeys::s_shortcutsSetup = false;

namespace {

constexpr char kShortcutsKey[] = "cmd_line_shortcuts";
constexpr char kEqualsAlwaysAtKey[] = "equals_key_always_at";
constexpr char kStarAlwaysAtKey[] = "star_key_always_at";
constexpr char kGroupCheckModeKey[] = "enable_group_check_mode";

bool pref(const char *key)
{
    return CTUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(key));
}

// Accepts ASCII digits only. QChar::isDigit would also accept the decimal digits of other scripts.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QZCommandLineKeys::QZCommandLineKeys(const QZCueDocument &document, QZCommandLineState &state, Actions &actions)
    : m_doc(document), m_state(state), m_actions(actions)
{
}

// ---- the shortcut table ----

void QZCommandLineKeys::setupDefaultShortcuts()
{
    if (s_shortcutsSetup)
        return;
    setupShortcutsWithString(QString::fromLatin1(kDefaultShortcuts));
    s_shortcutsSetup = true;
}

// Saves at once, unlike setShortcutAtIndex. The saved string is a full table, so on the next load
// it also replaces whatever the at-key preferences put in their slots.
void QZCommandLineKeys::resetDefaultShortcuts()
{
    setupShortcutsWithString(QString::fromLatin1(kDefaultShortcuts));
    writeShortcutsToDefaults();
}

// Overlays the table from slot 0. A shorter text leaves the remaining slots as they were, and a
// longer one is cut at kShortcutCount. A character outside Latin-1 becomes 0, which turns its slot
// off.
void QZCommandLineKeys::setupShortcutsWithString(const QString &text)
{
    const qsizetype n = std::min<qsizetype>(text.size(), kShortcutCount);
    for (qsizetype i = 0; i < n; ++i)
        s_shortcuts[size_t(i)] = char(text[i].toLatin1());
    s_shortcuts[kShortcutCount] = 0;
}

// Builds the table in layers, each over the one before: the built-in keys, the two at-key
// preferences, then the saved table. Changing the order changes which layer wins.
void QZCommandLineKeys::setupShortcutsFromDefaults()
{
    setupShortcutsWithString(QString::fromLatin1(kDefaultShortcuts));
    // With this preference off, "=" goes into both slot 33 (up) and slot 38 (and). The editors
    // tell them apart by context: a channel list reads slot 38 and writes "&", while right after
    // "@" slot 33 writes "++".
    if (!pref(kEqualsAlwaysAtKey)) {
        s_shortcuts[23] = 'a';
        s_shortcuts[33] = '=';
        s_shortcuts[38] = '=';
    }
    // Comes after the equals preference because both write slot 23, so "*" wins over the "a" set
    // above. Slot 7, the second cue key, becomes "q".
    if (pref(kStarAlwaysAtKey)) {
        s_shortcuts[23] = '*';
        s_shortcuts[7] = 'q';
    }
    const QString saved = CTUserDefaults::standardUserDefaults().stringForKey(QString::fromLatin1(kShortcutsKey));
    // Only a string that fills every slot is taken, and it then replaces the preference changes
    // too. A missing or wrong-length string leaves the table built so far.
    if (saved.size() == kShortcutCount)
        setupShortcutsWithString(saved);
    // The table is set up either way: a command line made later must not put
    // the plain defaults back over the at-key preferences applied here.
    s_shortcutsSetup = true;
}

void QZCommandLineKeys::writeShortcutsToDefaults()
{
    // The explicit length leaves out the terminator and keeps the string at exactly kShortcutCount
    // characters, the length setupShortcutsFromDefaults insists on.
    CTUserDefaults::standardUserDefaults().setObjectForKey(
        QString::fromLatin1(s_shortcuts.data(), kShortcutCount), QString::fromLatin1(kShortcutsKey));
}

// An empty result means the index is out of range. A slot that holds 0 still gives a string of one
// character.
QString QZCommandLineKeys::shortcutStringAtindex(int index)
{
    if (index < 0 || index >= kShortcutCount)
        return QString();
    return QString(QLatin1Char(s_shortcuts[size_t(index)]));
}

// Uses the first character of the text and ignores a key it can't accept, without a message. The
// change lives in memory until writeShortcutsToDefaults is called. Two slots may hold the same
// key; the order in which the editors test their slots then decides.
void QZCommandLineKeys::setShortcutAtIndex(const QString &text, int index)
{
    if (index < 0 || index >= kShortcutCount || text.isEmpty())
        return;
    const QChar c = text[0];
    // A digit could never work as a shortcut, since cleanCommandString accepts text ending in a
    // digit before it looks at any slot. Characters above 0x7f are refused because isSlot never
    // matches them.
    if (isDigit(c) || c.unicode() > 0x7f || QLatin1String(kCommandLineSyntaxCharacters).contains(c))
        return;
    s_shortcuts[size_t(index)] = char(c.toLatin1());
    CTNotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kShortcutsChangedNotification));
}

// Case matters here: "B" is Beam and "b" is Blue. Any other letter gives a null string, which
// callers test with isNull.
QString QZCommandLineKeys::stringForSubindexAbbreviation(QChar c)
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

QMap<QString, QString> QZCommandLineKeys::commandButtonTitles()
{
    // Each entry holds the button's name, its title pattern and the slot whose current key
    // replaces %1. With "g" in slot 8 the group button reads "Group-g".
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

// The range test comes before the narrowing to char. Without it U+0161 would be cut to 0x61 and
// match a slot holding "a". The last test keeps a null character from matching a slot that is
// turned off. The slot number itself isn't checked, so callers must pass one below kShortcutCount.
bool QZCommandLineKeys::isSlot(QChar c, int slot)
{
    return c.unicode() < 0x80 && s_shortcuts[size_t(slot)] == char(c.unicode()) && c.unicode() != 0;
}

// Lets the name-spelling rules give way to a letter that is bound to some command, whatever that
// command is.
bool QZCommandLineKeys::isAnySlot(QChar c)
{
    for (int slot = 0; slot < kShortcutCount; ++slot)
        if (isSlot(c, slot))
            return true;
    return false;
}

bool QZCommandLineKeys::isSlot(QChar c, std::initializer_list<int> slots)
{
    for (int slot : slots)
        if (isSlot(c, slot))
            return true;
    return false;
}

// ---- states ----

bool QZCommandLineKeys::runsNow(const QString &text) const
{
    // Decides whether a line is finished without Return. Lines that record channels or patch never
    // run by themselves, and a dimmer line needs a level first.
    if (m_state.commandState == QZCommandParser::kRecordChannels || m_state.commandState == QZCommandParser::kPatch
        || (m_state.commandState == QZCommandParser::kDimmerCheck && !text.contains(u'@')))
        return false;
    const qsizetype at = text.indexOf(u'@');
    if (at < 0)
        return false;
    // The level is everything after the first "@". One starting with "H" never completes by length
    // here, however many digits follow.
    const QString level = text.mid(at + 1);
    if (level.size() < kLevelCharactersThatComplete || level.startsWith(u'H'))
        return false;
    // A relative level waits for two digits after its sign, as a level does.
    if ((level.startsWith(u'-') || level.startsWith(u'+')) && level != QLatin1String("--")
        && level != QLatin1String("++") && level.size() < 3)
        return false;
    // A DMX level waits for three digits; "D25" is not yet "D255".
    if (level.startsWith(u'D') && level.size() < kDMXLevelCharactersThatComplete)
        return false;
    // A quoted level is finished only by its closing quote. The size test keeps a single quote
    // from counting as both the opening and the closing one.
    if (level.startsWith(u'\'')) {
        if (level.size() < 2 || !level.endsWith(u'\''))
            return false;
    } else if (level.contains(QLatin1String("Frame")) || level.contains(QLatin1String("Color"))
               || level.contains(QLatin1String("Park"))) {
        // These words are written whole by one key press, so their length is no sign that the
        // entry is finished.
        return false;
    }
    return true;
}


// Reads the state afresh from the whole line and reports whether a channel list ends in "!". The
// dimming itself happens only when dimNow is set, so a caller can ask without causing it.
bool QZCommandLineKeys::setCommandStateWithString(const QString &text, bool dimNow)
{
    m_state.commandState = QZCommandParser::commandStateForString(text);
    // A line that records channels counts as a plain channel list only while it has no "@".
    const bool channelList = m_state.commandState == QZCommandParser::kChannels || (m_state.commandState == QZCommandParser::kRecordChannels && !text.contains(u'@'));
    const bool dim = channelList && text.endsWith(u'!');
    if (dim && dimNow)
        m_actions.dimUnselectedChannels();
    return dim;
}

// Takes the whole line with the newest key at its end and returns the line that should replace it.
// The result may be the same text (key accepted), the text without the key (refused), a longer
// text (key expanded into a word) or empty (the key acted at once or the line was cleared).
QString QZCommandLineKeys::cleanCommandString(const QString &text, bool typed)
{
    // "unmark" is a whole command: a key typed after it is refused, not added.
    static const QString unmark = QStringLiteral("unmark");
    // The length test limits this to exactly one character after the word.
    if (text.size() == unmark.size() + 1 && text.startsWith(unmark)) {
        m_state.reportRefusedCommand(
            QStringLiteral("\"unmark\" takes nothing after it: Return releases the captured levels, Delete clears it."));
        // Sets the state from the word alone, since the line goes back to that.
        setCommandStateWithString(unmark);
        return unmark;
    }
    // Must run before the spelling rule and the editors: the switch below reads this state, and
    // the code it calls may then replace it to suit the text it writes.
    setCommandStateWithString(text);
    // Spelling applies to typed keys only. It goes first so that a letter continuing a word isn't
    // taken as a command key by an editor.
    if (typed)
        if (const std::optional<QString> word = spellCommandWord(text))
            return *word;
    // Digits are accepted in every state, so no editor below ever receives one as its key.
    if (text.isEmpty() || isDigit(text.back()))
        return text;
    if (text.size() == 1)
        return cleanCommandOneChar(text[0]);
    // Each editor gets the key, the line with it and the line without it. Returning text accepts
    // the key as typed and returning previous refuses it.
    const QChar c = text.back();
    const QString previous = text.left(text.size() - 1);
    switch (m_state.commandState) {
    case QZCommandParser::kChannels: return cleanChannelCollectCommandStringPrevious(c, text, previous);
    case QZCommandParser::kLevel: return cleanLevelCollectCommandStringPrevious(c, text, previous);
    case QZCommandParser::kCue: return cleanCueNumberCollectCommandStringPrevious(c, text, previous);
    case QZCommandParser::kGroupSub: return cleanGroupSubNumberCollectCommandStringPrevious(c, text, previous);
    case QZCommandParser::kOtherCommand: return cleanCommandCollectCommandStringPrevious(c, text, previous);
    case QZCommandParser::kDimmerCheck: return cleanDimmerCheckCollectCommandStringPrevious(c, text, previous);
    case QZCommandParser::kPatch: return cleanPatchCollectCommandStringPrevious(c, text, previous);
    case QZCommandParser::kRecordChannels: return cleanRecordNumberCollectCommandStringPrevious(c, text, previous);
    // A search takes any character, so no key is treated as a shortcut.
    case QZCommandParser::kFind: return text;
    // A state with no editor refuses the key.
    default: return previous;
    }
}

// Builds a new line from the last command and a level. With stateFromWhole false, the old level is
// cut off first: after "3>7@50" the at key gives "3>7@". With it true, the last command is used as
// it stands.
QString QZCommandLineKeys::repeatWith(const QString &level, bool stateFromWhole)
{
    const QString base = stateFromWhole || !m_state.lastCommand().contains(u'@')
                             ? m_state.lastCommand()
                             : m_state.lastCommand().left(m_state.lastCommand().indexOf(u'@'));
    // The state must be set by hand, because cleanCommandString derived it from the single key and
    // not from the line that key expands to.
    if (base.startsWith(QLatin1String("group")))
        m_state.commandState = QZCommandParser::kGroupSub;
    else if (base.startsWith(QLatin1String("dimmer")))
        m_state.commandState = QZCommandParser::kDimmerCheck;
    else
        m_state.commandState = QZCommandParser::kLevel;
    m_state.setClickClearsCommand(false);
    return base + level;
}

// Handles the first key on an empty line. The tests run in a fixed order and the first match wins,
// so moving one changes what a key shared by two slots does. An empty result means the key did its
// work at once, or was refused.
QString QZCommandLineKeys::cleanCommandOneChar(QChar c)
{
    // A state of -1 leaves the one parsed from the single key. The next key parses the line again,
    // so it then follows the keyword written here.
    auto start = [this](int state, const char *text, bool leaveNext) {
        if (leaveNext)
            m_state.setNextCueCommandMode(false);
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
    // The texts must match those in kCommandWords character for character, including the space
    // after the colon. spellCommandWord compares the whole line with them to see which key wrote
    // it.
    static constexpr CommandKey commandKeys[] = {
        {0, QZCommandParser::kCue, "record: ", true},      {1, QZCommandParser::kCue, "Record: ", true},          {2, QZCommandParser::kCue, "copyTo: ", true},
        {3, QZCommandParser::kCue, "moveTo: ", true},      {4, -1, "time: ", false},             {5, -1, "time: ", false},
        {6, -1, "cue: ", true},           {7, -1, "cue: ", true},               {8, QZCommandParser::kGroupSub, "group: ", false},
        {9, QZCommandParser::kGroupSub, "Group: ", false}, {50, -1, "GoToCue: ", true},          {10, QZCommandParser::kGroupSub, "sub: ", true},
        {11, QZCommandParser::kDimmerCheck, "dimmer: ", false},
    };
    for (const auto &key : commandKeys) {
        // With a parameter chosen, a key that is also the intensity key selects intensity instead.
        if (key.slot == 5 && m_doc.currentSubindex() != 0 && isSlot(c, 12))
            continue;
        if (isSlot(c, key.slot))
            return start(key.state, key.text, key.leaveNext);
    }
    // Pairs of slot and subindex. These keys change the current parameter and leave the line
    // empty, so the next key starts a command again.
    static constexpr std::pair<int, qint64> subindexKeys[] = {{12, 0}, {13, 1}, {16, 2}, {17, 4}, {18, 6}, {19, 7}};
    for (const auto &[slot, subindex] : subindexKeys)
        if (isSlot(c, slot)) {
            m_actions.selectSubindex(subindex);
            m_state.channelsChanged();
            return QString();
        }
    if (isSlot(c, 14))
        return start(QZCommandParser::kPatch, "patch:", false);
    if (isSlot(c, 15))
        return start(-1, "part:", true);
    // Acts at once and leaves nothing on the line to run or delete.
    if (isSlot(c, 20)) {
        m_actions.unmarkHighlighted();
        return QString();
    }
    if (isSlot(c, 21)) {
        m_actions.dimUnselectedChannels();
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
    // Passes false so that the old level is dropped and a new one can be typed after "@".
    if (c == u'@' || isSlot(c, 22))
        return repeatWith(QStringLiteral("@"), false);
    if (isSlot(c, 24))
        return repeatWith(QStringLiteral("@100"), true);
    if (isSlot(c, 26)) {
        m_state.commandState = QZCommandParser::kLevel;
        m_state.setClickClearsCommand(false);
        return m_state.lastCommand() + QStringLiteral("@home");
    }
    if (isSlot(c, {28, 29}))
        return repeatWith(QStringLiteral("@00"), true);
    if (isSlot(c, {30, 31, 32, 33})) {
        const bool up = isSlot(c, {32, 33});
        // In group check mode, up and down step to another group instead of changing the level.
        // switchGroup supplies the new line, so the state is set to match a group command.
        if (m_state.lastCommand().startsWith(QLatin1String("group")) && pref(kGroupCheckModeKey)) {
            m_state.commandState = QZCommandParser::kGroupSub;
            m_state.setClickClearsCommand(false);
            return m_actions.switchGroup(up);
        }
        return repeatWith(up ? QStringLiteral("@++") : QStringLiteral("@--"), true);
    }
    if (isSlot(c, 34))
        return repeatWith(QStringLiteral("@Frame"), true);
    // The mode starts only in live mode, but the key is consumed either way and never reaches the
    // refusal at the end.
    if (isSlot(c, 39)) {
        if (m_doc.liveMode())
            m_state.setNextCueCommandMode(true);
        return QString();
    }
    if (isSlot(c, 47))
        return start(QZCommandParser::kGroupSub, "Update group: ", false);
    // The tracking keys work only in display mode 0. Elsewhere they fall through to the tests
    // below, and are refused unless another slot shares the key.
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
        return start(QZCommandParser::kFind, "find:", false);
    // Written without a space after the colon, because cleanCommandCollectCommandStringPrevious
    // compares the line with exactly "Display:" before it expands a letter.
    if (isSlot(c, 49))
        return start(QZCommandParser::kOtherCommand, "Display:", false);
    m_state.reportRefusedCommand(QStringLiteral("\"%1\" begins no command.").arg(c));
    return QString();
}

// ---- command words ----

namespace {

// The words that begin a command, as the one-key rule writes them, with the
// key's slot.
struct CommandWord
{
    // The full text on the line, with its colon and any space, not just the letters of the word.
    const char *text;
    // The slot whose key is taken as the word's first letter when the word gives way to another.
    int slot;
};
constexpr CommandWord kCommandWords[] = {
    {"record: ", 0}, {"Record: ", 1}, {"copyTo: ", 2},  {"moveTo: ", 3}, {"time: ", 4},   {"cue: ", 6},
    {"group: ", 8},  {"Group: ", 9},  {"GoToCue: ", 50}, {"sub: ", 10},  {"dimmer: ", 11}, {"patch:", 14},
    {"part:", 15},   {"find:", 48},   {"Display:", 49},
};

// The letters of a word ("GoToCue" of "GoToCue: ").
QString wordLetters(const CommandWord &word)
{
    // Trimming comes first: in "cue: " the colon is the last character only once the space is
    // gone.
    QString letters = QString::fromLatin1(word.text).trimmed();
    if (letters.endsWith(u':'))
        letters.chop(1);
    return letters;
}

// Empty text is not letters. Without the final test the loop would accept it for having nothing to
// reject.
bool isLetters(const QString &text)
{
    for (const QChar c : text)
        if (!c.isLetter())
            return false;
    return !text.isEmpty();
}

} // namespace

// Returns nothing when the key isn't part of a word, which sends it on to the editor for the
// current state. Any string returned is the new line.
std::optional<QString> QZCommandLineKeys::spellCommandWord(const QString &text)
{
    // A command word typed letter by letter arrives as that word: its first
    // letter's keyword ("G" is "Group: ") gives way when the next letter
    // spells another word ("G", "o" begin "GoToCue"), and the letters then
    // spell on until the word is whole.
    if (text.size() < 2 || !text.back().isLetter())
        return std::nullopt;
    const QChar c = text.back();
    const QString previous = text.left(text.size() - 1);
    QString letters;
    // A line of letters alone is a word still being spelled, such as "Go".
    if (isLetters(previous)) {
        letters = previous;
    } else {
        // Otherwise the line must be exactly one keyword. It gives way only if its key plus the
        // new letter begins a different word. With "G" in slot 9, "Group: " and "o" go back to
        // "G", while "Group: " and "r" don't, since the word itself is left out of the comparison.
        for (const CommandWord &word : kCommandWords) {
            if (previous != QLatin1String(word.text) || shortcutStringAtindex(word.slot).isEmpty())
                continue;
            const QString restart = shortcutStringAtindex(word.slot) + c;
            for (const CommandWord &other : kCommandWords)
                if (&other != &word && wordLetters(other).startsWith(restart))
                    letters = shortcutStringAtindex(word.slot);
        }
        if (letters.isEmpty())
            return std::nullopt;
    }
    const QString spelled = letters + c;
    bool begun = false;
    for (const CommandWord &word : kCommandWords) {
        const QString whole = wordLetters(word);
        // The comparison is case sensitive, which keeps "record" and "Record" apart. Completing
        // the word brings back its colon: "GoToCu" and "e" become "GoToCue: ".
        if (whole == spelled) {
            setCommandStateWithString(QLatin1String(word.text));
            return QString::fromLatin1(word.text);
        }
        begun = begun || whole.startsWith(spelled);
    }
    // The word is still incomplete, so the line stays as bare letters and waits for the next one.
    if (begun) {
        m_state.commandState = QZCommandParser::kOtherCommand;
        return spelled;
    }
    if (!isLetters(previous))
        return std::nullopt;
    // The wrong letter is dropped and the earlier ones stay, so "Go" and "x" leave "Go" to be
    // continued.
    m_state.reportRefusedCommand(QStringLiteral("\"%1\" begins no command word.").arg(spelled));
    m_state.commandState = QZCommandParser::kOtherCommand;
    return previous;
}

// ---- parameter names ----

QString QZCommandLineKeys::parameterNameWithPrefix(const QString &prefix, bool whole) const
{
    // Returns the first name in list order that begins with the prefix or, with whole set, equals
    // it. Case is ignored, but the result has the list's own spelling. An empty prefix is refused
    // because every name would begin with it.
    const auto list = m_doc.subindexList();
    if (!list || prefix.isEmpty())
        return QString();
    for (const auto &ref : list->references()) {
        const QString key = ref->key();
        if (key.isEmpty())
            continue;
        if (whole ? key.compare(prefix, Qt::CaseInsensitive) == 0 : key.startsWith(prefix, Qt::CaseInsensitive))
            return key;
    }
    return QString();
}

// Three outcomes: a new line when the letter continues a name, the unchanged line when it is
// refused, and nothing when the key is to be read as a command key.
std::optional<QString> QZCommandLineKeys::spellParameterName(QChar c, const QString &previous)
{
    // Letters after a channel's "." spell the name of a parameter, as the
    // operator reads it ("P", "a", "n" give "Pan"). The letters typed so far
    // are those after the last "." of the element being typed.
    const qsizetype dot = previous.lastIndexOf(u'.');
    if (dot < 0 || !c.isLetter())
        return std::nullopt;
    const QString typed = previous.mid(dot + 1);
    // Digits after the dot mean it is not a name being spelled. Right after the dot there is
    // nothing to check, and the key may be the first letter.
    for (const QChar t : typed)
        if (!t.isLetter())
            return std::nullopt;
    const QString head = previous.left(dot + 1);
    // Gives no value when no parameter begins with the letters. With "Pan" in the list, "3.pa" and
    // "n" give "3.Pan", while "3.p" and "a" keep the letters as typed.
    const auto spelled = [&](const QString &letters) -> std::optional<QString> {
        if (parameterNameWithPrefix(letters, false).isNull())
            return std::nullopt;
        // A whole name is written as the parameter list writes it.
        const QString whole = parameterNameWithPrefix(letters, true);
        return head + (whole.isNull() ? letters : whole);
    };
    // The longer name is tried first, so a name that is also the start of another can still be
    // extended.
    if (const auto longer = spelled(typed + c))
        return longer;
    // A name its one-letter abbreviation wrote ("B" is "Beam") gives way to
    // the name the next letter spells ("B", "l" begin "Blue"), unless that
    // letter is a key of the command line.
    if (typed.size() > 1 && !isAnySlot(c)) {
        // Both cases are tried because names start with a capital while their keys may be lower
        // case. For "Blue", "B" stands for Beam and doesn't match, but "b" does, which shows that
        // "b" is the letter to go back to.
        for (const QChar abbreviation : {typed.front(), typed.front().toLower()}) {
            if (stringForSubindexAbbreviation(abbreviation) == typed)
                if (const auto other = spelled(QString(abbreviation) + c))
                    return other;
        }
    }
    // Letters that are not yet a whole name: the key spells none, and is refused.
    if (!typed.isEmpty() && parameterNameWithPrefix(typed, true).isNull()) {
        m_state.reportRefusedCommand(QStringLiteral("\"%1\" begins no parameter's name.").arg(typed + c));
        return previous;
    }
    return std::nullopt;
}

// ---- per-state editors ----

QString QZCommandLineKeys::cleanChannelCollectCommandStringPrevious(QChar c, const QString &text,
                                                                         const QString &previous)
{
    // Right after a dot the abbreviations come before every shortcut, so "3." and "p" give "3.Pan"
    // even if "p" is also a command key.
    if (previous.endsWith(u'.')) {
        const QString name = stringForSubindexAbbreviation(c);
        if (!name.isNull())
            return previous + name;
    }
    if (const std::optional<QString> named = spellParameterName(c, previous))
        return *named;
    // Typed syntax characters are kept before any slot is consulted, so no shortcut can change
    // their meaning.
    if (c == u'.' || c == u'-' || c == u'@')
        return text;
    // Whatever key is bound, the line gets a plain "@". The parser and the other editors look for
    // that character, not for the shortcut. The "&" and ">" keys below work the same way.
    if (isSlot(c, {22, 23}))
        return previous + u'@';
    if (isSlot(c, 24)) {
        m_state.commandState = QZCommandParser::kLevel;
        return previous + QStringLiteral("@100");
    }
    if (c == u'&' || c == u'>')
        return text;
    if (isSlot(c, {37, 38}))
        return previous + u'&';
    if (isSlot(c, {35, 36}))
        return previous + u'>';
    // Keys that write a complete level straight after the channels: "3>7" and the key in slot 28
    // give "3>7@00". The state moves on to the level along with the text.
    static constexpr std::pair<int, const char *> levels[] = {
        {34, "@Frame"}, {26, "@home"}, {29, "@00"}, {28, "@00"}, {32, "@++"}, {30, "@--"}};
    for (const auto &[slot, level] : levels)
        if (isSlot(c, slot)) {
            m_state.commandState = QZCommandParser::kLevel;
            return previous + QLatin1String(level);
        }
    // The channels stay in front of the keyword, so "3>7" becomes "3>7dimmer:".
    if (isSlot(c, 11)) {
        m_state.commandState = QZCommandParser::kDimmerCheck;
        return previous + QStringLiteral("dimmer:");
    }
    // These keywords discard the channels typed so far and begin a fresh command. copyTo, below,
    // keeps them.
    auto restart = [this](const char *keyword) {
        m_state.setNextCueCommandMode(false);
        m_state.commandState = QZCommandParser::kCue;
        return QString::fromLatin1(keyword);
    };
    if (isSlot(c, 0))
        return restart("record: ");
    if (isSlot(c, {6, 7}))
        return restart("cue: ");
    if (isSlot(c, {4, 5}))
        return restart("time: ");
    if (isSlot(c, 2)) {
        m_state.commandState = QZCommandParser::kRecordChannels;
        return previous + QStringLiteral("copyTo:");
    }
    // A key that means nothing in a channel list is dropped without a message.
    return previous;
}

// Removing five characters takes off "Frame" and leaves the "@", so "3@Frame" and "L" become
// "3@FL". If "L" is bound to a slot, that command wins.
std::optional<QString> QZCommandLineKeys::fullAfterFrameKey(QChar c, const QString &previous)
{
    // "FL" is full, as the tables and cue text write it, for channels, groups
    // and subs alike: the Frame key's "F" followed by an "L" (no key of the
    // table) is read so.
    if ((c == u'L' || c == u'l') && previous.endsWith(QLatin1String("@Frame")) && !isAnySlot(c))
        return previous.left(previous.size() - 5) + QStringLiteral("FL");
    return std::nullopt;
}

QString QZCommandLineKeys::cleanLevelCollectCommandStringPrevious(QChar c, const QString &text,
                                                                       const QString &previous)
{
    // Many keys count only while the level is still empty. Once something follows the "@", they
    // are dropped by the final return.
    const bool afterAt = previous.endsWith(u'@');
    if (const auto full = fullAfterFrameKey(c, previous))
        return *full;
    if (c == u'.')
        return previous.endsWith(QLatin1String("Park")) ? previous + QStringLiteral("-In-Place") : text;
    // Once a quote is open, keys are kept as typed. This must come before the slot tests, or
    // letters inside the quotes would turn into commands.
    if (previous.contains(u'\''))
        return text;
    if (isSlot(c, {28, 29}))
        return afterAt ? previous + QStringLiteral("00") : previous;
    // Level prefixes, taken literally before the slot table below can claim them.
    if ((c == u'D' || c == u'H') && afterAt)
        return text;
    // After "@H" the small letters a to f are digits of the level, even when one of them is also a
    // shortcut.
    if (c >= u'a' && c <= u'f' && text.contains(QLatin1String("@H")))
        return text;
    // A minus or plus sign right after "@" begins a relative level ("3@-20")
    // when digits follow; typed twice it is the step down or up ("3@--").
    if (afterAt && (c == u'-' || c == u'+') && (isSlot(c, 31) || isSlot(c, 33)))
        return text;
    // A second sign must equal the first: "3@-" and "-" give "3@--", while "3@-" and "+" leave
    // "3@-".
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
        // The line turns from setting a level into recording the channels, for example "3>7@record
        // cue:". The state changes with it, so that recording rules apply.
        static constexpr std::pair<int, const char *> records[] = {
            {0, "record:"}, {6, "record cue:"}, {8, "record group:"}, {10, "record sub:"}};
        for (const auto &[slot, keyword] : records)
            if (isSlot(c, slot)) {
                m_state.commandState = QZCommandParser::kRecordChannels;
                return previous + QLatin1String(keyword);
            }
    }
    if (c == u',' && text.contains(QLatin1String("Color")))
        return text;
    // The "@" is taken off again, so the result is the same "3>7copyTo:" the channel editor
    // writes.
    if (isSlot(c, 2) && afterAt) {
        m_state.commandState = QZCommandParser::kRecordChannels;
        return previous.left(previous.size() - 1) + QStringLiteral("copyTo:");
    }
    return previous;
}

QString QZCommandLineKeys::cleanCueNumberCollectCommandStringPrevious(QChar c, const QString &text,
                                                                           const QString &previous)
{
    // A deleted colon removes its whole time keyword.
    if (previous.endsWith(QLatin1String("tim")))
        return text.left(text.size() - (previous.endsWith(QLatin1String("downtim")) ? 8 : 4));
    if (previous.endsWith(QLatin1String("follo")))
        return text.left(text.size() - 6);
    if (c == u'.')
        return text;
    // A colon is kept only where it completes a keyword. Others go on to the tests below, and are
    // refused unless the line contains "time".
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
        // The count includes the key itself: "cue: " plus the key is 6 characters and means go,
        // while "cue: 5" plus the key is 7 and names a cue.
        if (text.size() < 7) {
            m_actions.go();
        } else {
            // "cue: 5" or "GoToCue: 5", and the key just typed: the number
            // is what lies between the word's colon and the key.
            QString t = text;
            // For "cue: 5" this leaves "cue:5" once the space and the key are gone, and the part
            // after the colon is "5".
            t.remove(u' ');
            t.chop(1);
            m_actions.goToCue(t.mid(t.indexOf(u':') + 1));
        }
        m_state.commandState = QZCommandParser::kEmpty;
        return QString();
    }
    // Adds "!" to a record command already begun. With "r" in slot 0, "record: 5" becomes
    // "record!: 5".
    if (isSlot(c, 21) && !previous.isEmpty() && isSlot(previous[0], 0) && previous.contains(u':')) {
        QString t = previous;
        t.insert(t.indexOf(u':'), u'!');
        return t;
    }
    if (c == u':' && text.contains(QLatin1String("time")))
        return text;
    // Repeated time keys add time, then downtime, then follow. A bare "record:" is left out.
    if (previous != QLatin1String("record: ") && previous != QLatin1String("record:") && isSlot(c, {4, 5})) {
        for (const char *k : {"record:", "Record:", "record cue:", "cue:", "GoToCue:"})
            if (previous.startsWith(QLatin1String(k))) {
                // The longer word is tested first, because "downtime:" also contains "time:".
                if (m_state.text.contains(QLatin1String("downtime:")))
                    return previous + QStringLiteral(" follow:");
                if (m_state.text.contains(QLatin1String("time:")))
                    return previous + QStringLiteral(" downtime:");
                return previous + QStringLiteral(" time:");
            }
    }
    // Only a record command with no number yet can be turned into one for a cue, group or sub. The
    // whole line is replaced.
    if (previous == QLatin1String("record: ") || previous == QLatin1String("record:")) {
        if (isSlot(c, 6))
            return QStringLiteral("record cue: ");
        if (isSlot(c, 8))
            return QStringLiteral("record group: ");
        if (isSlot(c, 10))
            return QStringLiteral("record sub: ");
    }
    // A bare word here means its colon was deleted, so the whole command goes. The two-word forms
    // below step back to "record:" instead.
    if (text == QLatin1String("record") || text == QLatin1String("Record") || text == QLatin1String("cue")) {
        m_state.commandState = QZCommandParser::kEmpty;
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

// Unlike the channel and level editors, this one accepts any key it doesn't recognise.
QString QZCommandLineKeys::cleanGroupSubNumberCollectCommandStringPrevious(QChar c, const QString &text,
                                                                                const QString &previous)
{
    if (previous.contains(u'\''))
        return text;
    if (const auto full = fullAfterFrameKey(c, previous))
        return *full;
    const bool afterAt = previous.endsWith(u'@');
    // Supplies the "@" if it is missing, so the full key gives "group: 5@100" from both "group: 5"
    // and "group: 5@".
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
    // The "$" itself isn't kept: "sub: 3" becomes "sub: 3set".
    if (c == u'$' && previous.startsWith(QLatin1String("sub:")))
        return previous + QStringLiteral("set");
    return text;
}

QString QZCommandLineKeys::cleanCommandCollectCommandStringPrevious(QChar c, const QString &text,
                                                                         const QString &previous)
{
    if (text.startsWith(QLatin1String("time"))) {
        // The first "time:" began the line, so the next press adds downtime, and a press after
        // that adds follow.
        if (isSlot(c, {4, 5}))
            return previous + (m_state.text.contains(QLatin1String("downtime:")) ? QStringLiteral(" follow:")
                                                                           : QStringLiteral(" downtime:"));
        // Only the exact line counts, so the letter must come directly after "time: ". Both quick
        // mode switches act at once and clear the line.
        if (c == u'f' && text == QLatin1String("time: f")) {
            m_actions.setQuickmode(false);
            m_state.commandState = QZCommandParser::kEmpty;
            return QString();
        }
        if (c == u'!' && text == QLatin1String("time: !")) {
            m_actions.setQuickmode(true);
            m_state.commandState = QZCommandParser::kEmpty;
            return QString();
        }
        // As in the cue editor, a keyword without its colon is the result of a deletion and is
        // removed whole. "time: 3 downtime" goes back to "time: 3 ".
        if (text == QLatin1String("time")) {
            m_state.commandState = QZCommandParser::kEmpty;
            return QString();
        }
        if (text.endsWith(QLatin1String("downtime")))
            return text.left(text.size() - 8);
        if (text.endsWith(QLatin1String("follow")))
            return text.left(text.size() - 6);
    }
    // Only the first key after the keyword is expanded, so "b" gives "Display:Blue". Later keys
    // are kept as typed.
    if (previous == QLatin1String("Display:")) {
        const QString name = stringForSubindexAbbreviation(c);
        if (!name.isNull())
            return previous + name;
    }
    return text;
}

// The level keys are tested before the option letters, so a shortcut bound to "p", "h" or "k"
// hides that option.
QString QZCommandLineKeys::cleanDimmerCheckCollectCommandStringPrevious(QChar c, const QString &text,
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
    // After "profile" no further option is accepted. After "-hotpatch" a "p" still is, because its
    // test comes before the one for "-hotpatch".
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

QString QZCommandLineKeys::cleanPatchCollectCommandStringPrevious(QChar c, const QString &text,
                                                                       const QString &previous)
{
    if (c == u'&')
        return text;
    // "p" is part of the patch syntax here and is kept even if it is also a shortcut.
    if (c == u'.' || c == u'@' || c == u'p')
        return text;
    if (isSlot(c, {37, 38}))
        return previous + u'&';
    if (c == u'>' || isSlot(c, {35, 36}))
        return previous + u'>';
    if (isSlot(c, {22, 23}))
        return previous + u'@';
    // An unrecognised key is refused, except that on a line reading "patch" without its colon it
    // puts the colon back.
    return previous == QLatin1String("patch") ? QStringLiteral("patch:") : previous;
}

QString QZCommandLineKeys::cleanRecordNumberCollectCommandStringPrevious(QChar c, const QString &text,
                                                                              const QString &previous)
{
    if (c == u'-' || c == u'.')
        return text;
    // ">" is structural (never a shortcut), so it is kept as typed.
    if (c == u'>' || isSlot(c, 36))
        return previous + u'>';
    if (c == u'&' || isSlot(c, {37, 38}))
        return previous + u'&';
    // Each letter names what to record, but only directly after a "-": "7-" and "c" give
    // "7-color". Elsewhere the letter is refused and never reaches the slot tests below.
    static constexpr std::pair<char16_t, const char *> modes[] = {
        {u'a', "all"}, {u'b', "beam"}, {u'c', "color"}, {u'p', "position"}};
    for (const auto &[letter, mode] : modes)
        if (c == letter)
            return previous.endsWith(u'-') ? previous + QLatin1String(mode) : previous;
    // The parameter keys work as well once the line has a "-". Slots 13, 12 and 19 write color,
    // intensity and beam.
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
