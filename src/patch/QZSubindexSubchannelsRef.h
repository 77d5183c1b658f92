#pragma once

#include <QList>

#include <memory>

namespace tessaline {

class QZSubchannel;

// One output slot of a channel: the subindex and every subchannel of any of
// the channel's parts that carries it, in part order. Shares the subchannels
// with their parts (so a slot the output thread still holds stays valid).
// Rebuilt by the channel on the main thread; read under the channels setup's lock.
class QZSubindexSubchannelsRef
{
public:
    using SubchannelList = QList<std::shared_ptr<QZSubchannel>>;

    explicit QZSubindexSubchannelsRef(qint64 subindex) : m_subindex(subindex) {}
    static std::shared_ptr<QZSubindexSubchannelsRef> subindexRefWithSubchannel(
        const std::shared_ptr<QZSubchannel> &subchannel);

    qint64 subindex() const { return m_subindex; }
    const SubchannelList &subchannels() const { return m_subchannels; }
    void addSubchannel(const std::shared_ptr<QZSubchannel> &subchannel) { m_subchannels.append(subchannel); }

private:
    qint64 m_subindex;
    SubchannelList m_subchannels;
};

} // namespace tessaline
