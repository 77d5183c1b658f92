/*
 * Passes on the reason the shared ALSA library gives when it is unavailable.
 */
#include "app/MIDIPortService.h"

#include "remote/QZMIDIAlsaLibrary.h"

namespace tessaline {

QString alsaSequencerMissingReason()
{
    QString why;
    if (!QZMIDIAlsaLibrary::shared(&why))
        return why;
    return {};
}

} // namespace tessaline
