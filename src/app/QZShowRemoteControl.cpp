#include "app/QZShowRemoteControl.h"

#include "remote/QZMIDIRemoteLanguage.h"

namespace tessaline {

QZShowRemoteControl::QZShowRemoteControl(QZCueDocument &document, QZDocumentPlayback &playback,
                                         std::shared_ptr<const QZPlaybackClock> clock)
    : m_commandLine(document, &playback)
    , m_adapter(m_commandLine)
    , m_remote(QZRemoteShow{document, playback, &m_adapter, nullptr, &m_midiOut}, clock)
    , m_midi(playback, std::make_shared<QZMIDIRemoteLanguage>(m_remote.show(), m_remote.executor()), clock)
{
    m_commandLine.setReplaceQuestion([this](const QString &message) {
        return m_remote.warningAlert().shouldReplaceExistingWithMessageForMerge(message, false);
    });
}

} // namespace tessaline
