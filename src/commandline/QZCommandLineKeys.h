#pragma once

#include <QChar>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include <array>
#include <initializer_list>
#include <optional>

namespace tessaline {

class QZCommandLineState;
class QZCueDocument;

// Keys to text: what a key types given the text so far. Each key is added to
// the command text, the text is classified into a command state and that
// state's editor rewrites the key (a shortcut letter becomes its keyword, an
// "@" shortcut "@100", a letter that means nothing there is dropped); then
// the text either waits or runs now (a complete level). Owns the shortcut
// table (process-wide, read through CommandLineKeyTable's fixed rules) and
// the editors; writes the command state and the text in QZCommandLineState.
// Reads the document only for what the states depend on (live mode, display
// mode, the parameter shown); what a key does at once to the show (GO, go to
// a cue, a parameter, unmark, dim, the quick time, the group step) it asks of
// its Actions.
// Threads: main thread only, the shortcut table included.
class QZCommandLineKeys
{
public:
    static constexpr int kShortcutCount = 51;
    static constexpr char kDefaultShortcuts[] = "rRcMtiq*gGsmik#pPTIZ`!a=f/hsxzd-u+Ft/,+nvVBbCpuU?^E";
    static constexpr const char *kShortcutsChangedNotification = "CommandLineShortcutsChanged";

    // What a key does to the show as it is typed; the command line's owner
    // carries it out.
    class Actions
    {
    public:
        virtual ~Actions() = default;
        virtual void go() = 0;
        // The go-to-cue key after a cue number ("5" or "5time:3").
        virtual void goToCue(const QString &text) = 0;
        virtual void setQuickmode(bool on) = 0;
        // The group step keys: the adjacent group's command text, or empty.
        virtual QString switchGroup(bool next) = 0;
        virtual void selectSubindex(qint64 subindex) = 0;
        virtual void unmarkHighlighted() = 0;
        virtual void dimUnselectedChannels() = 0;
    };

    QZCommandLineKeys(const QZCueDocument &document, QZCommandLineState &state, Actions &actions);
    QZCommandLineKeys(const QZCommandLineKeys &) = delete;
    QZCommandLineKeys &operator=(const QZCommandLineKeys &) = delete;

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

    // ---- states and editors ----
    // A channel list ending in "!" dims the unselected channels: at once
    // (keys typed have highlighted the list already), or, with dimNow false,
    // left to the caller once it has highlighted the list. Returns whether
    // the text asks for that dim.
    bool setCommandStateWithString(const QString &text, bool dimNow = true);
    // The text after its last key, rewritten by the state's editor; a key
    // typed (not a deletion) may also spell a command word.
    QString cleanCommandString(const QString &text, bool typed = false);
    // Whether the text, as cleaned, runs now (a complete level).
    bool runsNow(const QString &text) const;
    QString cleanCommandOneChar(QChar c);
    QString cleanChannelCollectCommandStringPrevious(QChar c, const QString &text, const QString &previous);
    // The text an "L" makes of the Frame key's "@Frame": "@FL", full.
    static std::optional<QString> fullAfterFrameKey(QChar c, const QString &previous);
    QString cleanLevelCollectCommandStringPrevious(QChar c, const QString &text, const QString &previous);
    QString cleanCueNumberCollectCommandStringPrevious(QChar c, const QString &text, const QString &previous);
    QString cleanGroupSubNumberCollectCommandStringPrevious(QChar c, const QString &text, const QString &previous);
    QString cleanCommandCollectCommandStringPrevious(QChar c, const QString &text, const QString &previous);
    QString cleanDimmerCheckCollectCommandStringPrevious(QChar c, const QString &text, const QString &previous);
    QString cleanPatchCollectCommandStringPrevious(QChar c, const QString &text, const QString &previous);
    QString cleanRecordNumberCollectCommandStringPrevious(QChar c, const QString &text, const QString &previous);

private:
    static bool isSlot(QChar c, int slot);
    static bool isSlot(QChar c, std::initializer_list<int> slots);
    // Whether any slot of the table has the key.
    static bool isAnySlot(QChar c);
    // The text as a command word spelled letter by letter makes it ("G",
    // "o" give "Go"; "GoToCue" gives "GoToCue: "), the text as it was when
    // the letter spells no word (refused, and why), or nothing when the
    // text is not a word being spelled.
    std::optional<QString> spellCommandWord(const QString &text);
    // The show's parameter name that begins with (or, whole, is) the letters,
    // in any case; null when none.
    QString parameterNameWithPrefix(const QString &prefix, bool whole) const;
    // A letter typed after a channel's "." and the letters of a parameter
    // name: the text with the name spelled further, the text as it was (the
    // letter refused, and why), or nothing when the letter is not part of a
    // name (a key of the command line after a whole name).
    std::optional<QString> spellParameterName(QChar c, const QString &previous);
    // The repeat keys: the last command followed by the level text.
    QString repeatWith(const QString &level, bool stateFromWhole);

    const QZCueDocument &m_doc;
    QZCommandLineState &m_state;
    Actions &m_actions;

    static std::array<char, kShortcutCount + 1> s_shortcuts;
    static bool s_shortcutsSetup;
};

} // namespace tessaline
