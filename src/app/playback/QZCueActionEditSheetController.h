#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tessaline {

class QZCueAction;

// The edit sheet of one cue action's parameter without its widgets: what the
// sheet's fields show for an action (by its kind), and the parameter the
// fields make on OK. The action's kind is never changed here.
// Plain values; any thread.
class QZCueActionEditSheetController
{
public:
    // The sheet's pages.
    enum class Page { None, Chooser, MSC, MIDI, Counter, OSC, CueNumber };

    struct Fields
    {
        Page page = Page::None;
        // Effects or sequences to choose from, the chosen one, and the level
        // of an effect master or rate action.
        QString chooserLabel;
        QStringList choices;
        qsizetype chosen = 0;
        bool levelShown = false;
        QString level;
        QString mscDevice, mscCommand, mscFormat, mscCue;
        QString midiChannel, midiControl, midiValue;
        QString midiControlLabel, midiValueLabel;
        bool midiValueShown = true;
        QString counter;
        QString cueNumber;
        QString oscDestination, oscMessage;
    };

    static constexpr const char *kDefaultOSCDestination = "127.0.0.1:53000";
    static constexpr const char *kDefaultOSCMessage = "/test";
    // The MSC format popup: items 0-7 name these formats, item 8 any other.
    static constexpr int kOtherFormatItem = 8;

    // The fields for an action; effects and sequences are the show's names in order.
    static Fields fieldsForAction(const QZCueAction &action, const QStringList &effects, const QStringList &sequences);
    // The parameter the fields make for an action of that kind; none for a
    // kind the sheet does not edit.
    static std::optional<QString> parameterForFields(int actionType, const Fields &fields);

    static int formatPopupIndexForText(const QString &format);
    // The format text of popup items 0-7; a null text for the other item.
    static QString formatTextForPopupIndex(int index);
};

// Whether the sheet edits actions of this kind.
bool cueActionKindIsEditable(int actionType);

} // namespace tessaline
