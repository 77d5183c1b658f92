#pragma once

#include "cues/QZCue.h"

namespace tessaline {

class QZChannelsSetup;

// A group: a named channel selection with levels and no times, recalled to
// select and set its channels and referred to by cues as a preset group.
// What the group holds are the levels it marks: a group at a level, a cue
// including it and an update set those and no others. Owned by the group
// list. Main thread.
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
    // "marked" only; written empty for a group that marks nothing but holds
    // levels, so that it is not read as a group written without marks.
    void addDataToXMLRoot(CTXMLObject &root) const override;

    // The group holds the levels above zero it has, and no others.
    void markLevelsAboveZero();
    // The group holds every level of the channels highlighted in the patch,
    // besides what it held.
    void markChannelsHighlightedIn(const QZChannelsSetup &setup);
    bool marksNothing() const;

private:
    // Calls fn(channel, level) for each level record until fn answers true;
    // answers whether one did. fn may change the level's mark.
    template <typename Fn> bool anyLevel(Fn fn) const;
    bool isBlackoutAtEverySubindex() const;
};

} // namespace tessaline
