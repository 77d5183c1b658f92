/*
 * Lists sources or destinations through a short-lived sequencer client that is closed again before
 * returning. Both public methods differ only in the capabilities they ask for.
 */
#include "remote/QZMIDIAlsaPortDirectory.h"

#include "remote/QZMIDIAlsaLibrary.h"

namespace tessaline {

QStringList QZMIDIAlsaPortDirectory::sourceNames(QString *whyNone)
{
    return portNames(QZMIDIAlsaLibrary::kSourceCapabilities, whyNone);
}

QStringList QZMIDIAlsaPortDirectory::destinationNames(QString *whyNone)
{
    return portNames(QZMIDIAlsaLibrary::kDestinationCapabilities, whyNone);
}

QStringList QZMIDIAlsaPortDirectory::portNames(unsigned int capabilities, QString *whyNone)
{
    QStringList names;
    QString why;
    const QZMIDIAlsaLibrary *alsa = QZMIDIAlsaLibrary::shared(&why);
    snd_seq_t *seq = nullptr;
    if (alsa) {
        const int status = alsa->seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
        if (status < 0) {
            why = QStringLiteral("the ALSA sequencer cannot be opened (%1)").arg(status);
            seq = nullptr;
        }
    }
    if (seq) {
        names = alsa->portNames(seq, capabilities);
        alsa->seq_close(seq);
        if (names.isEmpty())
            why = QStringLiteral("the ALSA sequencer lists none");
    }
    // A reason is given only with an empty list, be it a missing library, a failed open or no
    // matching port; otherwise the caller's string is cleared, so an old reason does not linger.
    if (whyNone)
        *whyNone = names.isEmpty() ? why : QString();
    return names;
}

} // namespace tessaline
