#include "cues/QZCueListIndex.h"

#include "cues/QZCue.h"
#include "cues/QZCueTime.h"

#include <cmath>

namespace tessaline {

namespace {

constexpr float kNumberTolerance = 0.001f;

} // namespace

bool QZCueListIndex::isCurrent(const Cues &cues) const
{
    return m_valid && m_generation == QZCue::numberGeneration() && m_count == cues.size();
}

void QZCueListIndex::refresh(const Cues &cues)
{
    if (isCurrent(cues))
        return;
    m_byNumber.clear();
    m_positions.clear();
    m_positions.reserve(cues.size());
    m_sorted = true;
    for (size_t i = 0; i < cues.size(); ++i) {
        const QZCue *cue = cues[i].get();
        // A number that is not finite matches nothing and has no place in the order.
        if (std::isfinite(cue->number()))
            m_byNumber.emplace_hint(m_byNumber.end(), cue->number(), i);
        m_positions.emplace(cue, i);
        if (i > 0 && cue->compareNumber(*cues[i - 1]) < 0)
            m_sorted = false;
    }
    m_count = cues.size();
    m_generation = QZCue::numberGeneration();
    m_valid = true;
}

quint64 QZCueListIndex::upToDateGeneration(const Cues &cues)
{
    refresh(cues);
    return m_generation;
}

void QZCueListIndex::cueAppended(const Cues &cues, quint64 numberGeneration, quint64 numberChanges)
{
    // Only the new cue's number may have changed since the index was current.
    if (!m_valid || m_generation != numberGeneration || m_count + 1 != cues.size()
        || QZCue::numberGeneration() != numberGeneration + numberChanges) {
        m_valid = false;
        return;
    }
    const size_t position = cues.size() - 1;
    const QZCue *cue = cues[position].get();
    if (std::isfinite(cue->number()))
        m_byNumber.emplace(cue->number(), position);
    m_positions.emplace(cue, position);
    if (position > 0 && cue->compareNumber(*cues[position - 1]) < 0)
        m_sorted = false;
    m_count = cues.size();
    m_generation = QZCue::numberGeneration();
}

std::shared_ptr<QZCue> QZCueListIndex::cueForNumber(const Cues &cues, float number)
{
    if (!std::isfinite(number))
        return nullptr;
    refresh(cues);
    // Candidates lie within the tolerance (with a margin for float keys); the
    // one first in the list wins, as a walk would find it.
    size_t best = cues.size();
    const auto end = m_byNumber.upper_bound(number + 2 * kNumberTolerance);
    for (auto it = m_byNumber.lower_bound(number - 2 * kNumberTolerance); it != end; ++it)
        if (it->second < best && QZCue::cueMatchesNumber(*cues[it->second], number))
            best = it->second;
    return best < cues.size() ? cues[best] : nullptr;
}

qint64 QZCueListIndex::indexOfCue(const Cues &cues, const QZCue *cue)
{
    refresh(cues);
    const auto it = m_positions.find(cue);
    return it == m_positions.end() ? -1 : qint64(it->second);
}

bool QZCueListIndex::isSorted(const Cues &cues)
{
    refresh(cues);
    return m_sorted;
}

} // namespace tessaline
