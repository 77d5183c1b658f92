#pragma once

#include "remote/QZMIDIPortDirectory.h"

// The ports of the ALSA sequencer: each listing opens a client of its own
// for the moment it takes, so it works whether MIDI in and out run or not.
// Without a sequencer (no /dev/snd/seq) the lists are empty and say why.
// Threads: the main thread.
namespace tessaline {

class QZMIDIAlsaPortDirectory final : public QZMIDIPortDirectory
{
public:
    QStringList sourceNames(QString *whyNone) override;
    QStringList destinationNames(QString *whyNone) override;

private:
    static QStringList portNames(unsigned int capabilities, QString *whyNone);
};

} // namespace tessaline
