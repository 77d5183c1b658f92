/*
 * Holds a show's faders and spreads outside events over them: user moves, MIDI and OSC input, and
 * level changes reported by the show. Calls by index check the range first and do nothing for a
 * fader or configuration that does not exist. MIDI messages and show changes are offered to every
 * fader, since several may share a control or show the same sub, while OSC addresses one fader by
 * number. The flags kept here steer the faders, which ask back through their owner pointer whether
 * live change, bump and echo are on. Saving and loading cover faders, configurations and flags
 * together.
 */
#include "playback/QZFaderList.h"

#include "playback/QZDocumentPlayback.h"
#include "playback/QZFader.h"
#include "playback/QZFaderMIDIOutput.h"
#include "playback/QZFadersConfiguration.h"
#include "playback/QZPlaybackClock.h"

namespace tessaline {

QZFaderList::QZFaderList(QZDocumentPlayback &playback) : m_playback(playback)
{
    makeDefaultFaders();
}

// Defined here because the header only forward-declares QZFader, and destroying a unique_ptr needs
// the complete type.
QZFaderList::~QZFaderList() = default;

double QZFaderList::now() const
{
    // Faders measure their echo hold with this clock, so it has to count in seconds like
    // kEchoHold.
    return m_playback.clock()->now();
}

void QZFaderList::makeDefaultFaders()
{
    // Destroys the old faders, so pointers obtained from faderAtIndex before this are no longer
    // valid.
    m_faders.clear();
    for (int n = 1; n <= kNumberOfFaders; ++n)
        m_faders.push_back(std::make_unique<QZFader>(this, n));
}

CTXMLObject::Ptr QZFaderList::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QLatin1String(kElement));
    auto faders = element->addChildWithIdent(QStringLiteral("faders"));
    for (const auto &fader : m_faders)
        faders->adoptChild(fader->xmlobject());
    if (!m_configurations.empty()) {
        auto configs = element->addChildWithIdent(QStringLiteral("configs"));
        for (const auto &configuration : m_configurations)
            configs->adoptChild(configuration->xmlobject());
    }
    // Reading treats a missing flag as off, so a flag that is off can be left out of the element.
    element->addChildWithIdentIfTrueBOOLData(QStringLiteral("allow-live-change"), m_allowsLiveChange);
    element->addChildWithIdentIfTrueBOOLData(QStringLiteral("midi-enabled"), m_midiEnabled);
    element->addChildWithIdentIfTrueBOOLData(QStringLiteral("osc-enabled"), m_oscEnabled);
    element->addChildWithIdentIfTrueBOOLData(QStringLiteral("ext-prev-is-bump"), m_externalPrevIsBump);
    return element;
}

void QZFaderList::readFromXMLObject(const CTXMLObject *element)
{
    // Cleared before the element is checked, so a new list does not keep the previous show's
    // configurations either.
    m_configurations.clear();
    if (!element || element->ident() != QLatin1String(kElement)) {
        makeDefaultFaders();
        m_allowsLiveChange = false;
        // A new list starts with MIDI and OSC on, whereas an element that lacks these two flags
        // reads as off.
        m_midiEnabled = m_oscEnabled = true;
        m_externalPrevIsBump = false;
        return;
    }
    // The element decides how many faders there are; the count is not brought back to
    // kNumberOfFaders. Loops must therefore use numberOfFaders().
    m_faders.clear();
    if (const auto faders = element->oneChildWithIdent(QStringLiteral("faders")))
        for (const auto &child : faders->allChildrenWithIdent(QStringLiteral("qzfader"))) {
            auto read = QZFader::faderWithXMLObject(this, *child);
            // The reader returns a shared_ptr, which cannot give up its object, so the fader is
            // copied into one this list owns alone. The copy keeps its back pointer to this list.
            m_faders.push_back(std::make_unique<QZFader>(*read));
        }
    if (const auto configs = element->oneChildWithIdent(QStringLiteral("configs")))
        for (const auto &child : configs->allChildrenWithIdent(QStringLiteral("fader-config")))
            m_configurations.push_back(QZFadersConfiguration::configurationWithXMLObject(*child));
    const auto flag = [&](const char *name) {
        const auto child = element->oneChildWithIdent(QLatin1String(name));
        return child && child->boolData();
    };
    m_allowsLiveChange = flag("allow-live-change");
    m_midiEnabled = flag("midi-enabled");
    m_oscEnabled = flag("osc-enabled");
    m_externalPrevIsBump = flag("ext-prev-is-bump");
}

// The list keeps ownership; the pointer lasts only until the faders are rebuilt.
QZFader *QZFaderList::faderAtIndex(qint64 index) const
{
    return index >= 0 && index < numberOfFaders() ? m_faders[size_t(index)].get() : nullptr;
}

QString QZFaderList::labelForFaderAtIndex(qint64 index) const
{
    const QZFader *fader = faderAtIndex(index);
    if (!fader)
        return QString("");
    const QString label = fader->currentLabelString();
    // A fader without a current preset is labelled by its position, counted from 1: index 2 shows
    // "3".
    return label.isNull() ? QString::number(index + 1) : label;
}

void QZFaderList::setLevelFaderIndex(double level, qint64 index)
{
    // false marks the move as not coming from MIDI, so the controller is sent the new level.
    if (QZFader *fader = faderAtIndex(index))
        fader->setFaderLevelFromMIDI(level, false);
}

