/*
 * Copies a cue's levels and marks into flat arrays, one slot per level in channel order, and
 * writes them back by position. A layout array describes the slots as each channel's level count
 * followed by its subindices, so channels with subindices 0, 1 and 0 give 2, 0, 1, 1, 0. readCue
 * has to succeed before the other methods have anything to work on, and writeToCue expects a cue
 * of the same layout. The layout id changes whenever the layout does, so holders of an id can tell
 * that their positions are out of date.
 */
#include "playback/QZFlatLevels.h"

#include "cues/QZCue.h"
#include "cues/QZQChannel.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace tessaline {

void QZFlatLevels::reserveForPass()
{
    // Sizes the arrays for the largest cue accepted, so a later readCue with allowGrowth false
    // finds room. The layout needs one entry per channel on top of one per slot.
    m_layout.resize(size_t(kMaxChannels + kMaxSlots));
    m_levels.resize(size_t(kMaxSlots));
    m_marks.resize(size_t(kMaxSlots));
    m_parameters.resize(size_t(kMaxSlots));
}

bool QZFlatLevels::readCue(const QZCue &cue, bool allowGrowth)
{
    const QZCue::ChannelArray &channels = cue.channels();
    if (allowGrowth) {
        size_t total = 0;
        for (const QZQChannel &channel : channels)
            total += channel.levels().size();
        if (total <= size_t(kMaxSlots) && channels.size() <= size_t(kMaxChannels)) {
            // Growth only: max keeps room that an earlier reserveForPass or larger cue has made.
            m_layout.resize(std::max(m_layout.size(), channels.size() + total));
            m_levels.resize(std::max(m_levels.size(), total));
            m_marks.resize(std::max(m_marks.size(), total));
            m_parameters.resize(std::max(m_parameters.size(), total));
        }
    }
    const size_t slotRoom = std::min(m_levels.size(), size_t(kMaxSlots));
    size_t slot = 0;
    size_t k = 0;
    bool changed = false;
    bool fits = channels.size() <= size_t(kMaxChannels);
    for (size_t c = 0; fits && c < channels.size(); ++c) {
        const QZQLevelList &levels = channels[c].levels();
        // Tested before anything of this channel is written; the 1 is its count entry.
        if (slot + levels.size() > slotRoom || k + 1 + levels.size() > m_layout.size()) {
            fits = false;
            break;
        }
        // The layout is compared while it is written: an unchanged one keeps its id.
        const auto put = [&](qint64 value) {
            // Entries past the old length are leftovers and count as changed without being
            // compared.
            changed = changed || qsizetype(k) >= m_layoutLength || m_layout[k] != value;
            m_layout[k++] = value;
        };
        put(qint64(levels.size()));
        for (const QZQLevel &level : levels) {
            put(level.subindex());
            m_levels[slot] = level.level();
            m_marks[slot] = level.mark() ? 1 : 0;
            // Subindex 0 is flagged 0, and 1 or higher is flagged 1.
            m_parameters[slot] = level.subindex() >= 1 ? 1 : 0;
            ++slot;
        }
    }
    if (!fits) {
        // The layout may be half overwritten by now. Length 0 makes the next non-empty read count
        // as changed, and the new id invalidates the old one.
        m_slots = 0;
        m_layoutLength = 0;
        m_usable = false;
        m_layoutId = s_nextLayoutId.fetch_add(1);
        return false;
    }
    // The length test catches a cue that lost its last channels, where each entry written still
    // matches. After an unusable read the layout is examined again.
    changed = changed || qsizetype(k) != m_layoutLength || !m_usable;
    m_slots = qsizetype(slot);
    m_layoutLength = qsizetype(k);
    if (changed) {
        m_layoutId = s_nextLayoutId.fetch_add(1);
        // A channel that repeats a subindex matches by subindex, not by
        // position: such a layout is left to the cue's own operations.
        m_usable = true;
        // Walks from count to count. For subindices 0, 1, 1 the last is found already at offset 1
        // instead of 2, which makes the layout unusable.
        for (qsizetype i = 0; i < m_layoutLength && m_usable;) {
            const qint64 count = m_layout[size_t(i)];
            const auto first = m_layout.begin() + i + 1;
            for (qint64 a = 1; a < count && m_usable; ++a)
                m_usable = std::find(first, first + a, first[a]) == first + a;
            i += 1 + count;
        }
    }
    return m_usable;
}

void QZFlatLevels::writeToCue(QZCue &cue) const
{
    if (!m_usable)
        return;
    // Slots are matched by position alone, so the cue must still have the layout that was read.
    cue.readLevelsFromArrayInitialIndexMaxlength(std::span<const double>(m_levels.data(), size_t(m_slots)), 0,
                                                 qint64(m_slots));
    const QZCue::ChannelArray &channels = cue.channels();
    size_t slot = 0;
    for (size_t c = 0; c < channels.size() && slot < size_t(m_slots); ++c)
        for (const QZQLevel &level : channels[c].levels()) {
            if (slot >= size_t(m_slots))
                break;
            // Only marks that differ are set. The cue counts channels from 1, hence c + 1.
            if (level.mark() != (m_marks[slot] != 0))
                cue.setChannelSubindexMark(qint64(c) + 1, level.subindex(), m_marks[slot] != 0);
            ++slot;
        }
}

bool QZFlatLevels::sameLayoutAs(const QZFlatLevels &other) const
{
    // Compares the contents and not the ids. Checking the lengths first keeps std::equal inside
    // the other array.
    return m_usable && other.m_usable && m_layoutLength == other.m_layoutLength &&
           std::equal(m_layout.begin(), m_layout.begin() + m_layoutLength, other.m_layout.begin());
}

// Layout, id and parameter flags stay, so the cleared levels can still be written to the same cue.
void QZFlatLevels::clear()
{
    std::fill_n(m_levels.begin(), m_slots, 0.0);
    std::fill_n(m_marks.begin(), m_slots, quint8(0));
}

void QZFlatLevels::copyMarksFrom(const QZFlatLevels &other)
{
    // Copies by position up to the shorter of the two and does not compare layouts, so a mark only
    // lands on its own level when sameLayoutAs holds.
    std::memcpy(m_marks.data(), other.m_marks.data(), size_t(std::min(m_slots, other.m_slots)));
}

} // namespace tessaline
