#pragma once

#include <QString>

#include <functional>
#include <memory>

// Looks for DNS-SD services of one type through the Avahi daemon
// (QZAvahiClient) and resolves those the filter accepts to an IPv4 address
// and port. A machine without Avahi gets one report line; nothing is found.
// Threads: browse() and the destructor on the owner's thread; the filter,
// found and report functions run on Avahi's poll thread and must be
// thread-safe. The destructor stops that thread before anything goes.
namespace tessaline {

class QZAvahiClient;

class QZBonjourBrowser
{
public:
    using Filter = std::function<bool(const QString &name)>;
    using Found = std::function<void(const QString &name, const QString &address, quint16 port)>;
    using Report = std::function<void(const QString &text, int level)>;

    QZBonjourBrowser(const QString &type, Filter filter, Found found, Report report);
    ~QZBonjourBrowser();
    QZBonjourBrowser(const QZBonjourBrowser &) = delete;
    QZBonjourBrowser &operator=(const QZBonjourBrowser &) = delete;

    // Starts looking; asks Avahi only once (a failure is reported once).
    bool browse();

private:
    struct Callbacks;
    QString m_type;
    std::unique_ptr<Callbacks> m_callbacks;
    std::unique_ptr<QZAvahiClient> m_avahi;
    bool m_asked = false;
};

} // namespace tessaline
