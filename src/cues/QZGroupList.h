#pragma once

#include "cues/QZCueList.h"

namespace tessaline {

// The show's groups: a cue list of QZGroup records numbered from 0, without
// default times. Owned by the show document. Main thread.
class QZGroupList : public QZCueList
{
public:
    explicit QZGroupList(QZCueDocumentInterface *owner);

    std::shared_ptr<QZCueList> copy() const override;
    float numberForInitialCue() const override { return 0; }
    float defaultUpTime() const override { return -1; }
    void setDefaultUpTime(float) override {}
    float defaultDownTime() const override { return -1; }
    void setDefaultDownTime(float) override {}
    std::shared_ptr<QZCue> createCueWithDocumentChannelsSetupUptimeDowntime(QZCueDocumentInterface *document,
                                                                            QZChannelsSetup *setup, float up,
                                                                            float down) const override;
    bool classMatchesCue(const QZCue &cue) const override;
    bool classMatchesCueForMerge(const QZCue &cue) const override { return classMatchesCue(cue); }

    QString xmlIdentString() const override { return QStringLiteral("groups"); }
    static std::shared_ptr<QZCueList> cueListWithXMLObjectChannelsOwner(const CTXMLObject &element,
                                                                        QZChannelsSetup *setup, QZCueDocumentInterface *owner);
    void addCuesFromXMLObjectMerging(const CTXMLObject &element, bool merging) override;
    std::shared_ptr<QZCueListParser> parserForClass() override;
    // Only when it holds more than its placeholder.
    bool shouldSaveXML() const override { return hasEntriesToSave(); }
    // Each group that marks nothing holds its levels above zero: how groups
    // read from a text or a file that keeps no marks are taken.
    void takeLitLevelsOfUnmarkedGroups();

protected:
    QString asciiEnabledKey() const override { return QStringLiteral("ascii_groups_enabled"); }

private:
    static void takeLitLevelsOfUnmarkedGroup(QZCue &entry);
};

} // namespace tessaline
