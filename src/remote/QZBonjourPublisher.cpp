/*
 * Registers one service with the Avahi daemon and keeps the connection open, since the daemon
 * withdraws the service when its client goes. publish() connects, fills and commits an entry
 * group, then starts the poll thread. Errors seen during setup are reported directly, while later
 * ones, such as a name collision, arrive through groupChanged() on the poll thread.
 */
#include "remote/QZBonjourPublisher.h"

#include "remote/QZAvahiClient.h"

namespace tessaline {

namespace {

// The user pointer is the Report object held by the publisher. Other states are normal progress
// and stay silent.
void groupChanged(AvahiEntryGroup *, AvahiEntryGroupState state, void *report)
{
    if (state == AVAHI_ENTRY_GROUP_COLLISION || state == AVAHI_ENTRY_GROUP_FAILURE)
        (*static_cast<QZBonjourPublisher::Report *>(report))(QStringLiteral("OSC Bonjour did not publish service"), 3);
}

} // namespace

QZBonjourPublisher::QZBonjourPublisher(const QString &name, const QString &type, const QString &domain, quint16 port,
                                       Report report, const char *clientLibrary)
    : m_name(name)
    , m_type(type)
    , m_domain(domain)
    , m_port(port)
    , m_report(std::make_shared<Report>(std::move(report)))
    , m_clientLibrary(clientLibrary)
{
}

QZBonjourPublisher::~QZBonjourPublisher()
{
    m_avahi.reset(); // stops the poll thread before the report goes
}

// A second call gives the stored result without contacting the daemon, even after a failure.
bool QZBonjourPublisher::publish()
{
    if (m_asked)
        return m_published;
    m_asked = true;
    m_avahi = QZAvahiClient::clientWithReport(*m_report, QStringLiteral("OSC Bonjour"), m_clientLibrary);
    if (!m_avahi)
        return false;
    const QZAvahiClient::Api &a = m_avahi->api();
    AvahiEntryGroup *group = a.groupNew(m_avahi->client(), &groupChanged, m_report.get());
    const QByteArray name = m_name.toUtf8();
    const QByteArray type = m_type.toUtf8();
    const QByteArray domain = m_domain.toUtf8();
    // The steps run in order and stop at the first failure: without a group nothing is added, and
    // a group is not committed unless its service was accepted.
    if (!group ||
        a.addService(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AvahiPublishFlags(0), name.constData(), type.constData(),
                     domain.isEmpty() ? nullptr : domain.constData(), nullptr, m_port, nullptr) < 0 ||
        a.commit(group) < 0) {
        (*m_report)(QStringLiteral("OSC Bonjour did not publish service"), 3);
        // Freeing the client also frees the group, so the group needs no cleanup of its own.
        m_avahi.reset();
        return false;
    }
    m_published = m_avahi->start();
    return m_published;
}

} // namespace tessaline
