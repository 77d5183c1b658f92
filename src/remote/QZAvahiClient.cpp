/*
 * Loads the Avahi libraries at run time, connects to the daemon and owns the poll thread that
 * drives the connection. The factory builds the object in stages (libraries, poll object, client)
 * and hands it out only when all of them succeeded. The caller then creates its groups or browsers
 * and calls start() last. Teardown runs through the destructor at whatever stage the object has
 * reached, which is why each handle starts as null.
 */
#include "remote/QZAvahiClient.h"

#include <dlfcn.h>

namespace tessaline {

namespace {

// F is deduced from the Api member passed in, so the untyped address from dlsym takes the exact
// function type declared in Avahi's header.
template <typename F>
bool symbol(void *library, const char *name, F &target)
{
    target = reinterpret_cast<F>(dlsym(library, name));
    return target != nullptr;
}

} // namespace

// True only when both libraries opened and every function was found; the first failure ends the
// chain. Handles already opened stay in the members for the destructor to close.
bool QZAvahiClient::load(const char *clientLibrary, const char *commonLibrary)
{
    m_common = dlopen(commonLibrary, RTLD_NOW | RTLD_LOCAL);
    m_clientLibrary = m_common ? dlopen(clientLibrary, RTLD_NOW | RTLD_LOCAL) : nullptr;
    Api &a = m_api;
    return m_clientLibrary && symbol(m_common, "avahi_threaded_poll_new", a.pollNew) &&
           symbol(m_common, "avahi_threaded_poll_get", a.pollGet) &&
           symbol(m_common, "avahi_threaded_poll_start", a.pollStart) &&
           symbol(m_common, "avahi_threaded_poll_stop", a.pollStop) &&
           symbol(m_common, "avahi_threaded_poll_free", a.pollFree) && symbol(m_common, "avahi_strerror", a.strerror) &&
           symbol(m_common, "avahi_address_snprint", a.addressText) &&
           symbol(m_clientLibrary, "avahi_client_new", a.clientNew) &&
           symbol(m_clientLibrary, "avahi_client_free", a.clientFree) &&
           symbol(m_clientLibrary, "avahi_entry_group_new", a.groupNew) &&
           symbol(m_clientLibrary, "avahi_entry_group_add_service", a.addService) &&
           symbol(m_clientLibrary, "avahi_entry_group_commit", a.commit) &&
           symbol(m_clientLibrary, "avahi_service_browser_new", a.browserNew) &&
           symbol(m_clientLibrary, "avahi_service_resolver_new", a.resolverNew) &&
           symbol(m_clientLibrary, "avahi_service_resolver_free", a.resolverFree);
}

// Each early return destroys the partly built object, and the destructor releases just what had
// been made.
std::unique_ptr<QZAvahiClient> QZAvahiClient::clientWithReport(const Report &report, const QString &what,
                                                               const char *clientLibrary, const char *commonLibrary)
{
    std::unique_ptr<QZAvahiClient> c(new QZAvahiClient());
    if (!c->load(clientLibrary, commonLibrary)) {
        report(what + QStringLiteral(" not available: the Avahi client library could not be loaded"), 1);
        return nullptr;
    }
    c->m_poll = c->m_api.pollNew();
    int error = 0;
    // With no flags set, Avahi refuses to create a client when the daemon is not running, and that
    // failure is reported below.
    if (c->m_poll)
        c->m_client = c->m_api.clientNew(c->m_api.pollGet(c->m_poll), AvahiClientFlags(0), nullptr, nullptr, &error);
    if (!c->m_client) {
        report(what + QStringLiteral(" not available: ") + QString::fromUtf8(c->m_api.strerror(error)), 1);
        return nullptr;
    }
    return c;
}

// Can be called again: a running thread is not started twice, and a failed start is tried anew.
bool QZAvahiClient::start()
{
    if (!m_running)
        m_running = m_api.pollStart(m_poll) == 0;
    return m_running;
}

// The order matters: the thread must stop before the client it works on is freed, the client goes
// before the poll object it is attached to, and the libraries close last because the functions
// called here live in them.
QZAvahiClient::~QZAvahiClient()
{
    if (m_running)
        m_api.pollStop(m_poll);
    if (m_client)
        m_api.clientFree(m_client); // frees its groups, browsers and resolvers
    if (m_poll)
        m_api.pollFree(m_poll);
    if (m_clientLibrary)
        dlclose(m_clientLibrary);
    if (m_common)
        dlclose(m_common);
}

} // namespace tessaline
