#include "dmx/QZArtPollReplyRecordList.h"

#include "platform/CTNotificationCenter.h"

#include <algorithm>

namespace tessaline {

QZArtPollReplyRecordList::QZArtPollReplyRecordList() : m_snapshot(std::make_shared<const Records>())
{
}

void QZArtPollReplyRecordList::publish(Records records)
{
    m_snapshot.store(std::make_shared<const Records>(std::move(records)));
}

bool QZArtPollReplyRecordList::addPollReply(DMXInputPackets::Bytes reply, quint32 senderAddress, double now)
{
    const auto record = QZArtPollReplyRecord::artPollReplyRecordWithPollReply(reply, senderAddress, now);
    if (!record)
        return false;
    {
        const std::lock_guard guard(m_lock);
        Records records = *m_snapshot.load();
        auto same = std::find_if(records.begin(), records.end(),
                                 [&](const QZArtPollReplyRecord &r) { return r.matchesRecord(*record); });
        if (same != records.end()) {
            // A refresh keeps what the console set on the node.
            const bool disabled = same->disabled();
            *same = *record;
            same->setDisabled(disabled);
        } else {
            records.push_back(*record);
        }
        publish(std::move(records));
    }
    postPollUpdate();
    return true;
}

void QZArtPollReplyRecordList::cleanupExpiredReplies(double now)
{
    const std::lock_guard guard(m_lock);
    Records records = *m_snapshot.load();
    std::erase_if(records, [now](QZArtPollReplyRecord &r) { return r.isExpiredAtTime(now); });
    publish(std::move(records));
}

void QZArtPollReplyRecordList::removeAll()
{
    {
        const std::lock_guard guard(m_lock);
        publish({});
    }
    postPollUpdate();
}

void QZArtPollReplyRecordList::postPollUpdate() const
{
    CTNotification notification;
    notification.name = QString::fromLatin1(ArtPollUpdatedNotification);
    notification.object = this;
    CTNotificationCenter::defaultCenter().postOnMainThread(std::move(notification));
}

} // namespace tessaline
