#include "remote/QZMIDIShowControl.h"

namespace tessaline {

QZMIDIShowControl::QZMIDIShowControl(QZDocumentPlayback &playback, std::shared_ptr<QZMIDICommandLanguage> language,
                                     std::shared_ptr<const QZPlaybackClock> clock)
    : m_actions(playback, std::move(clock)),
      m_executor(playback, m_actions, std::move(language)),
      m_liveEntries(playback, m_actions, m_executor)
{
    m_actions.setExecute([this](const std::shared_ptr<QZMIDIAction> &action) {
        m_executor.executeMIDIActionCommand(action);
    });
}

} // namespace tessaline
