#pragma once

#include "remote/QZMIDIPost.h"

#include <QString>

// One MIDI timecode position: hour, minute, second, frame and the rate code
// as sent (0 24 fps, 1 25, 2 30 drop-frame, 3 30). Conversions to and from
// seconds use 29.97 frames per second whatever the rate code says.
// Threads: a value, one thread at a time.
namespace tessaline {

class QZMIDITimecode : public QZMIDIPost
{
public:
    static constexpr double kFramesPerSecond = 29.97;

    QZMIDITimecode(int hour, int minute, int second, int frame, int smpte);

    int hour() const { return m_hour; }
    int minute() const { return m_minute; }
    int second() const { return m_second; }
    int frame() const { return m_frame; }
    int smpte() const { return m_smpte; }

    double secondsValue() const;
    QString stringRepresentation() const;
    // "%i:%02i:%02i:%02i".
    static QString timecodeStringWithHourMinuteSecondFrame(int hour, int minute, int second, int frame);
    static QString timecodeStringWithSeconds(double seconds);

private:
    int m_hour, m_minute, m_second, m_frame, m_smpte;
};

} // namespace tessaline
