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
    // Frames come from the total rounded to whole frames, so a time just short
    // of a second carries into the second instead of showing frame 30.
    const qint64 totalFrames = roundHalfAway(seconds * kFramesPerSecond);
    qint64 whole = truncateToInt64(double(totalFrames) / kFramesPerSecond);
    qint64 frames = roundHalfAway(double(totalFrames) - whole * kFramesPerSecond);
    if (frames >= 30) {
        ++whole;
        frames = 0;
    } else if (frames <= -30) {
        --whole;
        frames = 0;
    }
    const qint64 hours = whole / 3600;
    const qint64 minutes = (whole - hours * 3600) / 60;
    const qint64 secs = whole - hours * 3600 - minutes * 60;
    return timecodeStringWithHourMinuteSecondFrame(int(hours), int(minutes), int(secs), int(frames));
}

} // namespace tessaline
