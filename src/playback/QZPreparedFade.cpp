/*
 * Gathers in one constructor what a fade start reads. Targets, HTP flags and slot parts get the
 * same length, so one slot number fits all three.
 */
#include "playback/QZPreparedFade.h"

#include "cues/QZChannelLevelRef.h"
#include "cues/QZCue.h"
#include "cues/QZPart.h"
#include "playback/SlotsChangingAtStart.h"

#include <algorithm>
#include <unordered_map>

namespace tessaline {

namespace {
constexpr qint64 kMaxSlots = 2048;
}

QZPreparedFade::QZPreparedFade(std::shared_ptr<const QZCue> cue, ChannelLevelRefs refs, const Parts *parts,
                               QZChannelsSetup *setup)
    : m_cue(std::move(cue)), m_refs(std::move(refs))
{
    if (m_cue) {
        m_number = m_cue->number();
        m_time = m_cue->cuetime();
        m_flat.readCue(*m_cue, true);
    }
    // The references name the cue's own parts, so this map leads from each of those to its private
    // copy; m_parts owns the copies that m_slotParts points at.
    std::unordered_map<const QZPart *, QZPart *> copyOf;
    if (parts) {
        m_parts.reserve(parts->size());
        for (const auto &part : *parts) {
            m_parts.append(part ? part->copy() : nullptr);
            copyOf.emplace(part.get(), m_parts.back().get());
        }
    }
    // References past the limit get no slot: 3,000 of them give 2,048 slots.
    const size_t slots = size_t(std::min<qint64>(m_refs.size(), kMaxSlots));
    m_targets.reserve(slots);
    m_htp.reserve(slots);
    for (size_t i = 0; i < slots; ++i) {
        m_targets.push_back(m_refs[qsizetype(i)]->level());
        m_htp.push_back(m_refs[qsizetype(i)]->htp() ? 1 : 0);
    }
    if (setup)
        m_atStart = slotsChangingAtStart(*setup, qint64(slots));
    m_slotParts.assign(slots, nullptr);
    // A slot whose part is not in the list keeps nullptr, the main part.
    for (size_t i = 0; i < m_slotParts.size() && parts; ++i)
        if (const auto found = copyOf.find(m_refs[qsizetype(i)]->part().get()); found != copyOf.end())
            m_slotParts[i] = found->second;
}

std::shared_ptr<const QZPreparedFade> QZPreparedFade::stepWithCue(std::shared_ptr<const QZCue> cue)
{
    if (!cue)
        return nullptr;
    auto refs = cue->allChannelLevelsIncludingNonIntensityIfMarked();
    const auto &parts = cue->parts();
    // Held here so the patch lives through the constructor, which takes a plain pointer.
    const auto setup = cue->channelsSetup();
    return std::make_shared<const QZPreparedFade>(cue, std::move(refs), &parts, setup.get());
}

} // namespace tessaline
