/*
 * Wires one show's MIDI parts together: actions run through the executor, and announced timecode
 * goes to the sequence list in seconds. The action table is built first because the executor and
 * the live entries are handed references to it.
 */
#include "remote/QZMIDIShowControl.h"

#include "platform/CTNotificationCenter.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFaderList.h"
#include "playback/QZSequenceList.h"
#include "remote/QZMIDIPostQueue.h"
#include "remote/QZMIDITimecode.h"

namespace tessaline {

QZMIDIShowControl::QZMIDIShowControl(QZDocumentPlayback &playback, std::shared_ptr<QZMIDICommandLanguage> language,
                                     std::shared_ptr<const QZPlaybackClock> clock)
    : m_actions(playback, std::move(clock)),
      m_executor(playback, m_actions, std::move(language)),
      m_liveEntries(playback, m_actions, m_executor),
      m_faders(playback.faderList())
{
    m_actions.setExecute([this](const std::shared_ptr<QZMIDIAction> &action) {
        m_executor.executeMIDIActionCommand(action);
    });
    CTNotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(QZMIDIPostQueue::kTimecodeReceived), nullptr, [&playback](const CTNotification &n) {
            // One hour and 15 frames arrives as about 3600.5 seconds.
            if (const auto *timecode = n.payloadAs<QZMIDITimecode>())
                playback.sequenceList().timecodeReceived(timecode->secondsValue());
        });
}

// The observer captures the playback by reference, so it must be gone before the playback is.
QZMIDIShowControl::~QZMIDIShowControl()
{
    CTNotificationCenter::defaultCenter().removeObserver(this);
}

} // namespace tessaline
