#include "remote/QZMIDITimecode.h"

#include "platform/CTNumberText.h"

#include <cmath>

namespace tessaline {

QZMIDITimecode::QZMIDITimecode(int hour, int minute, int second, int frame, int smpte)
    : QZMIDIPost(Timecode), m_hour(hour), m_minute(minute), m_second(second), m_frame(frame), m_smpte(smpte)
{
}

double QZMIDITimecode::secondsValue() const
{
    return m_hour * 3600.0 + m_minute * 60.0 + m_second + m_frame / kFramesPerSecond;
}

QString QZMIDITimecode::stringRepresentation() const
{
    return timecodeStringWithHourMinuteSecondFrame(m_hour, m_minute, m_second, m_frame);
}

QString QZMIDITimecode::timecodeStringWithHourMinuteSecondFrame(int hour, int minute, int second, int frame)
{
    return stringWithFormat("%i:%02i:%02i:%02i", hour, minute, second, frame);
}

QString QZMIDITimecode::timecodeStringWithSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    // The whole seconds, then the fraction's frames rounded on their own: a
    // time just short of a second shows frame 30 of that second, no carry.
    const qint64 whole = truncateToInt64(seconds);
    const qint64 frames = roundHalfAway((seconds - double(whole)) * kFramesPerSecond);
    const qint64 hours = whole / 3600;
    const qint64 minutes = (whole - hours * 3600) / 60;
    const qint64 secs = whole - hours * 3600 - minutes * 60;
    return timecodeStringWithHourMinuteSecondFrame(int(hours), int(minutes), int(secs), int(frames));
}

} // namespace tessaline
