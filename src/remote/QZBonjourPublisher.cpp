#include "remote/QZBonjourPublisher.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

#include <dlfcn.h>

namespace tessaline {

// The library handles, the functions taken from them, and the live objects.
// Only the declarations of the Avahi headers are used; the code is loaded.
struct QZBonjourPublisher::Avahi
{
    void *common = nullptr;
    void *client = nullptr;
    decltype(&avahi_threaded_poll_new) pollNew = nullptr;
    decltype(&avahi_threaded_poll_get) pollGet = nullptr;
    decltype(&avahi_threaded_poll_start) pollStart = nullptr;
    decltype(&avahi_threaded_poll_stop) pollStop = nullptr;
    decltype(&avahi_threaded_poll_free) pollFree = nullptr;
    decltype(&avahi_strerror) strerror = nullptr;
    decltype(&avahi_client_new) clientNew = nullptr;
    decltype(&avahi_client_free) clientFree = nullptr;
    decltype(&avahi_entry_group_new) groupNew = nullptr;
    decltype(&avahi_entry_group_add_service) addService = nullptr;
    decltype(&avahi_entry_group_commit) commit = nullptr;

    AvahiThreadedPoll *poll = nullptr;
    AvahiClient *avahiClient = nullptr;
    bool pollRunning = false;
    Report report;

    ~Avahi()
    {
        if (pollRunning)
            pollStop(poll);
        if (avahiClient)
            clientFree(avahiClient); // frees its entry groups too
        if (poll)
            pollFree(poll);
        if (client)
            dlclose(client);
        if (common)
            dlclose(common);
    }

    template <typename F>
    bool load(void *library, const char *name, F &target)
    {
        target = reinterpret_cast<F>(dlsym(library, name));
        return target != nullptr;
    }

    bool open(const char *clientLibrary, const char *commonLibrary)
    {
        common = dlopen(commonLibrary, RTLD_NOW | RTLD_LOCAL);
        client = common ? dlopen(clientLibrary, RTLD_NOW | RTLD_LOCAL) : nullptr;
        return client && load(common, "avahi_threaded_poll_new", pollNew) &&
               load(common, "avahi_threaded_poll_get", pollGet) && load(common, "avahi_threaded_poll_start", pollStart) &&
               load(common, "avahi_threaded_poll_stop", pollStop) && load(common, "avahi_threaded_poll_free", pollFree) &&
               load(common, "avahi_strerror", strerror) && load(client, "avahi_client_new", clientNew) &&
               load(client, "avahi_client_free", clientFree) && load(client, "avahi_entry_group_new", groupNew) &&
               load(client, "avahi_entry_group_add_service", addService) &&
               load(client, "avahi_entry_group_commit", commit);
    }

    static void groupChanged(AvahiEntryGroup *, AvahiEntryGroupState state, void *self)
    {
        if (state == AVAHI_ENTRY_GROUP_COLLISION || state == AVAHI_ENTRY_GROUP_FAILURE)
            static_cast<Avahi *>(self)->report(QStringLiteral("OSC Bonjour did not publish service"), 3);
    }
};

QZBonjourPublisher::QZBonjourPublisher(const QString &name, const QString &type, const QString &domain, quint16 port,
                                       Report report, const char *clientLibrary, const char *commonLibrary)
    : m_name(name)
    , m_type(type)
    , m_domain(domain)
    , m_port(port)
    , m_report(std::move(report))
    , m_clientLibrary(clientLibrary)
    , m_commonLibrary(commonLibrary)
{
}

QZBonjourPublisher::~QZBonjourPublisher() = default;

bool QZBonjourPublisher::publish()
{
    if (m_avahi)
        return m_published;
    m_avahi = std::make_unique<Avahi>();
    Avahi &a = *m_avahi;
    a.report = m_report;
    if (!a.open(m_clientLibrary, m_commonLibrary)) {
        m_report(QStringLiteral("OSC Bonjour not available: the Avahi client library could not be loaded"), 1);
        return false;
    }
    a.poll = a.pollNew();
    int error = 0;
    a.avahiClient = a.poll ? a.clientNew(a.pollGet(a.poll), AvahiClientFlags(0), nullptr, nullptr, &error) : nullptr;
    if (!a.avahiClient) {
        m_report(QStringLiteral("OSC Bonjour not available: ") + QString::fromUtf8(a.strerror(error)), 1);
        return false;
    }
    AvahiEntryGroup *group = a.groupNew(a.avahiClient, &Avahi::groupChanged, &a);
    const QByteArray name = m_name.toUtf8();
    const QByteArray type = m_type.toUtf8();
    const QByteArray domain = m_domain.toUtf8();
    if (!group ||
        a.addService(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AvahiPublishFlags(0), name.constData(), type.constData(),
                     domain.isEmpty() ? nullptr : domain.constData(), nullptr, m_port, nullptr) < 0 ||
        a.commit(group) < 0) {
        m_report(QStringLiteral("OSC Bonjour did not publish service"), 3);
        return false;
    }
    a.pollRunning = a.pollStart(a.poll) == 0;
    m_published = true;
    return true;
}

} // namespace tessaline
