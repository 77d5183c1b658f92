#pragma once

#include <QString>

// What the OSC input endpoint tells its owner. Called on the receiving thread
// (the listen thread or a TCP connection's thread), never with the endpoint's
// lock held, so an implementation may stop the endpoint or wait on the main
// thread.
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
