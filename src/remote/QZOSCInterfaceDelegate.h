#pragma once

#include <QString>

// What the OSC input endpoint tells its owner. Threads: called on the receiving thread
// (the listen thread or a TCP connection's thread), never with the endpoint's
// lock held, so an implementation may ask the endpoint anything. Stopping the
// endpoint joins the receiving threads: an implementation must not block on
// the thread that stops it (hand work to the main thread without waiting).
namespace tessaline {

class QZOSCMessage;

class QZOSCInterfaceDelegate
{
public:
    virtual ~QZOSCInterfaceDelegate() = default;
    virtual void oscMessageReceived(const QZOSCMessage &message) = 0;
    // Levels: 0 diagnostic, 1 information, 2 warning, 3 error.
    virtual void oscInterfaceErrorLevel(const QString &text, int level) = 0;
};

} // namespace tessaline
