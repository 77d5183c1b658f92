#include "dmx/QZArtPollReplyRecordList.h"

#include "platform/CTNotificationCenter.h"

#include <algorithm>

namespace tessaline {

QZArtPollReplyRecordList::QZArtPollReplyRecordList() : m_snapshot(std::make_shared<const Records>())
{
}

void QZArtPollReplyRecordList::publish(Records records)
{
    std::shared_ptr<const Records> next = std::make_shared<const Records>(std::move(records));
    {
        const std::lock_guard guard(m_snapshotLock);
        m_snapshot.swap(next);
    }
    // The old snapshot is released here, outside the lock.
}

bool QZArtPollReplyRecordList::addPollReply(DMXInputPackets::Bytes reply, quint32 senderAddress, double now)
{
    const auto record = QZArtPollReplyRecord::artPollReplyRecordWithPollReply(reply, senderAddress, now);
    if (!record)
        return false;
    {
        const std::lock_guard guard(m_lock);
        Records records = *replyList();
        auto same = std::find_if(records.begin(), records.end(),
                                 [&](const QZArtPollReplyRecord &r) { return r.matchesRecord(*record); });
        if (same != records.end()) {
            // A refresh keeps what the console set on or learnt of the node.
            QZArtPollReplyRecord refreshed = *record;
            refreshed.keepConsoleStateFrom(*same);
            *same = std::move(refreshed);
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
    Records records = *replyList();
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

bool QZArtPollReplyRecordList::setNodeDisabled(quint32 address, bool disabled)
{
    const std::lock_guard guard(m_lock);
    Records records = *replyList();
    const auto node = std::find_if(records.begin(), records.end(), [address](const QZArtPollReplyRecord &r) {
        return r.netOrderIPV4Address() == address;
    });
    if (node == records.end())
        return false;
    node->setDisabled(disabled);
    publish(std::move(records));
    return true;
}

template <typename Match, typename Change>
bool QZArtPollReplyRecordList::changeFirstMatching(Match match, Change change)
{
    const std::lock_guard guard(m_lock);
    Records records = *replyList();
    for (QZArtPollReplyRecord &record : records) {
        const int port = match(record);
        if (port < 0)
            continue;
        if (!change(record, port))
            return false;
        publish(std::move(records));
        return true;
    }
    return false;
}

bool QZArtPollReplyRecordList::addTODDataSender(DMXInputPackets::Bytes todData, quint32 sender)
{
    const bool taken = changeFirstMatching(
        [&](const QZArtPollReplyRecord &r) { return r.matchesTODDataSender(todData, sender); },
        [&](QZArtPollReplyRecord &r, int port) {
            r.setDeviceListForPortTodData(port, todData);
            return true;
        });
    if (taken)
        post(ArtRdmTODUpdatedNotification);
    return taken;
}

bool QZArtPollReplyRecordList::artRDMReceivedSender(DMXInputPackets::Bytes artRdm, quint32 sender)
{
    const DMXInputPackets::Bytes response = artRdm.subspan(std::min<std::size_t>(artRdm.size(), DMXInputPackets::kArtRdmHeaderLength));
    const bool taken = changeFirstMatching(
        [&](const QZArtPollReplyRecord &r) { return r.matchesRDMMessageSender(artRdm, sender); },
        [&](QZArtPollReplyRecord &r, int port) { return r.receivedRDMForPortRdmData(port, response); });
    if (taken)
        post(ArtRdmDataUpdatedNotification);
    return taken;
}

void QZArtPollReplyRecordList::postPollUpdate() const
{
    post(ArtPollUpdatedNotification);
}

void QZArtPollReplyRecordList::post(const char *name) const
{
    CTNotification notification;
    notification.name = QString::fromLatin1(name);
    notification.object = this;
    CTNotificationCenter::defaultCenter().postOnMainThread(std::move(notification));
}

} // namespace tessaline
