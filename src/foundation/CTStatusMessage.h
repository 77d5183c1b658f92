#pragma once

#include <QString>
#include <QtGlobal>

// A status text with its level, as the messages window receives it with
// "CTSTATUS_UPDATE_NOTIF". A value type; copied across threads.
namespace tessaline {

// The level proper sits in the low four bits; the higher bits are flags.
inline constexpr quint64 StatusLevelError = 1;         // failures and warnings
inline constexpr quint64 StatusLevelNotice = 2;        // information
inline constexpr quint64 StatusLevelExplanation = 4;
inline constexpr quint64 StatusLevelLogLine = 10;
inline constexpr quint64 StatusLevelFlaggedReport = 11;
inline constexpr quint64 StatusLevelMask = 15;
inline constexpr quint64 StatusNotLoggedBit = 16;      // not written to the log file
inline constexpr quint64 StatusInformUserBit = 32;     // the user is to be told
inline constexpr quint64 StatusCheckAlertBit = 64;     // the receiver shows a pending alert

// Levels as callers pass them: a level proper with its flags.
// A failure shown in the status display only.
inline constexpr quint64 StatusLevelStatusOnlyError = StatusNotLoggedBit | StatusLevelError; // 17
// Progress shown in the status display only: a step that failed, one that
// ended well, one under way.
inline constexpr quint64 StatusLevelProgressFailure = StatusNotLoggedBit | StatusLevelNotice; // 18
inline constexpr quint64 StatusLevelProgressOK = StatusNotLoggedBit | 3;                      // 19
inline constexpr quint64 StatusLevelProgress = StatusNotLoggedBit | StatusLevelExplanation;   // 20
// A failure the user is told about.
inline constexpr quint64 StatusLevelInformUserError = StatusInformUserBit | StatusLevelError; // 33
// A failure the user is told about, kept out of the log file.
inline constexpr quint64 StatusLevelInformUserStatusOnlyError = StatusInformUserBit | StatusLevelStatusOnlyError; // 49

class CTStatusMessage
{
public:
    CTStatusMessage() = default;
    CTStatusMessage(const QString &message, quint64 level);

    QString status() const { return m_status; } // null when there is no text
    void setStatus(const QString &status) { m_status = status; }
    quint64 level() const { return m_level; }
    void setLevel(quint64 level) { m_level = level; }
    bool shouldInformUser() const { return (m_level & StatusInformUserBit) != 0; }
    bool checkAndAlertUser() const { return (m_level & StatusCheckAlertBit) != 0; }

private:
    QString m_status;
    quint64 m_level = 0;
};

} // namespace tessaline
