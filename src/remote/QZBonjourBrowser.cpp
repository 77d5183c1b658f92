/*
 * Browses for services of one type and reports the IPv4 address and port of those whose name
 * passes the filter. browse() connects to Avahi, registers the browser and starts the poll thread.
 * From then on a new service goes from browsed() through the filter to a resolver, and resolved()
 * passes its result to the found function. The callbacks share one heap object, whose address
 * Avahi hands back as the user pointer, so it must outlive the client.
 */
#include "remote/QZBonjourBrowser.h"

#include "remote/QZAvahiClient.h"

namespace tessaline {

struct QZBonjourBrowser::Callbacks
{
    Filter filter;
    Found found;
    Report report;
    // Borrowed from the browser's client; browse() sets it before the poll thread can run a
    // callback.
    QZAvahiClient *avahi = nullptr;

    // Receives the outcome of one resolver started by browsed(). A result that is not IPv4 is
    // dropped without a report.
    static void resolved(AvahiServiceResolver *resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                         const char *name, const char *, const char *, const char *, const AvahiAddress *address,
                         uint16_t port, AvahiStringList *, AvahiLookupResultFlags, void *self)
    {
        auto &c = *static_cast<Callbacks *>(self);
        if (event == AVAHI_RESOLVER_FOUND && address && address->proto == AVAHI_PROTO_INET) {
            char text[AVAHI_ADDRESS_STR_MAX] = {};
            c.avahi->api().addressText(text, sizeof text, address);
            c.found(QString::fromUtf8(name), QString::fromLatin1(text), port);
        } else if (event == AVAHI_RESOLVER_FAILURE) {
            c.report(QStringLiteral("No %1 service found").arg(QString::fromUtf8(name)), 3);
        }
        // Nothing else keeps the resolver, so it is released here on success and failure alike;
        // those still pending at shutdown go with the client.
        c.avahi->api().resolverFree(resolver);
    }

    static void browsed(AvahiServiceBrowser *, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
                        const char *name, const char *type, const char *domain, AvahiLookupResultFlags, void *self)
    {
        auto &c = *static_cast<Callbacks *>(self);
        if (event == AVAHI_BROWSER_FAILURE)
            c.report(QStringLiteral("Did not search for %1 service").arg(QString::fromUtf8(type)), 3);
        // The event is tested first, so the filter runs only for newly seen services and not for
        // removals or failures, where there may be no name.
        if (event != AVAHI_BROWSER_NEW || !c.filter(QString::fromUtf8(name)))
            return;
        // Resolving on the interface and protocol of the announcement keeps the lookup on the
        // network where the service was seen.
        c.avahi->api().resolverNew(c.avahi->client(), interface, protocol, name, type, domain, AVAHI_PROTO_INET,
                                   AvahiLookupFlags(0), &Callbacks::resolved, self);
    }
};

QZBonjourBrowser::QZBonjourBrowser(const QString &type, Filter filter, Found found, Report report)
    : m_type(type)
    , m_callbacks(std::make_unique<Callbacks>(Callbacks{std::move(filter), std::move(found), std::move(report)}))
{
}

QZBonjourBrowser::~QZBonjourBrowser()
{
    m_avahi.reset(); // stops the poll thread before the callbacks go
}

// Makes one attempt; the flag is set before connecting, so a failed attempt is not repeated or
// reported again.
bool QZBonjourBrowser::browse()
{
    if (m_asked)
        return m_avahi != nullptr;
    m_asked = true;
    m_avahi = QZAvahiClient::clientWithReport(m_callbacks->report, QStringLiteral("OSC Bonjour browsing"));
    if (!m_avahi)
        return false;
    m_callbacks->avahi = m_avahi.get();
    const QByteArray type = m_type.toUtf8();
    // The null domain selects Avahi's default browsing domain.
    if (!m_avahi->api().browserNew(m_avahi->client(), AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, type.constData(), nullptr,
                                   AvahiLookupFlags(0), &Callbacks::browsed, m_callbacks.get())) {
        m_callbacks->report(QStringLiteral("Did not search for %1 service").arg(m_type), 3);
        m_avahi.reset();
        return false;
    }
    // Starting comes last because the browser must be registered before the poll thread runs;
    // doing it later would need the poll lock.
    return m_avahi->start();
}

} // namespace tessaline
