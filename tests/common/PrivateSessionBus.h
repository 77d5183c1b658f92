#pragma once

#include "common/WaitFor.h"

#include <QProcess>
#include <QString>

namespace tessaline {

// A session bus of the test's own, made the one this process and its
// children use; answers its address (empty when it did not start).
inline QString startPrivateSessionBus(QProcess &bus)
{
    bus.setProgram(QStringLiteral("dbus-daemon"));
    bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    bus.start();
    if (!bus.waitForStarted() || !waitFor([&] { return bus.canReadLine(); }))
        return {};
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    return address;
}

} // namespace tessaline
