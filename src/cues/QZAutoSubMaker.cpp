/*
 * Turns the channel groups found in a patch into entries of a group list or a sub list. Both
 * makers build an empty list for the given owner and hand it to one shared filling routine, which
 * walks the group names and their channel lists in step by index. The maker itself is not changed
 * by this, so one maker can fill several lists.
 */
#include "cues/QZAutoSubMaker.h"

#include "cues/QZCue.h"
#include "cues/QZGroupList.h"
#include "cues/QZSubList.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTAttributedString.h"

namespace tessaline {

std::shared_ptr<QZAutoSubMaker> QZAutoSubMaker::subMakerWithChannelsSetup(QZChannelsSetup *channelsSetup)
{
    return std::make_shared<QZAutoSubMaker>(channelsSetup);
}

void QZAutoSubMaker::addGroupsToCueList(QZCueList &list) const
{
    // A list without a show to reach its patch through uses the maker's.
    const std::shared_ptr<QZChannelsSetup> listPatch = list.channelsSetup();
    // listPatch stays in scope for the whole loop, so the raw pointer taken from it remains valid
    // while cues are created.
    QZChannelsSetup *patch = listPatch ? listPatch.get() : channelsSetup();
    for (qsizetype i = 0; i < groupList().size(); ++i) {
        const QList<qint64> &channels = channelList().at(i);
        if (channels.isEmpty())
            continue;
        const std::shared_ptr<QZCue> cue =
            list.cueForCueNumberCreateChannelsSetup(static_cast<float>(channels.first()), true, patch);
        if (!cue)
            continue;
        cue->setWhat(CTAttributedString(groupList().at(i), CTTextAttributes::fontWithTextColor(QStringLiteral("Helvetica"), 10)));
        for (qint64 channel : channels) {
            cue->setChannelSubindexLevel(channel, 0, 100.0f);
            cue->setChannelSubindexMark(channel, 0, true);
        }
    }
}

std::shared_ptr<QZGroupList> QZAutoSubMaker::makeGroupListWithOwner(QZCueDocumentInterface *owner) const
{
    auto list = std::make_shared<QZGroupList>(owner);
    addGroupsToCueList(*list);
    return list;
}

std::shared_ptr<QZSubList> QZAutoSubMaker::makeSubListWithOwner(QZCueDocumentInterface *owner) const
{
    auto list = std::make_shared<QZSubList>(owner);
    addGroupsToCueList(*list);
    return list;
}

} // namespace tessaline
