/*
 * Mixes the subs into the output buffers, records their combined look into a cue, and reads them
 * back from XML. In both mixing and recording a sub's master percent becomes a factor, and the sub
 * then goes one of two ways: an ordinary one adds its levels to a working look, an inhibitive one
 * lowers a separate set of limits. Entries that are not subs are passed over. The resting level
 * follows from this split: 0 for an ordinary sub, 100 for an inhibitive one.
 */
#include "cues/QZSubList.h"

#include "cues/QZCueDocumentInterface.h"
#include "cues/QZCueListParser.h"
#include "cues/QZDocumentSession.h"
#include "cues/QZSub.h"
#include "foundation/CTXMLObject.h"
#include "platform/CTNumberText.h"

namespace tessaline {

QZSubList::QZSubList(QZCueDocumentInterface *owner) : QZCueList(owner)
{
    m_defaultup = 0;
    m_defaultdown = 0;
    m_defaultDelay = 0;
}

std::shared_ptr<QZCueList> QZSubList::copy() const
{
    auto list = std::make_shared<QZSubList>(document());
    list->m_defaultup = m_defaultup;
    list->m_defaultdown = m_defaultdown;
    copyCuesInto(*list);
    return list;
}

std::shared_ptr<QZCue> QZSubList::createCueWithDocumentChannelsSetupUptimeDowntime(QZCueDocumentInterface *,
                                                                                   QZChannelsSetup *setup, float,
                                                                                   float) const
{
    // The document and times passed in are ignored in favour of the list's own, so a new sub
    // follows the list's defaults whoever asks for it.
    return QZSub::subWithDocumentChannelsSetupUptimeDowntime(document(), setup, defaultUpTime(), defaultDownTime());
}

bool QZSubList::classMatchesCue(const QZCue &cue) const
{
    return dynamic_cast<const QZSub *>(&cue) != nullptr;
}

void QZSubList::updateSubBufferCueInhibitBufferCueLiveCueMaster(QZCue &subBuffer, QZCue &inhibitBuffer,
                                                                QZCue *liveCue, double master) const
{
    for (const auto &cue : cues()) {
        const auto *sub = dynamic_cast<const QZSub *>(cue.get());
        if (!sub)
            continue;
        // A sub at 50 with the subs master at 0.5 mixes at 0.25; an independent one ignores the
        // subs master and mixes at 0.5.
        double factor = sub->masterLevel() / 100.0;
        if (!sub->independent())
            factor *= master;
        const float p = float(factor);
        // Handled before the test for zero below, since an inhibitive sub at 0 limits the most and
        // must not be skipped.
        if (sub->inhibitive()) {
            inhibitBuffer.copyInhibitiveLevelsFromCueAtPercentNimode(*sub, p, sub->nonIntensityMode());
            continue;
        }
        if (factor <= 0)
            continue;
        // Here only the intensities are scaled into the sub buffer. The other parameters go
        // straight to the live cue, with no factor, as soon as the sub is above 0.
        if (sub->nonIntensitySetsLive()) {
            subBuffer.copyIntensityLevelsFromCueAtPercent(*sub, p);
            if (liveCue)
                liveCue->copyNonIntensityLevelsFromCue(*sub);
            if (document())
                document()->sendCurrentCueToDMXInterface();
        } else {
            subBuffer.copyLevelsFromCueAtPercentNimodeSkipMyMarkedSetMarks(*sub, p, sub->nonIntensityMode(), false,
                                                                          sub->nonIntensityMode());
        }
    }
}

void QZSubList::recordToSubBufferCue(QZCue &cue) const
{
    // The look and the limits are built on two copies, so the cue itself stays unchanged until
    // both are complete.
    const auto working = cue.copy();
    working->clearLevelsForSubindex(-2);
    const auto inhibit = cue.copy();
    inhibit->clearLevelsForSubindex(-3);
    for (const auto &entry : cues()) {
        const auto *sub = dynamic_cast<const QZSub *>(entry.get());
        if (!sub)
            continue;
        // Unlike the mixing above, no subs master comes in here, so independent subs need no
        // separate case.
        const float factor = float(sub->masterLevel() / 100.0);
        if (sub->inhibitive())
            inhibit->copyInhibitiveLevelsFromCueAtPercentNimode(*sub, factor, sub->nonIntensityMode());
        else if (sub->masterLevel() > 0)
            working->copyLevelsFromCueAtPercentNimodeSkipMyMarkedSetMarks(*sub, factor, sub->nonIntensityMode(), false,
                                                                         true);
    }
    // The look goes in first, at full because the factors are already in it, and passes over the
    // levels the cue has marked. The limits come second, as they must act on the finished look.
    cue.copyLevelsFromCueAtPercentNimodeSkipMyMarkedSetMarks(*working, 1.0f, false, true, true);
    cue.applyInhibitiveLevelsFrom(*inhibit);
}

void QZSubList::clearMasterLevels()
{
    for (const auto &cue : cues()) {
        auto *sub = dynamic_cast<QZSub *>(cue.get());
        if (!sub)
            continue;
        sub->setMasterLevel(sub->inhibitive() ? 100 : 0);
        // Told after the level is set, so the document sees the same value in the sub and in the
        // argument.
        if (document())
            document()->subChangedLevel(*sub, float(sub->masterLevel()));
    }
}

float QZSubList::masterLevelForSubNamed(const QString &name) const
{
    // The name is read as a cue number. An unknown number gives 0, which a caller cannot tell from
    // a sub standing at 0.
    const auto sub = std::dynamic_pointer_cast<QZSub>(existingCueForCueNumber(floatValue(name)));
    return sub ? float(sub->masterLevel()) : 0.0f;
}

QString QZSubList::descriptionForSubNamed(const QString &name) const
{
    const auto cue = existingCueForCueNumber(floatValue(name));
    return cue ? cue->whatAsciiTextString() : QString();
}

// ---- persistence ----

std::shared_ptr<QZCueList> QZSubList::cueListWithXMLObjectChannelsOwner(const CTXMLObject &element,
                                                                        QZChannelsSetup *, QZCueDocumentInterface *owner)
{
    auto list = std::make_shared<QZSubList>(owner);
    list->readDefaultTimes(element, false);
    list->addCuesFromXMLObjectMerging(element, false);
    return list;
}

std::shared_ptr<QZCueListParser> QZSubList::parserForClass()
{
    return QZCueListParser::parserWithSubListChannelsSetupAllowPatchTranslations(
        unownedSelf(), channelsSetup(), false, nullptr);
}

void QZSubList::addCuesFromXMLObjectMerging(const CTXMLObject &element, bool merging)
{
    const bool restoreLevels = QZDocumentSession::installed().shouldRestoreLiveLevelsFromXML();
    for (const auto &item : element.allChildrenWithIdent(QStringLiteral("sub"))) {
        // Without a sub the settings and exact levels are skipped, but an "ascii" child is still
        // parsed below.
        const auto sub = std::dynamic_pointer_cast<QZSub>(entryForElement(*item));
        if (sub) {
            readWhatFromElement(*sub, *item);
            // A missing child leaves the flag as it stands, which for a new sub is its default;
            // the writer relies on this when it leaves out flags that are off.
            auto flag = [&](const char *name, void (QZSub::*set)(bool)) {
                if (const auto value = item->oneChildWithIdent(QLatin1String(name)))
                    (sub.get()->*set)(value->boolData());
            };
            flag("nimode", &QZSub::setNonIntensityMode);
            flag("inhibitive", &QZSub::setInhibitive);
            flag("independent", &QZSub::setIndependent);
            flag("ni_live", &QZSub::setNonIntensitySetsLive);
            readMarkedFromElement(*sub, *item, merging);
            if (const auto effect = item->oneChildWithIdent(QStringLiteral("effect")))
                sub->setEffectString(effect->data());
            if (restoreLevels) {
                if (const auto level = item->oneChildWithIdent(QStringLiteral("level")))
                    sub->setMasterLevel(level->floatData());
            } else if (sub->inhibitive()) {
                // Without restored levels an inhibitive sub has to stand at 100, or its initial 0
                // would hold the output down. An ordinary sub needs nothing, as it starts at 0.
                sub->setMasterLevel(100);
            }
        }
        if (const auto ascii = item->oneChildWithIdent(QStringLiteral("ascii"))) {
            configuredParser(merging)->processPartialString(ascii->data());
            sortCues();
        }
        // Runs after the text has been parsed, so that the parser cannot overwrite what this sets.
        if (sub)
            readExactLevelsFromElement(*sub, *item, merging);
    }
    // Sorts once more for items that had no "ascii" child and so were not sorted in the loop.
    sortCues();
}

} // namespace tessaline
