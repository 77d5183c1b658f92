/*
 * Holds a cue's times as plain doubles and converts them to and from keyed archives and text.
 * Field text becomes seconds in secondsWithTimeString and goes back through cueFormattedTime,
 * which leaves the field in one standard form. Both formatters round to whole tenths first and
 * build the digits from that integer. The factories start from a default object whose delays and
 * follow-on are -1, and that marker has to survive scaling, archiving and printing.
 */
#include "cues/QZCueTime.h"

#include "platform/CTNumberText.h"
#include "platform/KeyedArchive.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tessaline {

namespace {

// Tenths of the value, halves away from zero; the one rounding both texts share
// so that minutes and seconds are split after rounding ("1:10", never "1:010").
qint64 tenths(double value)
{
    return roundHalfAway(value * 10.0);
}

QString textOfTenths(qint64 t)
{
    if (t == 0)
        return QStringLiteral("0");
    const bool negative = t < 0;
    // Negating in unsigned arithmetic stays defined for the lowest qint64, where -t would
    // overflow. For t = -15 the magnitude is 15 and the text "-1.5".
    const quint64 magnitude = negative ? quint64(0) - quint64(t) : quint64(t);
    QString text = negative ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 10);
    if (magnitude % 10 != 0)
        text += QLatin1Char('.') + QString::number(magnitude % 10);
    return text;
}

} // namespace

QZCueTime::QZCueTime(const KeyedUnarchiver &coder)
{
    // A negative up or down time in the archive becomes 0 here, while delays and follow-on pass
    // unchanged, so a stored -1 still means not set.
    setUp(coder.decodeDoubleForKey(QStringLiteral("ut")));
    setUpDelay(coder.decodeDoubleForKey(QStringLiteral("udt")));
    setDown(coder.decodeDoubleForKey(QStringLiteral("dt")));
    setDownDelay(coder.decodeDoubleForKey(QStringLiteral("ddt")));
    setFollowon(coder.decodeDoubleForKey(QStringLiteral("ft")));
}

void QZCueTime::encodeWithCoder(KeyedArchiver &coder) const
{
    // The keys must match those of the decoding constructor, or the times are not found again.
    coder.encodeDoubleForKey(m_uptime, QStringLiteral("ut"));
    coder.encodeDoubleForKey(m_updelay, QStringLiteral("udt"));
    coder.encodeDoubleForKey(m_downtime, QStringLiteral("dt"));
    coder.encodeDoubleForKey(m_downdelay, QStringLiteral("ddt"));
    coder.encodeDoubleForKey(m_followon, QStringLiteral("ft"));
}

double QZCueTime::cueLength() const
{
    // An unset delay of -1 counts as no wait instead of shortening the cue by a second. Up 3
    // without delay and down 2 after a delay of 4 give max(3, 6) = 6.
    return std::max(std::max(m_updelay, 0.0) + m_uptime, std::max(m_downdelay, 0.0) + m_downtime);
}

void QZCueTime::addUpDownToAsciiString(QString &text) const
{
    if (m_uptime >= 0) {
        text += QStringLiteral("Up ") + upString();
        // A delay of 0 counts as set and prints as "0"; a negative one leaves the line with the
        // time alone, as in "Up 3".
        if (m_updelay >= 0)
            text += QLatin1Char(' ') + upDelayString();
        text += QLatin1Char('\n');
    }
    if (m_downtime >= 0) {
        text += QStringLiteral("Down ") + downString();
        if (m_downdelay >= 0)
            text += QLatin1Char(' ') + downDelayString();
        text += QLatin1Char('\n');
    }
}

QZCueTime QZCueTime::zeroCueTime()
{
    QZCueTime time;
    // The delays become a real 0 here, but the follow-on keeps its default of -1, so a zero time
    // does not follow on.
    time.m_updelay = 0;
    time.m_downdelay = 0;
    return time;
}

QZCueTime QZCueTime::cueTimeWithUpTimeDownTimeFollowTime(double up, double down, double follow)
{
    QZCueTime time;
    time.setUp(up);
    time.setDown(down);
    time.setFollowon(follow);
    return time;
}

QZCueTime QZCueTime::cueTimeWithCueTimeRate(const QZCueTime &source, double rate)
{
    // The source's own follow-on is passed in and scaled like the other times.
    return cueTimeWithCueTimeFollowRate(source, source.m_followon, rate);
}

QZCueTime QZCueTime::cueTimeWithCueTimeFollowRate(const QZCueTime &source, double follow, double rate)
{
    QZCueTime time;
    time.setUp(source.m_uptime * rate);
    time.setDown(source.m_downtime * rate);
    // Scaling the -1 marker would give another negative number, such as -2 at rate 2, and break
    // equality with an unset time, so it is put back as exactly -1. A delay of 4 at rate 0.5
    // becomes 2.
    time.m_updelay = source.m_updelay >= 0 ? source.m_updelay * rate : -1;
    time.m_downdelay = source.m_downdelay >= 0 ? source.m_downdelay * rate : -1;
    time.m_followon = follow >= 0 ? follow * rate : -1;
    return time;
}

