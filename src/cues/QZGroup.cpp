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
    if (!marked.isEmpty())
        root.addChildWithIdentData(QStringLiteral("marked"), marked);
}

} // namespace tessaline
