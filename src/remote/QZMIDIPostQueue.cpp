/*
 * Carries MIDI posts from the receiving thread to the main thread through a locked queue and a
 * posting thread. postMIDIReceived appends and wakes that thread, postReceivedMessages queues a
 * delivery for the front post, and the delivery announces it, removes it and wakes the thread for
 * the next. The delivering flag keeps it to one delivery at a time, so posts are announced in the
 * order they came.
 */
#include "remote/QZMIDIPostQueue.h"

#include "foundation/CTLog.h"
#include "platform/CTNotificationCenter.h"
#include "platform/MainThread.h"

namespace tessaline {

QZMIDIPostQueue::QZMIDIPostQueue()
    : m_shared(std::make_shared<Shared>())
{
    m_postingThread = std::thread([shared = m_shared] { postReceivedMessages(shared); });
}

QZMIDIPostQueue::~QZMIDIPostQueue()
{
    stopPostingMessages();
}

void QZMIDIPostQueue::postMIDIReceived(QZMIDIByteParser::Post &&post)
{
    bool report = false;
    {
        std::lock_guard lock(m_shared->lock);
        if (m_shared->queue.size() >= kMaximumWaiting) {
            // A flood is logged once: the flag stays set until a post fits again, and the next
            // drop after that logs anew.
            report = !std::exchange(m_shared->overflowReported, true);
        } else {
            m_shared->queue.push_back(std::move(post));
            m_shared->overflowReported = false;
        }
    }
    m_shared->changed.notify_all();
    if (report)
        CTLog::log(QStringLiteral("MIDI input: too many messages waiting, dropping"));
}

bool QZMIDIPostQueue::queueIsEmpty() const
{
    std::lock_guard lock(m_shared->lock);
    return m_shared->queue.empty();
}

void QZMIDIPostQueue::stopPostingMessages()
{
    {
        std::lock_guard lock(m_shared->lock);
        m_shared->keepPosting = false;
    }
    m_shared->changed.notify_all();
    // After a first stop the thread is no longer joinable, so the destructor may follow an
    // explicit stop.
    if (m_postingThread.joinable())
        m_postingThread.join();
}

QString QZMIDIPostQueue::notificationNameForType(int type)
{
    static const char *const names[] = {kControlReceived, kDataReceived, kMSCReceived, kMackieReceived,
                                        kTimecodeReceived};
    return type >= 0 && type <= 4 ? QLatin1String(names[type]) : QString();
}

void QZMIDIPostQueue::postMessageOnMainThread(const QZMIDIByteParser::Post &post)
{
    CTNotification n;
    std::visit(
        [&](const auto &p) {
            n.name = notificationNameForType(p.type());
            n.payload = p;
        },
        post);
    // A type outside 0 to 4 has no name and is dropped here.
    if (!n.name.isEmpty())
        CTNotificationCenter::defaultCenter().postNotification(n);
}

void QZMIDIPostQueue::postReceivedMessages(const std::shared_ptr<Shared> &shared)
{
    std::unique_lock lock(shared->lock);
    while (shared->keepPosting) {
        // The conditions are tested again after each wake, so a wake without new work just waits
        // once more.
        if (shared->queue.empty() || shared->delivering) {
            shared->changed.wait(lock);
            continue;
        }
        shared->delivering = true;
        lock.unlock();
        postToMainThread([shared] {
            std::unique_lock deliveryLock(shared->lock);
            if (!shared->keepPosting || shared->queue.empty())
                return;
            // The post is copied and the lock released before the announcement, so a handler may
            // call queueIsEmpty or postMIDIReceived without deadlock.
            const QZMIDIByteParser::Post post = shared->queue.front();
            deliveryLock.unlock();
            postMessageOnMainThread(post);
            deliveryLock.lock();
            shared->queue.pop_front();
            shared->delivering = false;
            deliveryLock.unlock();
            shared->changed.notify_all();
        });
        lock.lock();
    }
}

void QZMIDIPostQueue::observeMessages(const void *observer, const char *name,
                                      std::function<void(const QZMIDIMessage &)> handler)
{
    CTNotificationCenter::defaultCenter().addObserver(
        observer, QLatin1String(name), nullptr, [handler = std::move(handler)](const CTNotification &n) {
            // A payload of another type, such as a timecode, gives null and does not reach the
            // handler.
            if (const auto *message = n.payloadAs<QZMIDIMessage>())
                handler(*message);
        });
}

} // namespace tessaline
