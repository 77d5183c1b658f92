#pragma once

#include <QString>

#include <functional>
#include <memory>

// Publishes one DNS-SD service (name, type, port) through the Avahi daemon
// (QZAvahiClient): a machine without Avahi gets one report line and the
// caller goes on.
// Threads: publish() and the destructor on the owner's thread; Avahi's poll
// thread calls the report function (which must be thread-safe) when the
// service cannot be registered. The destructor stops that thread first.
namespace tessaline {

class QZAvahiClient;

class QZBonjourPublisher
{
public:
    using Report = std::function<void(const QString &text, int level)>;

    // An empty domain publishes in the default domains.
    QZBonjourPublisher(const QString &name, const QString &type, const QString &domain, quint16 port, Report report,
                       const char *clientLibrary = "libavahi-client.so.3");
    ~QZBonjourPublisher();
    QZBonjourPublisher(const QZBonjourPublisher &) = delete;
    QZBonjourPublisher &operator=(const QZBonjourPublisher &) = delete;

    // True when the service was handed to the daemon; asks only once.
    bool publish();
    bool isPublished() const { return m_published; }

private:
    QString m_name;
    QString m_type;
    QString m_domain;
    quint16 m_port;
    std::shared_ptr<Report> m_report; // shared with the poll thread's callback
    const char *m_clientLibrary;
    std::unique_ptr<QZAvahiClient> m_avahi;
    bool m_asked = false;
    bool m_published = false;
};

} // namespace tessaline
