/*
 * Turns the parameter text of a cue action into the fields of its edit sheet, and joins edited
 * fields back into one text. fieldsForAction picks the page from the action's kind and splits the
 * parameter; parameterForFields takes the kind and the fields and builds the text again. The two
 * are halves of one format and have to change together: '@' sets off an effect's level, '/'
 * separates MSC and MIDI pieces, '~' ends the OSC destination. No state is kept between calls, and
 * the action is only read.
 */
#include "app/playback/QZCueActionEditSheetController.h"

#include "cues/QZCueAction.h"
#include "platform/CTNumberText.h"

#include <initializer_list>

namespace tessaline {

namespace {
// The position is the popup item number, so the order matters. Both format lookups run up to
// kOtherFormatItem, which therefore has to equal the length of this array.
constexpr int kFormats[] = {1, 10, 20, 30, 40, 50, 60, 127};
constexpr int kProgramChange = 21;

bool isEffectWithLevel(int type)
{
    return type == QZCueAction::kEFXMasterAction || type == QZCueAction::kEFXRateAction;
}

bool isSequence(int type)
{
    return type == QZCueAction::kSEQStartAction || type == QZCueAction::kSEQStopAction;
}

bool isControllerKind(int type)
{
    return type == 22 || type == 25 || type == 26;
}

bool takesCueNumber(int type)
{
    return type == QZCueAction::kCueStartAction || type == QZCueAction::kCounterNextAction;
}

// The chosen item: the one named, else the first.
qsizetype chosenIndex(const QStringList &choices, const QString &name)
{
    // An unknown name and an empty list both give 0. For the empty list that index is out of
    // range, which parameterForFields checks before it uses it.
    const qsizetype found = choices.indexOf(name);
    return found < 0 ? 0 : found;
}

using Fields = QZCueActionEditSheetController::Fields;

// A parameter's pieces, one field each in order (as many pieces as fields).
void spread(Fields &f, const QStringList &pieces, std::initializer_list<QString Fields::*> fields)
{
    // There is no bounds check here: the caller compares the number of pieces with the number of
    // fields first.
    qsizetype i = 0;
    for (QString Fields::*field : fields)
        f.*field = pieces[i++];
}
} // namespace

// The ranges 41-49, 21-29 and 11-19 are repeated in parameterForFields. A kind added only here
// would count as editable while parameterForFields still answered nullopt for it.
bool cueActionKindIsEditable(int type)
{
    return (type >= 41 && type <= 49) || isSequence(type) || type == QZCueAction::kMSCAction ||
           (type >= 21 && type <= 29) || (type >= 11 && type <= 19) || type == QZCueAction::kOSCAction ||
           type == QZCueAction::kCueStartAction;
}

int QZCueActionEditSheetController::formatPopupIndexForText(const QString &format)
{
    // The comparison is by number, not by text: 30 is found at item 3, while 31 is not in the list
    // and gives item 8.
    const qint64 value = integerValue(format);
    for (int i = 0; i < kOtherFormatItem; ++i)
        if (kFormats[i] == value)
            return i;
    return kOtherFormatItem;
}

QString QZCueActionEditSheetController::formatTextForPopupIndex(int index)
{
    return index >= 0 && index < kOtherFormatItem ? QString::number(kFormats[index]) : QString();
}

QZCueActionEditSheetController::Fields QZCueActionEditSheetController::fieldsForAction(const QZCueAction &action,
                                                                                    const QStringList &effects,
                                                                                    const QStringList &sequences)
{
    Fields f;
    const int type = action.actionType();
    const QString &parameter = action.parameter();
    if (action.isEffectAction()) {
        f.page = Page::Chooser;
        f.chooserLabel = QStringLiteral("Select Effect:");
        f.choices = effects;
        QString name = parameter;
        f.levelShown = isEffectWithLevel(type);
        if (f.levelShown) {
            // "Wave@50" gives the name "Wave" and the level "50"; a plain "Wave" gets the level
            // "100".
            const qsizetype at = parameter.indexOf(QLatin1Char('@'));
            name = at < 0 ? parameter : parameter.left(at);
            f.level = at < 0 ? QStringLiteral("100") : parameter.mid(at + 1);
        }
        f.chosen = chosenIndex(f.choices, name);
    } else if (isSequence(type)) {
        f.page = Page::Chooser;
        f.chooserLabel = QStringLiteral("Select Sequence:");
        f.choices = sequences;
        f.chosen = chosenIndex(f.choices, parameter);
    } else if (action.isMSCAction()) {
        f.page = Page::MSC;
        // Four pieces start with a device, three have none, and with any other count the MSC
        // fields stay empty. Empty pieces count too, so "GO/1/" is three pieces with an empty cue.
        const QStringList pieces = parameter.split(QLatin1Char('/'));
        if (pieces.size() == 4)
            spread(f, pieces, {&Fields::mscDevice, &Fields::mscCommand, &Fields::mscFormat, &Fields::mscCue});
        else if (pieces.size() == 3)
            spread(f, pieces, {&Fields::mscCommand, &Fields::mscFormat, &Fields::mscCue});
    } else if (action.isMIDIAction()) {
        f.page = Page::MIDI;
        // Two pieces are read by kind: "2/10" is channel 2 and program 10 for a program change,
        // but control 2 and value 10 without a channel for the other kinds.
        const QStringList pieces = parameter.split(QLatin1Char('/'));
        if (pieces.size() == 3)
            spread(f, pieces, {&Fields::midiChannel, &Fields::midiControl, &Fields::midiValue});
        else if (pieces.size() == 2 && type == kProgramChange)
            spread(f, pieces, {&Fields::midiChannel, &Fields::midiControl});
        else if (pieces.size() == 2)
            spread(f, pieces, {&Fields::midiControl, &Fields::midiValue});
        else if (pieces.size() == 1)
            f.midiControl = pieces[0];
        if (type == kProgramChange) {
            f.midiControlLabel = QStringLiteral("Program:");
            f.midiValueShown = false;
        } else if (isControllerKind(type)) {
            f.midiControlLabel = QStringLiteral("Control:");
            f.midiValueLabel = QStringLiteral("Value:");
        } else {
            f.midiControlLabel = QStringLiteral("Note:");
            f.midiValueLabel = QStringLiteral("Velocity:");
        }
    } else if (takesCueNumber(type)) {
        // Tested before isCounterAction, so that kCounterNextAction gets the cue number page
        // whatever that call says. parameterForFields keeps the same order with its 11-19 range.
        f.page = Page::CueNumber;
        f.cueNumber = parameter;
    } else if (action.isCounterAction()) {
        f.page = Page::Counter;
        f.counter = stringWithFormat("%i", int(integerValue(parameter)));
    } else if (action.isOSCAction()) {
        f.page = Page::OSC;
        // Only the first '~' splits, so a message may contain more of them. Without one, both
        // fields show the defaults.
        const qsizetype tilde = parameter.indexOf(QLatin1Char('~'));
        f.oscMessage = tilde < 0 ? QLatin1String(kDefaultOSCMessage) : parameter.mid(tilde + 1);
        f.oscDestination = tilde < 0 ? QLatin1String(kDefaultOSCDestination) : parameter.left(tilde);
    }
    return f;
}

std::optional<QString> QZCueActionEditSheetController::parameterForFields(int type, const Fields &f)
{
    const QString chosen = f.chosen >= 0 && f.chosen < f.choices.size() ? f.choices[f.chosen] : QString();
    if (type >= 41 && type <= 49)
        return isEffectWithLevel(type) ? chosen + QLatin1Char('@') + f.level : chosen;
    if (isSequence(type))
        return chosen;
    if (type == QZCueAction::kMSCAction) {
        const QString rest = f.mscCommand + QLatin1Char('/') + f.mscFormat + QLatin1Char('/') + f.mscCue;
        // An empty device is dropped along with its slash, which gives the three-piece form that
        // fieldsForAction reads as having no device.
        return f.mscDevice.isEmpty() ? rest : f.mscDevice + QLatin1Char('/') + rest;
    }
    if (type == QZCueAction::kOSCAction)
        return f.oscDestination + QLatin1Char('~') + f.oscMessage;
    if (type >= 21 && type <= 29) {
        // A program change leaves out the value, so channel 2 with program 10 becomes "2/10",
        // matching the two-piece rule in fieldsForAction.
        const QString tail = type == kProgramChange ? f.midiControl : f.midiControl + QLatin1Char('/') + f.midiValue;
        return f.midiChannel.isEmpty() ? tail : f.midiChannel + QLatin1Char('/') + tail;
    }
    if (takesCueNumber(type))
        return f.cueNumber;
    if (type >= 11 && type <= 19)
        return f.counter;
    // Differs from an empty string, which is a parameter the fields can really make.
    return std::nullopt;
}

} // namespace tessaline
