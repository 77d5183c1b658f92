#pragma once

#include <functional>

// Received DMX into one show: while reading is on, every
// "DMXReceivedNotification" sets the levels of the channels patched to the
// received addresses in the live cue (or in the sub chosen for import), then
// asks the output loop to resend. Without "monitor_dmx" a reading is a
// one-shot capture and switches itself off.
//
// "StopReadingDMX" saves whether the show was reading (a later stop before
// the restore keeps that) and "RestoreReadingDMX" reads again when it was,
// once.
// Owns: its observations of the notifications (removed on destruction).
// A failing input ("DMXErrorNotification") switches reading off with an alert.
// Threads: main thread only (the notification is posted there). Levels are
// set under the document's live-state lock, with the message's slot lock
// held inside it, as the output loop reads them under the same lock.
namespace tessaline {

// Posted where the input sources go away or change (network DMX switched off
// or restarted, another input protocol): every show stops reading and
// remembers whether it was; the second notification resumes those that were.
inline constexpr char StopReadingDMXNotification[] = "StopReadingDMX";
inline constexpr char RestoreReadingDMXNotification[] = "RestoreReadingDMX";

class QZDMXReceivedMessage;
class QZDocumentPlayback;

class QZDocumentDMXInput
{
public:
    // Switches USB input on or off; false when there is none.
    using USBInput = std::function<bool(bool on)>;

    explicit QZDocumentDMXInput(QZDocumentPlayback &playback, USBInput usbInput = {});
    ~QZDocumentDMXInput();
    QZDocumentDMXInput(const QZDocumentDMXInput &) = delete;
    QZDocumentDMXInput &operator=(const QZDocumentDMXInput &) = delete;

    // Turns the input of the preference "dmxin_protocol" on or off (Art-Net
    // for 0 and 1, sACN for 2, USB for -1); reading stays off when that input
    // cannot be switched on.
    void setReadingDMX(bool on);
    bool readingDMX() const { return m_readingDMX; }
    // The operator's switch: what a stop saved no longer applies.
    void importDMXData()
    {
        m_saveReadingDMX = false;
        setReadingDMX(!m_readingDMX);
    }
    void stopReadingDMX();
    void restoreReadingDMX();
    // The input failed ("DMXErrorNotification" with its code): a show that
    // was reading stops and says why in a "DMX USB Error" alert.
    void DMXConnectionError(int code);

    void DMXReceived(const QZDMXReceivedMessage &message);

private:
    void readNetworkInput(const QZDMXReceivedMessage &message, class QZCue &target);
    void readUSBInput(const QZDMXReceivedMessage &message, class QZCue &target);

    QZDocumentPlayback &m_playback;
    const USBInput m_usbInput;
    bool m_readingDMX = false;
    bool m_saveReadingDMX = false;
};

} // namespace tessaline
