/*
 * Caches one appearance per channel box, together with the levels it was made from. A levels
 * refresh compares the new context with the stored one: if something shared by the boxes differs
 * it redoes them all, otherwise it compares each box's levels and redoes those that moved. Both
 * ways store the context for the next comparison.
 */
#include "app/QZChannelBoxLooks.h"

#include "document/QZChannelBox.h"
#include "document/QZCueDocument.h"

#include <mutex>

namespace tessaline {

bool QZChannelBoxLooks::sameShared(const QZChannelBoxContext &a, const QZChannelBoxContext &b)
{
    // Anything that alters boxes without showing in their own levels has to be compared here; a
    // new context field of that kind left out would leave stale looks on the screen.
    return a.source == b.source && a.setup == b.setup && a.groups == b.groups && a.curq == b.curq &&
           a.prevq == b.prevq && a.nextq == b.nextq && a.subq == b.subq && a.isubq == b.isubq &&
           a.marksOverrideSubs == b.marksOverrideSubs && a.dimStaticOutChannels == b.dimStaticOutChannels &&
           a.subindex == b.subindex && a.numberOfChannels == b.numberOfChannels &&
           a.levelDisplayMode == b.levelDisplayMode && a.liveMode == b.liveMode && a.inCueMode == b.inCueMode &&
           a.cueMasterLevel == b.cueMasterLevel && a.masterLevel == b.masterLevel &&
           a.displayChannelColors == b.displayChannelColors;
}

void QZChannelBoxLooks::refreshAll(QZCueDocument &document, const std::vector<QZChannelBox> &boxes,
                                   const QZChannelBoxContext &context)
{
    m_looks.resize(boxes.size());
    m_inputs.resize(boxes.size());
    std::lock_guard live(document.liveStateLock());
    for (size_t i = 0; i < boxes.size(); ++i) {
        m_inputs[i] = channelBoxLevels(boxes[i].channel(), context);
        m_looks[i] = channelBoxAppearance(boxes[i], context, m_inputs[i]);
    }
    m_workedOut += boxes.size();
    m_context = context;
    m_haveContext = true;
}

const std::vector<size_t> &QZChannelBoxLooks::refreshLevels(QZCueDocument &document,
                                                            const std::vector<QZChannelBox> &boxes,
                                                            const QZChannelBoxContext &context)
{
    m_changed.clear();
    // Any of these makes the stored looks useless for comparison: no refresh yet, another number
    // of boxes, channel colours, or a change in what the boxes share.
    const bool all = !m_haveContext || m_looks.size() != boxes.size() || context.displayChannelColors ||
                     !sameShared(context, m_context);
    if (all) {
        // refreshAll takes the live-state lock itself, so this path returns before the lock below
        // is taken.
        refreshAll(document, boxes, context);
        m_changed.reserve(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i)
            m_changed.push_back(i);
        return m_changed;
    }
    std::lock_guard live(document.liveStateLock());
    for (size_t i = 0; i < boxes.size(); ++i) {
        const QZChannelBoxLevels levels = channelBoxLevels(boxes[i].channel(), context);
        if (levels == m_inputs[i])
            continue;
        m_inputs[i] = levels;
        // The patch state, number and colour bar stay (they follow no level
        // of this subindex; colour bars make every refresh a full one).
        channelBoxLevelsAppearance(boxes[i], context, levels, m_looks[i]);
        m_changed.push_back(i);
    }
    m_workedOut += m_changed.size();
    m_context = context;
    // The list is a member that the next refresh overwrites, so a caller that needs it longer has
    // to copy it.
    return m_changed;
}

void QZChannelBoxLooks::clear()
{
    // The count of boxes worked out is kept, as it runs over the object's whole life.
    m_looks.clear();
    m_inputs.clear();
    m_changed.clear();
    m_context = QZChannelBoxContext();
    m_haveContext = false;
}

} // namespace tessaline
