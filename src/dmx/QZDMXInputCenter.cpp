/*
 * Merges DMX messages from several sources into one result per universe and posts the results to
 * observers. An incoming message is stamped, checked against the last one from its source and
 * merged with its universe under m_mergeLock, then queued under m_queueLock. One scheduled call
 * empties the queue, so a burst of messages costs one delivery. Where both locks are held,
 * m_mergeLock is taken first. Stopping discards queued results but leaves the known sources in
 * place.
 */
#include "dmx/QZDMXInputCenter.h"

#include "platform/CTNotificationCenter.h"
#include "platform/MainThread.h"

#include <algorithm>
#include <limits>

namespace tessaline {

namespace {

std::mutex sharedLock;
std::shared_ptr<QZDMXInputCenter> sharedCenter;

QZDMXInputCenter::MainThreadPerformer defaultPerformer()
{
    return [](std::function<void()> work) { performOnMainThread(std::move(work), false); };
}

} // namespace

QZDMXInputCenter::QZDMXInputCenter(std::shared_ptr<const QZPlaybackClock> clock, MainThreadPerformer perform)
    : m_clock(clock ? std::move(clock) : QZPlaybackClock::steadyClock()),
      m_perform(perform ? std::move(perform) : defaultPerformer())
{
}

QZDMXInputCenter::~QZDMXInputCenter()
{
    stopReceiving();
}

std::shared_ptr<QZDMXInputCenter> QZDMXInputCenter::sharedDMXInputCenter()
{
    const std::lock_guard guard(sharedLock);
    if (!sharedCenter)
        sharedCenter = std::make_shared<QZDMXInputCenter>();
    return sharedCenter;
}

void QZDMXInputCenter::closeSharedDMXInputCenter()
{
    std::shared_ptr<QZDMXInputCenter> closing;
    {
        const std::lock_guard guard(sharedLock);
        closing.swap(sharedCenter);
    }
    // Destroyed here or by the last pending delivery, outside sharedLock.
}

void QZDMXInputCenter::sharedMessgageReceived(const Message &message)
{
    sharedDMXInputCenter()->messgageReceived(message);
}

qint64 QZDMXInputCenter::queueSize()
{
    const auto center = sharedDMXInputCenter();
    const std::lock_guard guard(center->m_queueLock);
    return center->m_deliveryPending ? qint64(center->m_dmxReceivedQueue.size()) : 0;
}

bool QZDMXInputCenter::messgageReceived(const Message &message)
{
    if (!message)
        return false;
    const std::lock_guard guard(m_mergeLock);
    // The center's own clock replaces any earlier timestamp, so expiry compares times from one
    // clock.
    message->setTimestamp(m_clock->now());
    if (!m_sources) {
        // The very first message goes out as it came.
        m_sources = std::vector<Message>{message};
        addMessageToDMXReceivedQueue(message);
        return true;
    }
    matchMessage(message);
    // A late message ends here with m_sources untouched, as matchMessage filled separate lists.
    // The stored source keeps its old timestamp, so rejected messages do not keep it from
    // expiring.
    if (!moveMessageToMatching(message))
        return false;
    removeExpiredMessages(message);
    const Message merged = consolidateMatchingMessages();
    std::vector<Message> sources = m_matching;
    sources.insert(sources.end(), m_others.begin(), m_others.end());
    m_sources = std::move(sources);
    m_matching.clear();
    m_others.clear();
    addMessageToDMXReceivedQueue(merged);
    return true;
}

void QZDMXInputCenter::matchMessage(const Message &message)
{
    m_currentUniverse = message->receivedUniverse();
    m_matching.clear();
    m_others.clear();
    for (const Message &source : *m_sources)
        (source->receivedUniverse() == m_currentUniverse ? m_matching : m_others).push_back(source);
}

bool QZDMXInputCenter::moveMessageToMatching(const Message &message)
{
    const auto same = std::find_if(m_matching.begin(), m_matching.end(), [&](const Message &source) {
        return source->sourceID() == message->sourceID();
    });
    if (same == m_matching.end()) {
        m_matching.push_back(message);
        return true;
    }
    if (message->outOfSequenceForLastMessage(**same))
        return false;
    *same = message;
    return true;
}

// The new message is exempt, so the merge that follows has at least one source. Expiry is checked
// only as accepted messages arrive, and it covers the other universes too.
void QZDMXInputCenter::removeExpiredMessages(const Message &message)
{
    const double now = m_clock->now();
    const auto expired = [&](const Message &source) {
        return source != message && now - source->timestamp() >= kSourceTimeout;
    };
    std::erase_if(m_matching, expired);
    std::erase_if(m_others, expired);
}

// With sources at priorities 100, 150 and 150, top is 150: the two at 150 are merged and the one
// at 100 is ignored.
QZDMXInputCenter::Message QZDMXInputCenter::consolidateMatchingMessages() const
{
    // Only the sources at the highest priority take part, whatever their order.
    qint64 top = std::numeric_limits<qint64>::min();
    for (const Message &source : m_matching)
        top = std::max(top, source->priority());
    auto merged = std::make_shared<QZDMXReceivedMessage>();
    merged->zeroDMXData();
    merged->setReceivedUniverse(m_currentUniverse);
    merged->setPriority(m_matching.empty() ? 0 : top);
    for (const Message &source : m_matching) {
        if (source->priority() != top)
            continue;
        const auto lock = source->slotsLock();
        // Slots beyond a source's count are 0, so a short source adds nothing there.
        merged->mergeMessage(*source);
    }
    return merged;
}

void QZDMXInputCenter::addMessageToDMXReceivedQueue(const Message &message)
{
    bool startDelivery = false;
    {
        const std::lock_guard guard(m_queueLock);
        if (!m_enabled)
            return;
        addMessageToQueue(message);
        startDelivery = !m_deliveryPending;
        m_deliveryPending = true;
    }
    // m_queueLock is released by now, so a performer that runs the work at once can take it again
    // in emptyDMXReceivedQueue. shared_from_this needs the center to be owned by a shared_ptr.
    if (startDelivery) {
        // The call holds the merge alive until it has delivered.
        m_perform([self = shared_from_this()] { self->emptyDMXReceivedQueue(); });
    }
}

// Keeps one entry per universe, the newest. After messages for universes 1, 2 and 1 again, the
// queue holds the second one for 1, in the first one's place, and then the one for 2.
void QZDMXInputCenter::addMessageToQueue(const Message &message)
{
    const auto same = std::find_if(m_dmxReceivedQueue.begin(), m_dmxReceivedQueue.end(), [&](const Message &queued) {
        return queued->receivedUniverse() == message->receivedUniverse();
    });
    if (same != m_dmxReceivedQueue.end())
        *same = message;
    else
        m_dmxReceivedQueue.push_back(message);
}

void QZDMXInputCenter::emptyDMXReceivedQueue()
{
    std::vector<Message> taken;
    {
        const std::lock_guard guard(m_queueLock);
        // Cleared under the same lock that takes the queue, so a message arriving while this batch
        // is being posted schedules another delivery. It is cleared even when disabled; otherwise
        // nothing would be scheduled after a restart.
        m_deliveryPending = false;
        if (!m_enabled)
            return;
        taken.swap(m_dmxReceivedQueue);
    }
    for (const Message &message : taken)
        postReceivedDMXMessage(message);
}

void QZDMXInputCenter::postReceivedDMXMessage(const Message &message)
{
    CTNotification notification;
    notification.name = QString::fromLatin1(DMXReceivedNotification);
    notification.object = message.get();
    notification.payload = std::shared_ptr<const QZDMXReceivedMessage>(message);
    CTNotificationCenter::defaultCenter().postNotification(notification);
}

void QZDMXInputCenter::startReceiving()
{
    const std::lock_guard guard(m_queueLock);
    // Returning early when already enabled keeps the merges that are still waiting for delivery.
    if (m_enabled)
        return;
    m_dmxReceivedQueue.clear();
    m_enabled = true;
}

// m_deliveryPending is left as it is: a call already scheduled still runs, and after a quick
// restart it delivers what has been queued since.
void QZDMXInputCenter::stopReceiving()
{
    const std::lock_guard guard(m_queueLock);
    m_enabled = false;
    m_dmxReceivedQueue.clear();
}

bool QZDMXInputCenter::enabled() const
{
    const std::lock_guard guard(m_queueLock);
    return m_enabled;
}

std::vector<QZDMXInputCenter::Message> QZDMXInputCenter::sources() const
{
    const std::lock_guard guard(m_mergeLock);
    return m_sources.value_or(std::vector<Message>{});
}

std::vector<QZDMXInputCenter::Message> QZDMXInputCenter::dmxReceivedQueue() const
{
    const std::lock_guard guard(m_queueLock);
    return m_dmxReceivedQueue;
}

} // namespace tessaline
