/*
 * Keeps a list of registrations and a queue of idle notifications under one mutex, and hands each
 * posted notification to the registrations that match it. The main-thread and idle routes also end
 * in postNotification, which gathers its matches under the lock and calls them after releasing it.
 * Registrations are shared pointers, so one already gathered outlives its removal from the list.
 */
#include "platform/CTNotificationCenter.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>

namespace tessaline {

CTNotificationCenter &CTNotificationCenter::defaultCenter()
{
    static CTNotificationCenter center;
    return center;
}

void CTNotificationCenter::addObserver(const void *observer, const QString &name, const void *object,
                                       CTNotificationHandler handler)
{
    // Calling an empty std::function would throw in the middle of a delivery.
    if (!handler)
        return;
    auto registration = std::make_shared<Registration>(
        Registration{observer, name, object, std::move(handler)});
    std::lock_guard guard(m_lock);
    // Duplicates are kept: an owner registered twice for one name is called twice per post.
    m_registrations.push_back(std::move(registration));
}

void CTNotificationCenter::removeObserver(const void *observer)
{
    removeObserver(observer, QString(), nullptr);
}

void CTNotificationCenter::removeObserver(const void *observer, const QString &name, const void *object)
{
    std::lock_guard guard(m_lock);
    auto matches = [&](const std::shared_ptr<Registration> &r) {
        // A registration for any object (null) stays when a specific object is given.
        const bool hit = r->observer == observer && (name.isEmpty() || r->name == name)
            && (object == nullptr || r->object == object);
        if (hit)
            r->removed = true; // a delivery already gathered skips it
        return hit;
    };
    m_registrations.erase(std::remove_if(m_registrations.begin(), m_registrations.end(), matches),
                          m_registrations.end());
}

void CTNotificationCenter::postNotification(const CTNotification &notification)
{
    // Works on a snapshot, so an observer added by a handler misses the notification being
    // delivered.
    std::vector<std::shared_ptr<Registration>> targets;
    {
        std::lock_guard guard(m_lock);
        for (const auto &r : m_registrations) {
            if ((r->name.isEmpty() || r->name == notification.name)
                && (r->object == nullptr || r->object == notification.object))
                targets.push_back(r);
        }
    }
    for (const auto &r : targets) {
        {
            // Checked again before each call, since an earlier handler may have removed this one.
            // The mutex is not recursive, so it is released before the handler runs.
            std::lock_guard guard(m_lock);
            if (r->removed)
                continue;
        }
        r->handler(notification);
    }
}

void CTNotificationCenter::postNotificationName(const QString &name, const void *object,
                                                const QVariantMap &userInfo)
{
    postNotification(CTNotification{name, object, {}, userInfo});
}

void CTNotificationCenter::postOnMainThread(CTNotification notification)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr) {
        postNotification(notification);
        return;
    }
    postToMainThread([this, n = std::move(notification)] { postNotification(n); });
}

void CTNotificationCenter::enqueueWhenIdle(CTNotification notification, int coalesceMask)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr) {
        postNotification(notification);
        return;
    }
    {
        std::lock_guard guard(m_lock);
        if (coalesceMask != CoalesceNone) {
            for (const CTNotification &queued : m_idleQueue) {
                // Payload and userInfo are not compared: of two equal notifications, the first
                // one's contents are delivered.
                const bool sameName = !(coalesceMask & CoalesceOnName) || queued.name == notification.name;
                const bool sameSender = !(coalesceMask & CoalesceOnSender) || queued.object == notification.object;
                if (sameName && sameSender)
                    return;
            }
        }
        m_idleQueue.push_back(std::move(notification));
        // One flush empties the whole queue, so later arrivals only join it.
        if (m_idleFlushScheduled)
            return;
        m_idleFlushScheduled = true;
    }
    // A zero timer fires once the events already pending have been handled.
    postToMainThread([this] { QTimer::singleShot(0, QCoreApplication::instance(), [this] { flushIdleQueue(); }); });
}

void CTNotificationCenter::flushIdleQueue()
{
    std::vector<CTNotification> pending;
    {
        std::lock_guard guard(m_lock);
        pending.swap(m_idleQueue);
        // Cleared together with the swap, so a notification enqueued by a handler below schedules
        // a flush of its own.
        m_idleFlushScheduled = false;
    }
    for (const CTNotification &n : pending)
        postNotification(n);
}

std::size_t CTNotificationCenter::observerCount() const
{
    std::lock_guard guard(m_lock);
    // Counts registrations, not distinct owners.
    return m_registrations.size();
}

} // namespace tessaline
