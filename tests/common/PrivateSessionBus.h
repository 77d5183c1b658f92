#pragma once

#include "common/WaitFor.h"

#include <QProcess>
#include <QString>

namespace tessaline {

// A session bus of the test's own; answers its address (empty when it did
// not start).
inline QString startSessionBus(QProcess &bus, int timeoutMs = kEventWaitMs)
{
    bus.setProgram(QStringLiteral("dbus-daemon"));
    bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    bus.start();
    if (!bus.waitForStarted() || !waitFor([&] { return bus.canReadLine(); }, timeoutMs))
        return {};
    return QString::fromUtf8(bus.readLine()).trimmed();
}

// The same, made the one this process and its children use.
inline QString startPrivateSessionBus(QProcess &bus)
{
    const QString address = startSessionBus(bus);
    if (!address.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    return address;
}

} // namespace tessaline
