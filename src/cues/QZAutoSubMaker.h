#pragma once

#include "cues/QZGroupExtractor.h"

#include <memory>

namespace tessaline {

class QZCueDocumentInterface;
class QZCueList;
class QZGroupList;
class QZSubList;

// Makes one group or sub per group name of the patch, numbered by the group's
// first channel, holding every channel of the group at full and marked.
// Owns nothing beyond the extractor's lists; main thread.
class QZAutoSubMaker : public QZGroupExtractor
{
public:
    using QZGroupExtractor::QZGroupExtractor;

    static std::shared_ptr<QZAutoSubMaker> subMakerWithChannelsSetup(QZChannelsSetup *channelsSetup);

    // An entry of the group's number that exists already is reused.
    void addGroupsToCueList(QZCueList &list) const;
    std::shared_ptr<QZGroupList> makeGroupListWithOwner(QZCueDocumentInterface *owner) const;
    std::shared_ptr<QZSubList> makeSubListWithOwner(QZCueDocumentInterface *owner) const;
};

} // namespace tessaline
