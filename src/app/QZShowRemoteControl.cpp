#include "app/QZShowRemoteControl.h"

#include "cues/QZSub.h"
#include "playback/QZDocumentPlayback.h"
#include "remote/QZMIDIRemoteLanguage.h"
#include "remote/QZOSCSenderInterface.h"

namespace tessaline {

QZShowRemoteControl::QZShowRemoteControl(QZCueDocument &document, QZDocumentPlayback &playback,
                                         std::shared_ptr<const QZPlaybackClock> clock)
    : m_playback(playback)
    , m_commandLine(document, &playback)
    , m_adapter(m_commandLine)
    , m_remote(QZRemoteShow{document, playback, &m_adapter, nullptr, &m_midiOut}, clock)
    , m_midi(playback, std::make_shared<QZMIDIRemoteLanguage>(m_remote.show(), m_remote.executor()), clock)
{
    m_commandLine.setReplaceQuestion([this](const QString &message) {
        return m_remote.warningAlert().shouldReplaceExistingWithMessageForMerge(message, false);
    });
    m_playback.setFeedback(this);
}

QZShowRemoteControl::~QZShowRemoteControl()
{
    m_playback.setFeedback(nullptr);
}

void QZShowRemoteControl::subChangedLevel(const QZSub &sub, float level)
{
    QZOSCSenderInterface::subChangedLevel(sub.numberString(), level);
    m_midi.actions().subChangedLevel(sub.numberString(), level);
}

void QZShowRemoteControl::liveChannelsChanged()
{
    m_midi.actions().liveChannelsChanged();
}

} // namespace tessaline
