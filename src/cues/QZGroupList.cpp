#include "cues/QZGroupList.h"

#include "cues/QZGroup.h"

namespace tessaline {

QZGroupList::QZGroupList(QZCueDocument *owner) : QZCueList(owner)
{
    m_defaultDelay = 0;
}

std::shared_ptr<QZCueList> QZGroupList::copy() const
{
    auto list = std::make_shared<QZGroupList>(document());
    copyCuesInto(*list);
    return list;
}

std::shared_ptr<QZCue> QZGroupList::createCueWithDocumentChannelsSetupUptimeDowntime(QZCueDocument *document,
                                                                                     QZChannelsSetup *setup, float,
                                                                                     float) const
{
    return QZGroup::groupWithDocumentChannelsSetup(document, setup);
}

bool QZGroupList::classMatchesCue(const QZCue &cue) const
{
    return dynamic_cast<const QZGroup *>(&cue) != nullptr;
}

} // namespace tessaline
