/*
 * Runs the HTTP sharing server on the port and interface from the preferences and tells where it
 * can be reached. start keeps the server in m_server only once it listens, so a set m_server means
 * that sharing is running. The server is given the router, which asks back through
 * netSharingAddress for the address to use on its gateway page. The descriptions use the running
 * server when there is one, and otherwise the settings that the next start would read.
 */
#include "app/QZNetSharingService.h"

#include "foundation/CTLog.h"
#include "platform/CTUserDefaults.h"

namespace tessaline {

QZNetSharingService::QZNetSharingService(QZHTTPRouter::Windows windows, QZNetSharingController::Options options)
    : m_router(std::move(windows), [this] { return netSharingAddress(); })
    , m_options(options)
{
}

QZNetSharingService::~QZNetSharingService()
{
    // Cleared before stop(), which passes its opposite to the server. Stopping here also destroys
    // the server while m_router, to which it was given a pointer, still exists.
    m_stopAlertWanted = false;
    stop();
}

bool QZNetSharingService::start()
{
    const qint64 port = CTUserDefaults::standardUserDefaults().integerForKey(QStringLiteral("net_sharing_port"));
    // The range is checked on the 64-bit value, before it is narrowed to int: 4294967376 would
    // otherwise turn into port 80.
    if (port < 0 || port > 65535) {
        CTLog::reportStatusLevel(QStringLiteral("HTTP sharing: %1 is not a port.").arg(port), StatusLevelError);
        return false;
    }
    QZNetSharingController::Options options = m_options;
    // The interface chosen in the preferences, not every one, unless "Any
    // Interface" is chosen.
    const QString chosen =
        CTUserDefaults::standardUserDefaults().stringForKey(QStringLiteral("preferred_netsharing_ip"));
    // The preference counts only while the options leave the address at AnyIPv4; a specific
    // address given to the constructor wins.
    if (options.bindAddress == QHostAddress(QHostAddress::AnyIPv4) && !chosen.isEmpty()
        && chosen != QLatin1String("0.0.0.0")) {
        const QHostAddress address(chosen);
        // Text that does not parse has no IPv4 protocol either, so host names are refused along
        // with IPv6 addresses.
        if (address.protocol() != QAbstractSocket::IPv4Protocol) {
            CTLog::reportStatusLevel(QStringLiteral("HTTP sharing: \"%1\" is not an IPv4 address.").arg(chosen),
                                     StatusLevelError);
            return false;
        }
        options.bindAddress = address;
    }
    auto server = std::make_unique<QZNetSharingController>(&m_router, int(port), options);
    if (!server->beginNetSharing()) {
        CTLog::reportStatusLevel(QStringLiteral("HTTP sharing could not listen on %1 port %2.")
                                     .arg(options.bindAddress.toString())
                                     .arg(port),
                                 StatusLevelError);
        return false;
    }
    // Until here the server is a local, so a failed start destroys it and leaves m_server as it
    // was.
    m_server = std::move(server);
    return true;
}

void QZNetSharingService::stop()
{
    if (!m_server)
        return;
    // The server has to be told before the reset, which destroys it.
    m_server->setStopAlertDisplayed(!m_stopAlertWanted);
    m_server.reset();
}

QString QZNetSharingService::servedAddressDescription() const
{
    // A running server describes its real address, even when the preferences have changed since it
    // started. Without one the order is that of start: the constructor's address, then the chosen
    // interface, then every interface, as in "port 8080 of every interface".
    if (m_server) {
        const bool everywhere = m_server->listeningAddress() == QHostAddress(QHostAddress::AnyIPv4);
        return QStringLiteral("http://%1%2")
            .arg(m_server->internetAddressPortString(), everywhere ? QStringLiteral(" and every interface") : QString());
    }
    const CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    const QString chosen = d.stringForKey(QStringLiteral("preferred_netsharing_ip"));
    const qint64 port = d.integerForKey(QStringLiteral("net_sharing_port"));
    if (m_options.bindAddress != QHostAddress(QHostAddress::AnyIPv4))
        return QStringLiteral("http://%1:%2").arg(m_options.bindAddress.toString()).arg(port);
    if (chosen.isEmpty() || chosen == QLatin1String("0.0.0.0"))
        return QStringLiteral("port %1 of every interface").arg(port);
    return QStringLiteral("http://%1:%2").arg(chosen).arg(port);
}

bool QZNetSharingService::servesThisComputerOnly() const
{
    if (m_server)
        return m_server->listeningAddress().isLoopback();
    if (m_options.bindAddress != QHostAddress(QHostAddress::AnyIPv4))
        return m_options.bindAddress.isLoopback();
    const QString chosen =
        CTUserDefaults::standardUserDefaults().stringForKey(QStringLiteral("preferred_netsharing_ip"));
    return QHostAddress(chosen).isLoopback();
}

QString QZNetSharingService::netSharingAddress() const
{
    // Empty while no server runs, which is also what the router then gets.
    return m_server ? m_server->internetAddressPortString() : QString();
}

} // namespace tessaline