QZCueTime QZCueTime::cueTimeWithString(const QString &text)
{
    static const QString downKey = QStringLiteral("downtime:");
    QZCueTime time;
    const qsizetype at = text.indexOf(downKey);
    // Without the key the whole text is one number for both directions, so "5" gives up 5 and down
    // 5.
    if (at < 0) {
        const float both = floatValue(text);
        time.setUp(both);
        time.setDown(both);
        return time;
    }
    // The text before the key is the up time and the text after it the down time: "3 downtime:5"
    // gives up 3 and down 5.
    time.setUp(floatValue(QStringView(text).left(at)));
    QStringView rest = QStringView(text).mid(at + downKey.size());
    // The down text is cut before "follow" so that it holds the down time alone. The follow part
    // is not read, and the follow-on stays -1.
    const qsizetype follow = rest.indexOf(QStringLiteral("follow"));
    if (follow >= 0)
        rest = rest.left(follow);
    time.setDown(floatValue(rest));
    return time;
}

QString QZCueTime::cueFormattedFloat(float value)
{
    if (value == 0 || std::isnan(value))
        return QStringLiteral("0");
    // Widened before the multiplication by ten, so that the product is formed in double. The limit
    // of 9.0e17 below keeps that product within 9.0e18, just under the largest qint64.
    const double v = value;
    // Beyond what tenths can hold in 64 bits there is no fraction digit to show.
    if (std::fabs(v) >= 9.0e17)
        return stringWithFormat("%.0f", v);
    return textOfTenths(tenths(v));
}

QString QZCueTime::cueFormattedTime(double seconds)
{
    // No time is the empty text, never a null one: callers show and compare it.
    if (seconds < 0 || std::isnan(seconds))
        return QString(QLatin1StringView(""));
    // Beyond what tenths can hold in 64 bits there is no fraction digit to show.
    if (seconds >= 9.0e17)
        return stringWithFormat("%.0f", seconds);
    const qint64 t = tenths(seconds);
    // Pads the seconds after a colon to two whole digits: 55 tenths become "05.5" and 0 becomes
    // "00". From 100 tenths on there are two digits already.
    const auto twoDigits = [](qint64 tenthsOfSeconds) {
        const QString text = textOfTenths(tenthsOfSeconds);
        return tenthsOfSeconds < 100 ? QStringLiteral("0") + text : text;
    };
    // The comparison is strict, so exactly one hour still shows as "60:00". 3725.5 s is 37255
    // tenths: 1 hour, 2 minutes and 55 tenths left, giving "1:02:05.5".
    if (t > 36000) {
        const qint64 hours = t / 36000;
        const qint64 minutes = (t % 36000) / 600;
        const qint64 rest = t % 600;
        return QString::number(hours) + QLatin1Char(':') + (minutes <= 9 ? QStringLiteral("0") : QString())
            + QString::number(minutes) + QLatin1Char(':') + twoDigits(rest);
    }
    // Strict here too: 60 s stays "60", while 60.1 s is 601 tenths and shows as "1:00.1".
    if (t > 600)
        return QString::number(t / 600) + QLatin1Char(':') + twoDigits(t % 600);
    return textOfTenths(t);
}

double QZCueTime::secondsWithTimeString(const QString &text)
{
    if (text.isEmpty())
        return -1;
    const QStringList fields = text.split(QLatin1Char(':'));
    // Hours and minutes are whole numbers; 64 bits so that huge texts cannot overflow.
    qint64 hours = 0;
    qint64 minutes = 0;
    double seconds = 0;
    // The number of colons decides what the first field means: "90" is seconds, "1:30" is minutes
    // and seconds. Splitting a text that is not empty gives at least one field, so the default
    // case has three or more.
    switch (fields.size()) {
    case 1:
        seconds = floatValue(fields[0]);
        break;
    case 2:
        minutes = intValue(fields[0]);
        seconds = floatValue(fields[1]);
        break;
    case 4:
        hours = intValue(fields[0]);
        minutes = intValue(fields[1]);
        // With frames the seconds are read as a whole number, since the frames carry the fraction:
        // "0:01:10:15" is 70 + 15 / 29.97, about 70.5 s.
        return double(hours * 3600 + minutes * 60 + intValue(fields[2])) + intValue(fields[3]) / 29.97;
    // Three fields are hours, minutes and seconds; with five or more, the fields after the third
    // are ignored.
    default:
        hours = intValue(fields[0]);
        minutes = intValue(fields[1]);
        seconds = floatValue(fields[2]);
        break;
    }
    return double(hours * 3600 + minutes * 60) + seconds;
}

double QZCueTime::secondsWithRequiredTimeString(const QString &text)
{
    if (text.isEmpty())
        return 0;
    return std::max(secondsWithTimeString(text), 0.0);
}

QString QZCueTime::timeStringValueOfField(const QString &fieldText)
{
    // A round trip to the standard form: "90" comes back as "1:30", and an empty field gives -1
    // and so stays empty.
    return cueFormattedTime(secondsWithTimeString(fieldText));
}

QString QZCueTime::requiredTimeStringValueOfField(const QString &fieldText)
{
    // Unlike the optional field, an empty one comes back as "0".
    return cueFormattedTime(secondsWithRequiredTimeString(fieldText));
}

bool QZCueTime::cueNumberMatchesNumber(double a, double b)
{
    // The tolerance absorbs the difference between float and double, so 1.1 stored as a float
    // still matches 1.1 as a double. A NaN matches nothing.
    return std::fabs(a - b) < 0.001;
}

} // namespace tessaline
