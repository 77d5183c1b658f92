/*
 * Keeps a fader's percent level in step with the sub or master that its current preset names. A
 * move from outside normally enters through setFaderLevelFromMIDI, which stores the level, passes
 * it to the playback and echoes it to the controller unless it came from there. Level changes made
 * by the show come in through setLevel instead, which stores and echoes but does not write to the
 * playback, so a reported change is not sent back to the show. Preset switches are gated by
 * changeEnabled, and the time of the last echo decides whether an incoming level control is
 * ignored.
 */
#include "playback/QZFader.h"

#include "cues/QZCue.h"
#include "cues/QZSub.h"
#include "document/QZCueDocument.h"
#include "platform/CTNumberText.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFaderList.h"
#include "playback/QZFaderMIDIOutput.h"

#include <cmath>

namespace tessaline {

namespace {

const QString kGrandMaster = QStringLiteral("m");
const QString kCueMaster = QStringLiteral("qm");
const QString kSubsMaster = QStringLiteral("sm");

bool isMasterCode(const QString &name)
{
    return name == kGrandMaster || name == kCueMaster || name == kSubsMaster;
}

QString descriptionOf(const QZCue &sub)
{
    const auto what = sub.what();
    return what ? what->string() : QString();
}

// Default level controls of faders 1-9: 2, 3, 4, 5, 6, 8, 9, 12, 13.
qint64 defaultLevelControl(int number)
{
    // Faders 1-5 take number + 1. The later steps skip 7, 10 and 11: fader 6 gives 7 + 1 = 8,
    // fader 8 gives 9 + 3 = 12.
    qint64 control = number + 1;
    if (number == 6 || number == 7)
        control += 1;
    else if (number >= 8)
        control += 3;
    return control;
}

} // namespace

// A new fader starts with one preset, the sub that has the fader's own number. Its next and
// previous controls are offset from that number too: fader 1 gets 23 and 33, fader 9 gets 31 and
// 41.
QZFader::QZFader(QZFaderList *owner, int number)
    : m_owner(owner),
      m_presetList{QString::number(number)},
      m_midiFaderControl(defaultLevelControl(number)),
      m_midiNextControl(number + 22),
      m_midiPrevControl(number + 32)
{
}

std::shared_ptr<QZFader> QZFader::faderWithXMLObject(QZFaderList *owner, const CTXMLObject &element)
{
    // Number 0 is only a placeholder: the preset "0" it creates is cleared at once and the
    // controls it derives are overwritten below.
    auto fader = std::make_shared<QZFader>(owner, 0);
    fader->m_presetList.clear();
    if (const auto subs = element.oneChildWithIdent(QStringLiteral("subs")))
        for (const auto &s : subs->allChildrenWithIdent(QStringLiteral("s")))
            fader->m_presetList.append(s->data());
    // A missing child reads as 0 and replaces the constructor's default, so a fader saved without
    // a channel gets 0 and not 1.
    const auto integer = [&](const char *name) {
        const auto child = element.oneChildWithIdent(QLatin1String(name));
        return child ? child->integerData() : 0;
    };
    fader->m_midiChannel = integer("midi-channel");
    fader->m_midiFaderControl = integer("midi-level-ctrl");
    fader->m_midiFaderType = integer("midi-level-type");
    fader->m_midiNextControl = integer("midi-next-ctrl");
    fader->m_midiNextType = integer("midi-next-type");
    fader->m_midiPrevControl = integer("midi-prev-ctrl");
    fader->m_midiPrevType = integer("midi-prev-type");
    // Taken without a range check; currentSubName answers a null name for an index outside the
    // list.
    fader->m_currentIndex = integer("current");
    if (const auto level = element.oneChildWithIdent(QStringLiteral("level")))
        fader->m_level = level->floatData();
    return fader;
}

// The element names must stay the same as those faderWithXMLObject looks up, and the presets must
// keep their order because "current" is an index into them.
CTXMLObject::Ptr QZFader::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QStringLiteral("qzfader"));
    auto subs = element->addChildWithIdent(QStringLiteral("subs"));
    for (const QString &preset : m_presetList)
        subs->addChildWithIdentData(QStringLiteral("s"), preset);
    element->addChildWithIdentIntData(QStringLiteral("midi-channel"), int(m_midiChannel));
    element->addChildWithIdentIntData(QStringLiteral("midi-level-ctrl"), int(m_midiFaderControl));
    element->addChildWithIdentIntData(QStringLiteral("midi-level-type"), int(m_midiFaderType));
    element->addChildWithIdentIntData(QStringLiteral("midi-next-ctrl"), int(m_midiNextControl));
    element->addChildWithIdentIntData(QStringLiteral("midi-next-type"), int(m_midiNextType));
    element->addChildWithIdentIntData(QStringLiteral("midi-prev-ctrl"), int(m_midiPrevControl));
    element->addChildWithIdentIntData(QStringLiteral("midi-prev-type"), int(m_midiPrevType));
    element->addChildWithIdentIntData(QStringLiteral("current"), int(m_currentIndex));
    element->addChildWithIdentData(QStringLiteral("level"), stringWithFormat("%f", m_level));
    return element;
}

