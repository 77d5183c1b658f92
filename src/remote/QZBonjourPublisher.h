#pragma once

#include <QString>

#include <functional>
#include <memory>

// Publishes one DNS-SD service (name, type, port) through the Avahi daemon.
// libavahi-client is loaded at run time: a machine without the library or
// without a running daemon gets one report line and the caller goes on.
// Threads: publish() and the destructor on the owner's thread; Avahi's own
// poll thread calls the report function (which must be thread-safe) when the
// service cannot be registered. The destructor stops that thread first.
namespace tessaline {

class QZBonjourPublisher
{
public:
    using Report = std::function<void(const QString &text, int level)>;

    // An empty domain publishes in the default domains.
    QZBonjourPublisher(const QString &name, const QString &type, const QString &domain, quint16 port, Report report,
                       const char *clientLibrary = "libavahi-client.so.3",
                       const char *commonLibrary = "libavahi-common.so.3");
    ~QZBonjourPublisher();
    QZBonjourPublisher(const QZBonjourPublisher &) = delete;
    QZBonjourPublisher &operator=(const QZBonjourPublisher &) = delete;

    // True when the service was handed to the daemon.
    bool publish();
    bool isPublished() const { return m_published; }

private:
    struct Avahi;
    QString m_name;
    QString m_type;
    QString m_domain;
    quint16 m_port;
    Report m_report;
    const char *m_clientLibrary;
    const char *m_commonLibrary;
    std::unique_ptr<Avahi> m_avahi;
    bool m_published = false;
};

} // namespace tessaline
