#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// The MIDI ports the system offers, as the preferences list them for the
// source and destination choices: ALSA's sequencer unless another directory
// is installed (tests install one that lists made-up ports).
// Threads: current() and setCurrent() on the main thread.
namespace tessaline {

class QZMIDIPortDirectory
{
public:
    virtual ~QZMIDIPortDirectory() = default;
    // The display names, in the system's order; empty, with the reason in
    // whyNone, when the system has no MIDI to list.
    virtual QStringList sourceNames(QString *whyNone) = 0;
    virtual QStringList destinationNames(QString *whyNone) = 0;

    // The directory in use; never null.
    static std::shared_ptr<QZMIDIPortDirectory> current();
    // Installs a directory (nullptr puts the system's back).
    static void setCurrent(std::shared_ptr<QZMIDIPortDirectory> directory);
};

} // namespace tessaline