void QZFader::setLevel(double level)
{
    m_level = level;
    sendMIDI();
}

void QZFader::setFaderLevelFromMIDI(double level, bool fromMIDI)
{
    m_level = level;
    setLevelOfCurrentSub(level);
    if (!fromMIDI)
        sendMIDI();
}

// Subs and masters go the same way: the preset text itself is handed over and the playback
// resolves it. The level stays in percent here, and without a current preset nothing is moved.
void QZFader::setLevelOfCurrentSub(double level)
{
    const QString name = currentSubName();
    if (!name.isNull())
        m_owner->playback().setSubForStringMasterLevel(name, float(level));
}

// A null string means that no preset is current (empty list or index out of range). Callers test
// isNull for this.
QString QZFader::currentSubName() const
{
    return m_currentIndex >= 0 && m_currentIndex < m_presetList.size() ? m_presetList[m_currentIndex] : QString();
}

QString QZFader::currentLabelString() const
{
    const QString name = currentSubName();
    if (name.isNull())
        return name;
    // Subs are looked up before the master codes, so a sub that answers to "m" would show its own
    // text and not "Master".
    if (const auto sub = m_owner->playback().document().subForSubName(name)) {
        const QString text = descriptionOf(*sub);
        // A blank description would leave the label empty, so the sub's number stands in for it.
        return text.isEmpty() || text == QLatin1String(" ") ? sub->numberString() : text;
    }
    if (name == kSubsMaster)
        return QStringLiteral("S-Master");
    if (name == kCueMaster)
        return QStringLiteral("Q-Master");
    if (name == kGrandMaster)
        return QStringLiteral("Master");
    return name;
}

bool QZFader::changeEnabled() const
{
    // Without live change a fader may only switch presets at exactly 0, so the preset it leaves is
    // not abandoned at a raised level.
    return m_owner->allowsLiveChange() || m_level == 0;
}

bool QZFader::changePossible() const
{
    return changeEnabled() && m_presetList.size() >= 2;
}

bool QZFader::currentIsMaster() const
{
    return isMasterCode(currentSubName());
}

void QZFader::nextPreset()
{
    // Steps forward and wraps: with three presets, index 2 goes to 0. An empty list also ends at
    // 0.
    if (changeEnabled())
        m_currentIndex = m_currentIndex + 1 >= m_presetList.size() ? 0 : m_currentIndex + 1;
    // Without live change a fader that has switched to a plain sub stays at 0, while one on a
    // master still picks up that master's level.
    if (m_owner->allowsLiveChange() || currentIsMaster())
        synchPresetToSubLevel();
}

void QZFader::prevPreset()
{
    // Wraps the other way: with three presets, index 0 goes to 2. For an empty list size - 1 is
    // -1, which max raises to 0.
    if (changeEnabled())
        m_currentIndex = m_currentIndex - 1 < 0 ? std::max<qint64>(0, m_presetList.size() - 1) : m_currentIndex - 1;
    if (m_owner->allowsLiveChange() || currentIsMaster())
        synchPresetToSubLevel();
}

void QZFader::setCurrentTo(const QString &name)
{
    const qint64 index = indexOfSubNamed(name);
    if (changeEnabled() && index >= 0)
        m_currentIndex = index;
    // Unlike nextPreset this syncs without the preset switch flag, so the echo depends on
    // shouldSendMIDI. It also runs when the name was not found, and then rereads the level of the
    // preset still current.
    if (m_owner->allowsLiveChange())
        synchToSubLevel();
}

qint64 QZFader::indexOfSubNamed(const QString &name) const
{
    return m_presetList.indexOf(name);
}

