#pragma once

#include "cues/QZQChannel.h"

#include <QtGlobal>

#include <atomic>
#include <vector>

namespace tessaline {

// A cue's channel records (channel n is element n - 1) and a stamp of what
// they hold: the records can be changed only through write(), which gives
// them a stamp never used before (by any cue), so while a cue's stamp is the
// one a copy of it was made at, its records still hold what the copy holds.
// The temporary copy's snapshot then skips comparing a big show's levels.
// Threads: the records as the cue's note says (QZCue). The stamp is atomic:
// a level applied on a receive thread under the document's lock takes a new
// one while the main thread may read another cue's.
class QZCueChannelRecords
{
public:
    using ChannelArray = std::vector<QZQChannel>;

    QZCueChannelRecords() = default;
    QZCueChannelRecords(const QZCueChannelRecords &) = delete;
    QZCueChannelRecords &operator=(const QZCueChannelRecords &) = delete;

    const ChannelArray &read() const { return m_records; }
    // Every change of the records starts here: a new stamp, then the records.
    ChannelArray &write()
    {
        m_stamp.store(newStamp(), std::memory_order_relaxed);
        return m_records;
    }
    quint64 stamp() const { return m_stamp.load(std::memory_order_relaxed); }

private:
    static quint64 newStamp() { return s_lastStamp.fetch_add(1, std::memory_order_relaxed) + 1; }

    inline static std::atomic<quint64> s_lastStamp{0};
    ChannelArray m_records;
    std::atomic<quint64> m_stamp{newStamp()};
};

} // namespace tessaline
