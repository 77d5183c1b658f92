#pragma once

#include "cues/QZCueList.h"

namespace tessaline {

class QZLiveCue;

// The show's submasters: a cue list of QZSub records numbered from 0, which
// mixes every sub into the show's sub and inhibit buffer cues.
// Owned by the show document. Edited on the main thread; the mixing runs on
// the output thread under the document's live-state lock, which every change
// of membership (QZCueList) and of a sub's levels and marks takes.
class QZSubList : public QZCueList
{
public:
    explicit QZSubList(QZCueDocumentInterface *owner);

    std::shared_ptr<QZCueList> copy() const override;
    float numberForInitialCue() const override { return 0; }
    std::shared_ptr<QZCue> createCueWithDocumentChannelsSetupUptimeDowntime(QZCueDocumentInterface *document,
                                                                            QZChannelsSetup *setup, float up,
                                                                            float down) const override;
    bool classMatchesCue(const QZCue &cue) const override;
    bool classMatchesCueForMerge(const QZCue &cue) const override { return classMatchesCue(cue); }

    QString xmlIdentString() const override { return QStringLiteral("subs"); }
    static std::shared_ptr<QZCueList> cueListWithXMLObjectChannelsOwner(const CTXMLObject &element,
                                                                        QZChannelsSetup *setup, QZCueDocumentInterface *owner);
    // Master levels come from the file only for the first show opened (see
    // TessalineAppDelegate); otherwise inhibitive subs stand at 100.
    void addCuesFromXMLObjectMerging(const CTXMLObject &element, bool merging) override;
    std::shared_ptr<QZCueListParser> parserForClass() override;
    bool shouldSaveXML() const override { return hasEntriesToSave(); }

    // Mixes every sub into the buffers (the caller has cleared the sub buffer
    // to 0 and the inhibit buffer to 100); master is the subs master, 1 = full.
    void updateSubBufferCueInhibitBufferCueLiveCueMaster(QZCue &subBuffer, QZCue &inhibitBuffer,
                                                         QZCue *liveCue, double master) const;
    // Records the combined look of all subs into the cue; its marked levels stay.
    void recordToSubBufferCue(QZCue &cue) const;
    // Inhibitive subs to 100, the others to 0.
    void clearMasterLevels();
    float masterLevelForSubNamed(const QString &name) const;
    // The first line of the sub's "what" text; null when there is no such sub.
    QString descriptionForSubNamed(const QString &name) const;

protected:
    QString asciiEnabledKey() const override { return QStringLiteral("ascii_subs_enabled"); }
};

} // namespace tessaline