std::optional<double> QZFader::currentPresetLevel() const
{
    const QString name = currentSubName();
    QZDocumentPlayback &playback = m_owner->playback();
    if (name.isNull())
        return std::nullopt;
    // A sub's master level is already in percent. The playback's masters are fractions, hence the
    // factor 100 below: 0.5 becomes 50.
    if (const auto sub = std::dynamic_pointer_cast<QZSub>(playback.document().subForSubName(name)))
        return sub->masterLevel();
    if (name == kSubsMaster)
        return playback.subsMasterLevel() * 100.0;
    if (name == kGrandMaster)
        return playback.masterLevel() * 100.0;
    if (name == kCueMaster)
        return playback.cueMasterLevel() * 100.0;
    return std::nullopt;
}

void QZFader::synchPresetToSubLevel()
{
    // While the flag is set, sendMIDI skips the list's shouldSendMIDI test, so a preset switch is
    // echoed even when the outgoing queue is not empty. It must be cleared afterwards or later
    // level changes would skip the test too.
    m_synchingPresetSwitch = true;
    synchToSubLevel();
    m_synchingPresetSwitch = false;
}

void QZFader::synchToSubLevel()
{
    // A preset that names neither a sub nor a master leaves the level untouched and sends nothing.
    if (const auto level = currentPresetLevel())
        setLevel(*level);
}

bool QZFader::subChangedLevel(const QString &number, const QString &description, double level)
{
    // A preset may hold either the sub's number or its description, so both are compared.
    const QString name = currentSubName();
    if (name.isNull() || (name != number && name != description))
        return false;
    setLevel(level);
    return true;
}

bool QZFader::masterChangedLevel(const QString &code, double level)
{
    if (currentSubName() != code)
        return false;
    setLevel(level);
    return true;
}

bool QZFader::midiReceivedControlChannelDefaultValue(qint64 type, qint64 control, qint64 channel, bool onDefault,
                                                     qint64 value)
{
    // For pitch bend the fader's control field holds a MIDI channel, so it is compared with the
    // message's channel; m_midiChannel and onDefault play no part.
    if (type == kPitchBend && m_midiFaderType == kPitchBend && m_midiFaderControl == channel) {
        // value carries the upper seven bits and control the lower seven: 127 * 128 + 127 = 16383
        // gives 100, and 64 with 0 gives 8192, about 50.
        const double level = double(value * 128 + control) / 16383.0 * 100.0;
        setFaderLevelFromMIDI(level, true);
        // Answers directly through the output, without the tests in sendMIDI and without renewing
        // m_lastMIDISend.
        if (auto *out = m_owner->midiOutput())
            out->sendPitchBendLevel(m_midiFaderControl, level);
        return true;
    }
    // A message on the default channel passes for a fader of any channel; others must match the
    // fader's own.
    if (!onDefault && m_midiChannel != channel)
        return false;
    if (type == m_midiFaderType && control == m_midiFaderControl) {
        // Within the hold after our own send this is the controller's echo.
        if (m_owner->now() - m_lastMIDISend <= kEchoHold)
            return false;
        // Seven-bit values scale to percent: 127 gives 100, 64 about 50.4. Passing true keeps the
        // level from being echoed back.
        setFaderLevelFromMIDI(double(value) / 127.0 * 100.0, true);
        return true;
    }
    if (type == m_midiNextType && control == m_midiNextControl) {
        // A value of 0, as many buttons send on release, is not taken, so one press steps only
        // once.
        if (value < 1)
            return false;
        nextPreset();
        return true;
    }
    if (type == m_midiPrevType && control == m_midiPrevControl) {
        // As a bump the release counts as well: a value of 1 or more sets 100, and 0 drops the
        // level back to 0.
        if (m_owner->externalPrevIsBump()) {
            setFaderLevelFromMIDI(value >= 1 ? 100 : 0, true);
            return true;
        }
        if (value < 1)
            return false;
        prevPreset();
        return true;
    }
    return false;
}

void QZFader::sendMIDI()
{
    QZFaderMIDIOutput *out = m_owner->midiOutput();
    // The output's own allowsFaderChanges applies even during a preset switch; the flag overrides
    // only the list's test.
    if (!out || !(m_synchingPresetSwitch || m_owner->shouldSendMIDI()) || !out->allowsFaderChanges())
        return;
    // Pitch bend takes the percent level as it is. A control change is cut down to a whole
    // seven-bit value: 50 * 1.27 = 63.5 is sent as 63.
    if (m_midiFaderType == kPitchBend)
        out->sendPitchBendLevel(m_midiFaderControl, m_level);
    else if (m_midiFaderType == kControlChange)
        out->sendControlChangeValueChannel(m_midiFaderControl, qint64(m_level * 1.27), m_midiChannel);
    // Starts the kEchoHold period in which an incoming level control change is ignored.
    m_lastMIDISend = m_owner->now();
}

} // namespace tessaline
