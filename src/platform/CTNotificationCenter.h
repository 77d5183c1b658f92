#pragma once

#include <QString>
#include <QVariantMap>

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Named notifications between services, documents and windows.
namespace tessaline {

// One notification: a name, the posting object (compared by identity only) and
// what travels with it: a typed payload (for example a status message) and/or
// a dictionary of values.
struct CTNotification
{
    QString name;
    const void *object = nullptr;
    std::any payload;
    QVariantMap userInfo;

    template <typename T>
    const T *payloadAs() const { return std::any_cast<T>(&payload); }
};

using CTNotificationHandler = std::function<void(const CTNotification &)>;

// The process-wide notification center.
// - post: delivers synchronously on the posting thread, to the observers
//   registered for that name (or for every name) and that object (or any).
// - postOnMainThread: queues the delivery to the main thread and returns; from
//   the main thread too it is delivered later, never inside the caller.
// - enqueueWhenIdle: delivers on the main thread once the pending events have
//   been handled, dropping later equal notifications until then (coalescing).
// Observers are keyed by an owner pointer, so an owner removes all of its
// registrations at once before it goes away. Any thread may call every
// operation; handlers run without the center's lock held, so they may post,
// add or remove observers. An observer removed while a delivery to it is
// already running on another thread may see that one delivery finish.
// A center must outlive the posts it has queued (the default one lives for
// the whole process).
class CTNotificationCenter
{
public:
    enum CoalesceMask { CoalesceNone = 0, CoalesceOnName = 1, CoalesceOnSender = 2 };

    static CTNotificationCenter &defaultCenter();

    CTNotificationCenter() = default;
    CTNotificationCenter(const CTNotificationCenter &) = delete;
    CTNotificationCenter &operator=(const CTNotificationCenter &) = delete;

    // An empty name observes every name; a null object observes every poster.
    void addObserver(const void *observer, const QString &name, const void *object,
                     CTNotificationHandler handler);
    void removeObserver(const void *observer);
    // An empty name or null object matches every registration of the observer.
    void removeObserver(const void *observer, const QString &name, const void *object);

    void postNotification(const CTNotification &notification);
    void postNotificationName(const QString &name, const void *object = nullptr,
                              const QVariantMap &userInfo = {});
    void postOnMainThread(CTNotification notification);
    void enqueueWhenIdle(CTNotification notification, int coalesceMask = CoalesceOnName | CoalesceOnSender);

    std::size_t observerCount() const;

private:
    struct Registration
    {
        const void *observer;
        QString name;
        const void *object;
        CTNotificationHandler handler;
        bool removed = false;
    };

    void flushIdleQueue();

    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<Registration>> m_registrations;
    std::vector<CTNotification> m_idleQueue;
    bool m_idleFlushScheduled = false;
};

} // namespace tessaline
