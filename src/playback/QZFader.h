#pragma once

#include "foundation/CTXMLObject.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tessaline {

class QZFaderList;

// One playback fader: a list of presets (a sub by its number or description,
// or "m", "qm", "sm" for the grand, cue and subs masters), the one it moves
// now, its level (percent) and its MIDI assignment. Moving it sets the
// current preset's level through the show; the show's changes come back to
// the faders that show the same sub or master.
// Held by its list (unretained back reference). Main thread.
class QZFader
{
public:
    static constexpr qint64 kControlChange = 11;
    static constexpr qint64 kPitchBend = 14;
    // Seconds after its own MIDI send during which a fader ignores its level
    // control, so an echoing or motorised controller does not fight it.
    static constexpr double kEchoHold = 0.1;

    QZFader(QZFaderList *owner, int number);
    static std::shared_ptr<QZFader> faderWithXMLObject(QZFaderList *owner, const CTXMLObject &element);
    CTXMLObject::Ptr xmlobject() const;

    double level() const { return m_level; }
    // Stores and echoes to MIDI.
    void setLevel(double level);
    // Stores, moves the current preset and echoes unless the level came from MIDI.
    void setFaderLevelFromMIDI(double level, bool fromMIDI);
    void setLevelOfCurrentSub(double level);
    const QStringList &presetList() const { return m_presetList; }
    void setPresetList(const QStringList &presets) { m_presetList = presets; }
    qint64 currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(qint64 index) { m_currentIndex = index; }
    QString currentSubName() const;
    QString currentLabelString() const;
    bool changeEnabled() const;
    bool changePossible() const;
    void nextPreset();
    void prevPreset();
    void setCurrentTo(const QString &name);
    qint64 indexOfSubNamed(const QString &name) const;
    void synchPresetToSubLevel();
    void synchToSubLevel();
    // The show changed a sub's or master's level: true when this fader shows it.
    bool subChangedLevel(const QString &number, const QString &description, double level);
    bool masterChangedLevel(const QString &code, double level);

    qint64 midiChannel() const { return m_midiChannel; }
    void setMidiChannel(qint64 channel) { m_midiChannel = channel; }
    qint64 midiFaderType() const { return m_midiFaderType; }
    void setMidiFaderType(qint64 type) { m_midiFaderType = type; }
    qint64 midiFaderControl() const { return m_midiFaderControl; }
    void setMidiFaderControl(qint64 control) { m_midiFaderControl = control; }
    qint64 midiNextType() const { return m_midiNextType; }
    void setMidiNextType(qint64 type) { m_midiNextType = type; }
    qint64 midiNextControl() const { return m_midiNextControl; }
    void setMidiNextControl(qint64 control) { m_midiNextControl = control; }
    qint64 midiPrevType() const { return m_midiPrevType; }
    void setMidiPrevType(qint64 type) { m_midiPrevType = type; }
    qint64 midiPrevControl() const { return m_midiPrevControl; }
    void setMidiPrevControl(qint64 control) { m_midiPrevControl = control; }
    double lastMIDISend() const { return m_lastMIDISend; }
    // A MIDI message offered to this fader: true when it took it.
    bool midiReceivedControlChannelDefaultValue(qint64 type, qint64 control, qint64 channel, bool onDefault,
                                                qint64 value);
    void sendMIDI();

private:
    // The current preset's level, when it names a sub or a master.
    std::optional<double> currentPresetLevel() const;
    bool currentIsMaster() const;

    QZFaderList *m_owner;
    double m_level = 0;
    bool m_synchingPresetSwitch = false;
    QStringList m_presetList;
    qint64 m_currentIndex = 0;
    qint64 m_midiChannel = 1;
    qint64 m_midiFaderType = kControlChange;
    qint64 m_midiFaderControl = 0;
    qint64 m_midiNextType = kControlChange;
    qint64 m_midiNextControl = 0;
    qint64 m_midiPrevType = kControlChange;
    qint64 m_midiPrevControl = 0;
    // Never sent yet: far enough in the past for any clock.
    double m_lastMIDISend = -1e9;
};

} // namespace tessaline
