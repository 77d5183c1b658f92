#include "document/QZShowSnapshot.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"

#include <algorithm>
#include <utility>

namespace tessaline {

QZShowSnapshot::QZShowSnapshot(std::shared_ptr<const QZCueList> cues) : m_list(std::move(cues)) {}

QZShowSnapshot::~QZShowSnapshot() = default;

bool QZShowSnapshot::copiedEveryCue() const
{
    return !m_list || m_next >= m_list->cues().size();
}

bool QZShowSnapshot::copyCues(Clock::duration budget)
{
    if (!m_list)
        return true;
    const auto &cues = m_list->cues();
    m_copies.resize(std::max(m_copies.size(), cues.size()));
    const Clock::time_point until =
        budget == Clock::duration::max() ? Clock::time_point::max() : Clock::now() + budget;
    while (m_next < cues.size()) {
        const QZCue &cue = *cues[m_next];
        std::shared_ptr<QZCue> copy;
        // The file leaves out the cue numbered 0 (the list's start).
        if (cue.number() != 0) {
            copy = cue.copy();
            // The copy is read on another thread: nothing of the show's.
            copy->setDocument(nullptr);
        }
        m_copies[m_next++] = std::move(copy);
        if (Clock::now() >= until)
            break;
    }
    if (!copiedEveryCue())
        return false;
    // A list that became shorter since an earlier start leaves copies over.
    m_copies.resize(cues.size());
    return true;
}

void QZShowSnapshot::restart(std::shared_ptr<const QZCueList> cues)
{
    m_list = std::move(cues);
    m_next = 0;
}

void QZShowSnapshot::setTree(CTXMLObject::Ptr root, CTXMLObject::Ptr cueListElement)
{
    m_root = std::move(root);
    m_cueListElement = std::move(cueListElement);
}

CTXMLObject::Ptr QZShowSnapshot::takeTree()
{
    if (m_cueListElement)
        for (auto &copy : m_copies) {
            if (copy)
                m_cueListElement->adoptChild(copy->xmlObject());
            // Each copy goes once its element is made: a big show's copies
            // are never all held twice over.
            copy.reset();
        }
    m_copies.clear();
    m_cueListElement.reset();
    return std::exchange(m_root, nullptr);
}

} // namespace tessaline
