#pragma once

#include <QString>

namespace tessaline {
class KeyedArchiver;
class KeyedUnarchiver;
}

namespace tessaline {

// The five times of a cue or of one part of a cue, in seconds. A delay or
// follow-on of -1 means "not set"; up and down are never negative.
// A plain value: owned by its cue or part. Main thread: a fade buffer copies
// the times of the cue and its parts when a fade is prepared and the output
// thread reads only those copies. The static members are the shared
// cue-number and time texts.
class QZCueTime
{
public:
    QZCueTime() = default;
    // Keyed coding ("ut", "udt", "dt", "ddt", "ft"); decoding goes through the setters.
    explicit QZCueTime(const KeyedUnarchiver &coder);
    void encodeWithCoder(KeyedArchiver &coder) const;
    static bool supportsSecureCoding() { return true; }

    double up() const { return m_uptime; }
    void setUp(double t) { m_uptime = t < 0 ? 0 : t; }
    double down() const { return m_downtime; }
    void setDown(double t) { m_downtime = t < 0 ? 0 : t; }
    double upDelay() const { return m_updelay; }
    void setUpDelay(double t) { m_updelay = t; }
    double downDelay() const { return m_downdelay; }
    void setDownDelay(double t) { m_downdelay = t; }
    double followon() const { return m_followon; }
    void setFollowon(double t) { m_followon = t; }

    QString upString() const { return cueFormattedTime(m_uptime); }
    QString upDelayString() const { return cueFormattedTime(m_updelay); }
    QString downString() const { return cueFormattedTime(m_downtime); }
    QString downDelayString() const { return cueFormattedTime(m_downdelay); }

    // Longest of (up wait + up) and (down wait + down); the follow-on does not count.
    double cueLength() const;
    // The "Up"/"Down" lines of the cue text.
    void addUpDownToAsciiString(QString &text) const;

    bool operator==(const QZCueTime &) const = default;

    static QZCueTime zeroCueTime();
    static QZCueTime cueTimeWithUpTimeDownTimeFollowTime(double up, double down, double follow);
    static QZCueTime cueTimeWithCueTimeRate(const QZCueTime &time, double rate);
    static QZCueTime cueTimeWithCueTimeFollowRate(const QZCueTime &time, double follow, double rate);
    static QZCueTime cueTimeWithString(const QString &text);

    // "0", or at most one fraction digit, "." as separator, no grouping.
    static QString cueFormattedFloat(float value);
    // "" below 0, else seconds, "m:ss.s" or "h:mm:ss.s".
    static QString cueFormattedTime(double seconds);
    // "" gives -1 (not set); "s", "m:s", "h:m:s" and "h:m:s:frames" (29.97 fps).
    static double secondsWithTimeString(const QString &text);
    // "" gives 0; never negative.
    static double secondsWithRequiredTimeString(const QString &text);
    static QString timeStringValueOfField(const QString &fieldText);
    static QString requiredTimeStringValueOfField(const QString &fieldText);
    // The one rule by which cue numbers are compared: closer than 0.001.
    static bool cueNumberMatchesNumber(double a, double b);

private:
    double m_uptime = 0;
    double m_downtime = 0;
    double m_updelay = -1;
    double m_downdelay = -1;
    double m_followon = -1;
};

} // namespace tessaline
