#pragma once

#include "playback/QZPlaybackClock.h"
#include "remote/QZOSCMessage.h"

#include <memory>
#include <optional>

// Decides, for one show, what a received OSC message is, in a fixed order:
// an answer to an open question, the console's own addresses (keys, touch
// surface, commands, faders, the channel fast path), the show-control
// addresses when "respond_to_qlab" is on, a DMX level, then the show's user
// actions; a message nothing takes is forwarded through the OSC output.
// Address parts that become part of a command (channel numbers, DMX
// universe and slot) are checked before use and refused with a log line.
// Commands and levels that an open question keeps from running are logged
// (a stream of levels for one address once).
// Threads: main thread only (messages are posted there as they arrive).
namespace tessaline {

class QZOSCActions;
class QZOSCCommandExecutor;
class QZWarningAlert;
struct QZRemoteShow;

class QZOSCDispatcher
{
public:
    QZOSCDispatcher(QZRemoteShow &show, QZOSCActions &actions, QZOSCCommandExecutor &executor, QZWarningAlert &alert,
                    std::shared_ptr<const QZPlaybackClock> clock = QZPlaybackClock::steadyClock());

    void oscMessageReceived(const QZOSCMessage &message);
    void tessalineOSCMessageReceived(const QZOSCMessage &message);
    void tessalineCommandsOSCMessageReceivedCommands(const QZOSCMessage &message, const QString &commands);
    // "/cmd.tessaline" with the commands as its text argument.
    void tessalineCommandTextReceived(const QZOSCMessage &message);
    // The message with the value of a press (1) in place of its arguments.
    static QZOSCMessage pressed(const QZOSCMessage &message);
    void tessalineKeyOSCMessageReceived(const QZOSCMessage &message);
    void tessalineTouchOSCMessageReceived(const QZOSCMessage &message);

    // The minimum time between two starts of the same cue, in seconds.
    static constexpr double kRepeatedStartInterval = 0.5;

private:
    // YES when the show-control table took the message (or refused it).
    bool showControlMessageReceived(const QZOSCMessage &message);
    void runTemporaryAction(const QString &command, const QZOSCMessage &message);
    // Whether a level ignored while a question is open gets a log line: the
    // first of each address in a row does.
    bool isIgnoredLevelToLog(const QZOSCMessage &message);

    QZRemoteShow &m_show;
    QZOSCActions &m_actions;
    QZOSCCommandExecutor &m_executor;
    QZWarningAlert &m_alert;
    std::shared_ptr<const QZPlaybackClock> m_clock;
    double m_lastCueStarted = 0;
    // None until a start has been accepted.
    std::optional<double> m_lastCueStartedAtTime;
    QString m_lastIgnoredLevel;
};

} // namespace tessaline
