#pragma once

#include "cues/QZCue.h"

namespace tessaline {

// A group: a named channel selection with levels and no times, recalled to
// select and set its channels and referred to by cues as a preset group.
// Owned by the group list. Main thread.
class QZGroup : public QZCue
{
public:
    QZGroup(QZCueDocumentInterface *document, QZChannelsSetup *channelsSetup);
    explicit QZGroup(ForCopy tag) : QZCue(tag) {}
    static std::shared_ptr<QZGroup> groupWithDocumentChannelsSetup(QZCueDocumentInterface *document,
                                                                   QZChannelsSetup *channelsSetup);

    std::shared_ptr<QZCue> copy() const override;
    bool hasPresets() const override { return false; }
    // "number,what".
    void addCSVSummaryToMutableString(QString &text) const override;
    QString xmlIdentString() const override { return QStringLiteral("group"); }
    // "marked" only.
    void addDataToXMLRoot(CTXMLObject &root) const override;
};

} // namespace tessaline