void QZFaderList::nextForFaderIndex(qint64 index)
{
    if (QZFader *fader = faderAtIndex(index))
        fader->nextPreset();
}

void QZFaderList::prevForFaderIndex(qint64 index)
{
    if (QZFader *fader = faderAtIndex(index))
        fader->prevPreset();
}

void QZFaderList::synchToSubLevels()
{
    for (const auto &fader : m_faders)
        fader->synchPresetToSubLevel();
}

void QZFaderList::addConfigurationWithName(const QString &name)
{
    // Records the presets current at this moment. Names are not compared, so two configurations
    // may share one.
    m_configurations.push_back(QZFadersConfiguration::configurationWithNameFaderList(name, *this));
}

void QZFaderList::recallConfigurationAtIndex(qint64 index)
{
    if (index >= 0 && index < numberOfConfigurations())
        m_configurations[size_t(index)]->applyConfigurationToFaderList(*this);
}

void QZFaderList::removeConfigurationAtIndex(qint64 index)
{
    // Later configurations move down by one, so indices held elsewhere have to be adjusted. Anyone
    // still holding the shared_ptr keeps the removed one alive.
    if (index >= 0 && index < numberOfConfigurations())
        m_configurations.erase(m_configurations.begin() + index);
}

QString QZFaderList::nameOfConfigurationAtIndex(qint64 index) const
{
    const auto configuration = configurationAtIndex(index);
    return configuration ? configuration->name() : QString();
}

void QZFaderList::setConfigurationAtIndexName(qint64 index, const QString &name)
{
    if (const auto configuration = configurationAtIndex(index))
        configuration->setName(name);
}

// The object is shared, not copied: changes made through the pointer show in the list.
std::shared_ptr<QZFadersConfiguration> QZFaderList::configurationAtIndex(qint64 index) const
{
    return index >= 0 && index < numberOfConfigurations() ? m_configurations[size_t(index)] : nullptr;
}

void QZFaderList::insertConfigurationAtIndex(std::shared_ptr<QZFadersConfiguration> configuration, qint64 index)
{
    // An index equal to the count is allowed and appends. A null configuration is refused, since
    // the other methods dereference entries unchecked.
    if (configuration && index >= 0 && index <= numberOfConfigurations())
        m_configurations.insert(m_configurations.begin() + index, std::move(configuration));
}

bool QZFaderList::shouldSendMIDI() const
{
    // The queue test drops an echo rather than queueing it behind others; a later level change
    // sends a newer value.
    return m_midiEnabled && m_midiOutput && m_midiOutput->queueIsEmpty();
}

qint64 QZFaderList::midiReceivedControlChannelDefaultValue(qint64 type, qint64 control, qint64 channel,
                                                           bool onDefault, qint64 value)
{
    // The flag turns off incoming control as well as the echoes.
    if (!m_midiEnabled)
        return kNotTaken;
    qint64 taken = kNotTaken;
    // Does not stop at the first taker. If faders 0 and 3 both take the message, taken goes from
    // -1 to 0 and then to kTakenByMany, where any further taker leaves it.
    for (size_t i = 0; i < m_faders.size(); ++i)
        if (m_faders[i]->midiReceivedControlChannelDefaultValue(type, control, channel, onDefault, value))
            taken = taken == kNotTaken ? qint64(i) : kTakenByMany;
    return taken;
}

bool QZFaderList::faderOSCMessageReceived(const QStringList &addressParts, double argument)
{
    if (!m_oscEnabled || addressParts.size() != 3)
        return false;
    // Fader numbers in the address count from 1. Text that is not a number converts to 0 and is
    // turned away by the test below.
    const qint64 number = addressParts[1].toLongLong();
    QZFader *fader = number >= 1 ? faderAtIndex(number - 1) : nullptr;
    if (!fader)
        return false;
    const QString &what = addressParts[2];
    if (what == QLatin1String("level")) {
        // OSC levels are fractions, so 0.75 becomes 75 percent. The move is echoed to MIDI like
        // one made by hand.
        fader->setFaderLevelFromMIDI(argument * 100.0, false);
    } else if (what == QLatin1String("next")) {
        // An argument of 0 does nothing but still counts as taken, unlike a MIDI value of 0 for
        // the next control.
        if (argument > 0)
            fader->nextPreset();
    } else if (what == QLatin1String("prev")) {
        // The bump goes only to the sub or master. The fader's stored level follows when the show
        // reports the change through subChangedLevel or masterChangedLevel.
        if (m_externalPrevIsBump)
            fader->setLevelOfCurrentSub(argument > 0 ? 100 : 0);
        else if (argument > 0)
            fader->prevPreset();
    } else {
        return false;
    }
    return true;
}

void QZFaderList::subChangedLevel(const QString &number, const QString &description, double level)
{
    // The answers are ignored on purpose of the loop: each fader showing this sub has to follow,
    // not just the first.
    for (const auto &fader : m_faders)
        fader->subChangedLevel(number, description, level);
}

void QZFaderList::masterChangedLevel(const QString &code, double level)
{
    for (const auto &fader : m_faders)
        fader->masterChangedLevel(code, level);
}

} // namespace tessaline
