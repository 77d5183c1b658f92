/*
 * Implements a group as a cue whose marks say which of its levels belong to it. Marking, testing
 * and the decision on what to save run through anyLevel, the one walk over the level records. The
 * marks written here decide how QZGroupList treats the group when it is read back.
 */
#include "cues/QZGroup.h"

#include "foundation/CTXMLObject.h"
#include "patch/QZChannelsSetup.h"

namespace tessaline {

QZGroup::QZGroup(QZCueDocumentInterface *document, QZChannelsSetup *channelsSetup) : QZCue(document, channelsSetup)
{
    setWhen(std::nullopt);
}

std::shared_ptr<QZGroup> QZGroup::groupWithDocumentChannelsSetup(QZCueDocumentInterface *document,
                                                                 QZChannelsSetup *channelsSetup)
{
    return newWithTimes<QZGroup>(document, channelsSetup, -1, -1);
}

std::shared_ptr<QZCue> QZGroup::copy() const
{
    return copyAs<QZGroup>();
}

void QZGroup::addCSVSummaryToMutableString(QString &text) const
{
    addNumberAndWhatCSVLine(text);
}

void QZGroup::addDataToXMLRoot(CTXMLObject &root) const
{
    const QString marked = markedChannelString();
    // An empty "marked" is written if something is lit, because the reader marks the lit levels of
    // a group that lacks the element. With nothing lit there is nothing to mark, and it can be
    // left out.
    if (!marked.isEmpty() || !isBlackoutAtEverySubindex())
        root.addChildWithIdentData(QStringLiteral("marked"), marked);
}

template <typename Fn> bool QZGroup::anyLevel(Fn fn) const
{
    const ChannelArray &records = channels();
    for (size_t i = 0; i < records.size(); ++i)
        for (const QZQLevel &level : records[i].levels())
            if (fn(qint64(i) + 1, level))
                return true;
    return false;
}

void QZGroup::markLevelsAboveZero()
{
    anyLevel([this](qint64 channel, const QZQLevel &level) {
        setChannelSubindexMark(channel, level.subindex(), level.level() > 0);
        // Answering false keeps the walk going to the last level.
        return false;
    });
}

void QZGroup::markChannelsHighlightedIn(const QZChannelsSetup &setup)
{
    anyLevel([&](qint64 channel, const QZQLevel &level) {
        // Marks are added and not cleared here, unlike in markLevelsAboveZero.
        if (setup.highlightForChannelAtNumber(channel))
            setChannelSubindexMark(channel, level.subindex(), true);
        return false;
    });
}

bool QZGroup::marksNothing() const
{
    return !anyLevel([](qint64, const QZQLevel &level) { return level.mark(); });
}

bool QZGroup::isBlackoutAtEverySubindex() const
{
    return !anyLevel([](qint64, const QZQLevel &level) { return level.level() > 0; });
}

} // namespace tessaline
