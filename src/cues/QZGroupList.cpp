/*
 * Adapts the cue list to groups and reads them from the show file. Reading builds each entry in
 * steps: text, levels, marks, and last a fallback that marks the lit levels of a group without
 * marks. The same fallback can be run over the whole list for sources that keep no marks.
 */
#include "cues/QZGroupList.h"

#include "cues/QZCueListParser.h"
#include "cues/QZGroup.h"
#include "foundation/CTXMLObject.h"

namespace tessaline {

QZGroupList::QZGroupList(QZCueDocumentInterface *owner) : QZCueList(owner)
{
    m_defaultDelay = 0;
}

std::shared_ptr<QZCueList> QZGroupList::copy() const
{
    auto list = std::make_shared<QZGroupList>(document());
    copyCuesInto(*list);
    return list;
}

std::shared_ptr<QZCue> QZGroupList::createCueWithDocumentChannelsSetupUptimeDowntime(QZCueDocumentInterface *document,
                                                                                     QZChannelsSetup *setup, float,
                                                                                     float) const
{
    // The two times are ignored, since groups have none.
    return QZGroup::groupWithDocumentChannelsSetup(document, setup);
}

bool QZGroupList::classMatchesCue(const QZCue &cue) const
{
    return dynamic_cast<const QZGroup *>(&cue) != nullptr;
}

// ---- persistence ----

std::shared_ptr<QZCueList> QZGroupList::cueListWithXMLObjectChannelsOwner(const CTXMLObject &element,
                                                                          QZChannelsSetup *, QZCueDocumentInterface *owner)
{
    auto list = std::make_shared<QZGroupList>(owner);
    // The list is new, so the entries are read without merging.
    list->addCuesFromXMLObjectMerging(element, false);
    return list;
}

std::shared_ptr<QZCueListParser> QZGroupList::parserForClass()
{
    return QZCueListParser::parserWithGroupListChannelsSetupAllowPatchTranslations(
        unownedSelf(), channelsSetup(), false, nullptr);
}

void QZGroupList::addCuesFromXMLObjectMerging(const CTXMLObject &element, bool merging)
{
    for (const auto &item : element.allChildrenWithIdent(QStringLiteral("group"))) {
        const auto group = entryForElement(*item);
        if (group)
            readWhatFromElement(*group, *item);
        // The level text is parsed even when the element gave no group entry; the steps after it
        // need one and are skipped.
        if (const auto ascii = item->oneChildWithIdent(QStringLiteral("ascii"))) {
            auto parser = configuredParser(merging);
            // Only a merge lets the parser mark what it sets. In a plain read the marks come from
            // the "marked" element or the fallback below.
            parser->setMarkChannelsWithLevels(merging);
            parser->processPartialString(ascii->data());
        }
        if (!group)
            continue;
        // Levels come before marks, and the fallback comes last because it looks at the levels now
        // in place.
        readExactLevelsFromElement(*group, *item, merging);
        readMarkedFromElement(*group, *item, merging);
        // Written without marks (by an older version or another program):
        // the group holds what it has lit.
        if (!item->oneChildWithIdent(QStringLiteral("marked")))
            takeLitLevelsOfUnmarkedGroup(*group);
    }
    // Sorted once after the loop, when the entries are all in.
    sortCues();
}

void QZGroupList::takeLitLevelsOfUnmarkedGroups()
{
    for (const auto &group : cues())
        takeLitLevelsOfUnmarkedGroup(*group);
}

void QZGroupList::takeLitLevelsOfUnmarkedGroup(QZCue &entry)
{
    // A group with even one mark is left as it is, so running this twice changes nothing more.
    // Entries that are not groups are passed over.
    if (auto *group = dynamic_cast<QZGroup *>(&entry); group && group->marksNothing())
        group->markLevelsAboveZero();
}

} // namespace tessaline
