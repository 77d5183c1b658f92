/*
 * Lets one fader be edited on a private copy and writes the result to the show's fader only in
 * apply(). The preset methods each take the copy's list, alter it and set it back whole. The sub
 * chooser's texts and the presets they stand for come from two separate methods, which must keep
 * the same item order.
 */
#include "app/playback/QZFaderSetupSheetController.h"

#include "cues/QZCue.h"
#include "cues/QZSubList.h"
#include "platform/CTNumberText.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFader.h"
#include "playback/QZFaderList.h"

namespace tessaline {

namespace {
constexpr qint64 kNoteOn = 9;
// The position in this table is the popup index, so the order here must match the popup's items.
constexpr qint64 kTypes[] = {0, kNoteOn, QZFader::kControlChange, QZFader::kPitchBend};
} // namespace

// A type that is not in the table gives index 0, the same as type 0.
int QZFaderSetupSheetController::popupIndexForMIDIType(qint64 type)
{
    for (int i = 1; i < 4; ++i)
        if (kTypes[i] == type)
            return i;
    return 0;
}

qint64 QZFaderSetupSheetController::midiTypeForPopupIndex(int index)
{
    return index >= 1 && index < 4 ? kTypes[index] : index;
}

// Without a fader at the index the copy is a new one numbered index + 1, so m_fader is set in both
// cases.
QZFaderSetupSheetController::QZFaderSetupSheetController(QZFaderList &list, qint64 faderIndex)
    : m_list(list), m_index(faderIndex)
{
    if (const QZFader *fader = list.faderAtIndex(faderIndex))
        m_fader = std::make_unique<QZFader>(*fader);
    else
        m_fader = std::make_unique<QZFader>(&list, int(faderIndex + 1));
}

QZFaderSetupSheetController::~QZFaderSetupSheetController() = default;

QString QZFaderSetupSheetController::title() const
{
    return stringWithFormat("Fader %li", long(m_index + 1));
}

const QStringList &QZFaderSetupSheetController::presets() const
{
    return m_fader->presetList();
}

// The three master names are tested before the sub list, so a sub numbered "m", "sm" or "qm" would
// show the master's text.
QString QZFaderSetupSheetController::detailForPresetAtRow(qsizetype row) const
{
    if (row < 0 || row >= presets().size())
        return QString();
    const QString &preset = presets()[row];
    if (preset == QLatin1String("m"))
        return QStringLiteral("Master");
    if (preset == QLatin1String("sm"))
        return QStringLiteral("Subs M.");
    if (preset == QLatin1String("qm"))
        return QStringLiteral("Cue M.");
    const QZSubList *subs = m_list.playback().subList();
    return subs ? subs->descriptionForSubNamed(preset) : QString();
}

// With "++" a list ending in "7" gets "8", and an empty list gets "1". An empty name adds nothing.
void QZFaderSetupSheetController::addPresetNamed(const QString &name)
{
    QStringList list = presets();
    if (name == QLatin1String("++"))
        list << stringWithFormat("%li", long(list.isEmpty() ? 1 : integerValue(list.last()) + 1));
    else if (!name.isEmpty())
        list << name;
    m_fader->setPresetList(list);
}

void QZFaderSetupSheetController::deletePresetAtRow(qsizetype row)
{
    QStringList list = presets();
    if (row < 0 || row >= list.size())
        return;
    list.removeAt(row);
    m_fader->setPresetList(list);
}

void QZFaderSetupSheetController::setPresetAtRow(qsizetype row, const QString &name)
{
    QStringList list = presets();
    if (row < 0 || row >= list.size() || name.isEmpty())
        return;
    list[row] = name;
    m_fader->setPresetList(list);
}

QStringList QZFaderSetupSheetController::subChooserItems() const
{
    QStringList items{QStringLiteral("Next (+1)")};
    if (const QZSubList *subs = m_list.playback().subList())
        for (const auto &sub : subs->cues())
            items << sub->numberString() + QLatin1Char('-') + sub->whatAsciiTextString();
    items << QStringLiteral("Master") << QStringLiteral("Subs Master") << QStringLiteral("Cue Master");
    return items;
}

// Must follow the order of subChooserItems(). With 5 subs, item 0 is "++", items 1 to 5 are the
// subs, 6 to 8 are "m", "sm" and "qm", and 9 gives a null text. Without a sub list the count is 0
// and the masters start at item 1.
QString QZFaderSetupSheetController::presetForSubChooserItem(int item) const
{
    const QZSubList *subs = m_list.playback().subList();
    const int count = subs ? int(subs->cues().size()) : 0;
    if (item == 0)
        return QStringLiteral("++");
    if (item >= 1 && item <= count)
        return subs->cues()[size_t(item - 1)]->numberString();
    const char *masters[] = {"m", "sm", "qm"};
    return item > count && item <= count + 3 ? QLatin1String(masters[item - count - 1]) : QString();
}

void QZFaderSetupSheetController::apply()
{
    QZFader *fader = m_list.faderAtIndex(m_index);
    if (!fader)
        return;
    // Read before the list is replaced. A current index of 4 survives a new list of five presets,
    // but falls back to 0 with a list of three.
    const qint64 current = fader->currentIndex();
    fader->setPresetList(m_fader->presetList());
    fader->setCurrentIndex(current < fader->presetList().size() ? current : 0);
    fader->setMidiChannel(m_fader->midiChannel());
    fader->setMidiFaderType(m_fader->midiFaderType());
    fader->setMidiFaderControl(m_fader->midiFaderControl());
    fader->setMidiNextType(m_fader->midiNextType());
    fader->setMidiNextControl(m_fader->midiNextControl());
    fader->setMidiPrevType(m_fader->midiPrevType());
    fader->setMidiPrevControl(m_fader->midiPrevControl());
    // Comes last because the level is taken from the preset list and current index set above.
    fader->synchToSubLevel();
}

} // namespace tessaline
