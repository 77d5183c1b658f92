#pragma once

#include "foundation/CTXMLObject.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tessaline {

class QZDocumentPlayback;
class QZFader;
class QZFaderMIDIOutput;
class QZFadersConfiguration;

// A show's nine playback faders, their named configurations and the MIDI and
// OSC controls that move them; saved as the show file's "qzfaders".
// MIDI and OSC input arrive here on the main thread (the MIDI and OSC sides
// hand them over), as do the show's level changes fed back to the faders.
// Owns its faders and configurations. Main thread.
class QZFaderList
{
public:
    static constexpr const char *kElement = "qzfaders";
    static constexpr int kNumberOfFaders = 9;
    // midiReceived answers: no fader took it, more than one did.
    static constexpr qint64 kNotTaken = -1;
    static constexpr qint64 kTakenByMany = -2;

    explicit QZFaderList(QZDocumentPlayback &playback);
    ~QZFaderList();
    QZFaderList(const QZFaderList &) = delete;
    QZFaderList &operator=(const QZFaderList &) = delete;

    QZDocumentPlayback &playback() const { return m_playback; }
    double now() const;

    CTXMLObject::Ptr xmlobject() const;
    // Replaces faders, configurations and flags by the element's (nullptr or
    // an element of another name: a new list).
    void readFromXMLObject(const CTXMLObject *element);

    qint64 numberOfFaders() const { return qint64(m_faders.size()); }
    QZFader *faderAtIndex(qint64 index) const;
    QString labelForFaderAtIndex(qint64 index) const;
    void setLevelFaderIndex(double level, qint64 index);
    void nextForFaderIndex(qint64 index);
    void prevForFaderIndex(qint64 index);
    void synchToSubLevels();

    void addConfigurationWithName(const QString &name);
    void recallConfigurationAtIndex(qint64 index);
    void removeConfigurationAtIndex(qint64 index);
    qint64 numberOfConfigurations() const { return qint64(m_configurations.size()); }
    QString nameOfConfigurationAtIndex(qint64 index) const;
    void setConfigurationAtIndexName(qint64 index, const QString &name);
    std::shared_ptr<QZFadersConfiguration> configurationAtIndex(qint64 index) const;
    // Positions 0 to the count (which appends).
    void insertConfigurationAtIndex(std::shared_ptr<QZFadersConfiguration> configuration, qint64 index);

    bool allowsLiveChange() const { return m_allowsLiveChange; }
    void setAllowsLiveChange(bool on) { m_allowsLiveChange = on; }
    bool midiEnabled() const { return m_midiEnabled; }
    void setMidiEnabled(bool on) { m_midiEnabled = on; }
    bool oscEnabled() const { return m_oscEnabled; }
    void setOscEnabled(bool on) { m_oscEnabled = on; }
    bool externalPrevIsBump() const { return m_externalPrevIsBump; }
    void setExternalPrevIsBump(bool on) { m_externalPrevIsBump = on; }

    // MIDI echo of fader levels (none installed: nothing is sent).
    QZFaderMIDIOutput *midiOutput() const { return m_midiOutput; }
    void setMidiOutput(QZFaderMIDIOutput *output) { m_midiOutput = output; }
    bool shouldSendMIDI() const;

    // Controller input, main thread. MIDI: the index of the fader that took
    // the message, kNotTaken or kTakenByMany.
    qint64 midiReceivedControlChannelDefaultValue(qint64 type, qint64 control, qint64 channel, bool onDefault,
                                                  qint64 value);
    // OSC: address parts (fader number, "level" / "next" / "prev") and the
    // first argument. Answers whether a fader took it.
    bool faderOSCMessageReceived(const QStringList &addressParts, double argument);

    // The show changed a sub's or master's level.
    void subChangedLevel(const QString &number, const QString &description, double level);
    void masterChangedLevel(const QString &code, double level);

private:
    void makeDefaultFaders();

    QZDocumentPlayback &m_playback;
    std::vector<std::unique_ptr<QZFader>> m_faders;
    std::vector<std::shared_ptr<QZFadersConfiguration>> m_configurations;
    bool m_allowsLiveChange = false;
    bool m_midiEnabled = true;
    bool m_oscEnabled = true;
    bool m_externalPrevIsBump = false;
    QZFaderMIDIOutput *m_midiOutput = nullptr;
};

} // namespace tessaline
