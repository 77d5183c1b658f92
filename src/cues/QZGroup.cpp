#include "cues/QZGroup.h"

#include "foundation/CTXMLObject.h"

namespace tessaline {

QZGroup::QZGroup(QZCueDocumentInterface *document, QZChannelsSetup *channelsSetup) : QZCue(document, channelsSetup)
{
    setWhen(std::nullopt);
}

std::shared_ptr<QZGroup> QZGroup::groupWithDocumentChannelsSetup(QZCueDocumentInterface *document,
                                                                 QZChannelsSetup *channelsSetup)
{
    auto group = std::make_shared<QZGroup>(document, channelsSetup);
    group->setUp(-1);
    group->setDown(-1);
    return group;
}

std::shared_ptr<QZCue> QZGroup::copy() const
{
    auto group = std::make_shared<QZGroup>(ForCopy{});
    group->setWithCue(*this);
    return group;
}

void QZGroup::addCSVSummaryToMutableString(QString &text) const
{
    addNumberAndWhatCSVLine(text);
}

void QZGroup::addDataToXMLRoot(CTXMLObject &root) const
{
    const QString marked = markedChannelString();
    if (!marked.isEmpty())
        root.addChildWithIdentData(QStringLiteral("marked"), marked);
}

} // namespace tessaline
