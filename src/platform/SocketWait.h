#pragma once

#include <QtGlobal>

#include <chrono>

#include <netinet/in.h>

namespace tessaline {

// Waits until fd is ready for the given poll events or wakeFd is signalled,
// retrying when a signal interrupts the wait. True when fd is ready; false on
// timeout, wake or error. A negative timeout waits without end.
bool waitForDescriptor(int fd, short events, int wakeFd, std::chrono::milliseconds timeout);

// Signals a wake descriptor made by makeWakeDescriptor(); never blocks.
void signalWakeDescriptor(int wakeFd);

// The local port a socket descriptor is bound to, 0 when none.
quint16 descriptorLocalPort(int fd);

// An IPv4 socket address; the address in network order, the port in host order.
sockaddr_in socketAddress(quint32 address, quint16 port);

// An eventfd, or -1 (logged by the caller) when the system refuses one.
int makeWakeDescriptor();

} // namespace tessaline
