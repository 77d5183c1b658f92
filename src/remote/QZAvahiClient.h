#pragma once

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

#include <QString>

#include <functional>
#include <memory>

// A connection to the Avahi daemon with its own poll thread, for publishing
// and browsing DNS-SD services. libavahi-client is loaded at run time (only
// the declarations of its headers are used), so a machine without the library
// or without a running daemon gets one report line and no client.
// Threads: set up (groups, browsers) before start(); afterwards Avahi calls
// back on its poll thread, where the Avahi functions may be called. The
// destructor stops the poll thread, then frees the client and everything made
// from it.
namespace tessaline {

class QZAvahiClient
{
public:
    using Report = std::function<void(const QString &text, int level)>;

    // The functions taken from the libraries.
    struct Api
    {
        decltype(&avahi_threaded_poll_new) pollNew = nullptr;
        decltype(&avahi_threaded_poll_get) pollGet = nullptr;
        decltype(&avahi_threaded_poll_start) pollStart = nullptr;
        decltype(&avahi_threaded_poll_stop) pollStop = nullptr;
        decltype(&avahi_threaded_poll_free) pollFree = nullptr;
        decltype(&avahi_strerror) strerror = nullptr;
        decltype(&avahi_address_snprint) addressText = nullptr;
        decltype(&avahi_client_new) clientNew = nullptr;
        decltype(&avahi_client_free) clientFree = nullptr;
        decltype(&avahi_entry_group_new) groupNew = nullptr;
        decltype(&avahi_entry_group_add_service) addService = nullptr;
        decltype(&avahi_entry_group_commit) commit = nullptr;
        decltype(&avahi_service_browser_new) browserNew = nullptr;
        decltype(&avahi_service_resolver_new) resolverNew = nullptr;
        decltype(&avahi_service_resolver_free) resolverFree = nullptr;
    };

    // nullptr, after one report line, when Avahi cannot be reached.
    static std::unique_ptr<QZAvahiClient> clientWithReport(const Report &report, const QString &what,
                                                           const char *clientLibrary = "libavahi-client.so.3",
                                                           const char *commonLibrary = "libavahi-common.so.3");
    ~QZAvahiClient();
    QZAvahiClient(const QZAvahiClient &) = delete;
    QZAvahiClient &operator=(const QZAvahiClient &) = delete;

    const Api &api() const { return m_api; }
    AvahiClient *client() const { return m_client; }
    bool start();

private:
    QZAvahiClient() = default;
    bool load(const char *clientLibrary, const char *commonLibrary);

    Api m_api;
    void *m_common = nullptr;
    void *m_clientLibrary = nullptr;
    AvahiThreadedPoll *m_poll = nullptr;
    AvahiClient *m_client = nullptr;
    bool m_running = false;
};

} // namespace tessaline
