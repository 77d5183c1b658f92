// The cue list in the show file: its "cues" element, reading it back (also
// when another show's cues are merged into this one), and the cue-text parser
// that each entry's "ascii" levels go through. The group and sub lists
// override the parts that differ.

#include "cues/QZCueList.h"

#include "cues/QZCue.h"
#include "cues/QZCueDocumentInterface.h"
#include "cues/QZCueListParser.h"
#include "cues/StoredLevels.h"
#include "foundation/CTLog.h"
#include "foundation/CTReadNotes.h"
#include "foundation/CTXMLObject.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace tessaline {

namespace {

// These keys hold the merge settings. They are looked up afresh at each use, so the levels, exact
// levels and marks of an entry agree on a range as long as the settings stay put during the merge.
const QString kTranslateOnImport = QStringLiteral("translate_on_import");
const QString kLimitRange = QStringLiteral("merge_limit_channel_range");
const QString kLimitLow = QStringLiteral("merge_limit_channel_low");
const QString kLimitHigh = QStringLiteral("merge_limit_channel_high");

CTUserDefaults &defaults()
{
    return CTUserDefaults::standardUserDefaults();
}

// The group number read from the text decides where a preset goes: a group the cue already holds,
// from an earlier "g" or from before a merge, is overwritten in place, so the last one read wins.
void readPresets(QZCue &cue, const CTXMLObject &presets)
{
    for (const auto &g : presets.allChildrenWithIdent(QStringLiteral("g"))) {
        const QString text = g->data();
        const float group = QZCue::presetGroupNumberFromString(text);
        // Written as a negated test so that a group that is not a number is refused along with
        // zero and negative ones.
        if (!(group > 0)) {
            CTLog::log(stringWithFormat("Warning: invalid group %4.2f in cue %s ignored.", double(group),
                                        qUtf8Printable(cue.numberString())));
            continue;
        }
        const qint64 index = cue.indexOfPresetWithGroupNumber(group);
        if (index != QZCue::kNotFound) {
            CTLog::log(QStringLiteral("Warning: duplicate preset group in cue %1.").arg(cue.numberString()));
            cue.setPresetAtIndex(text, index);
        } else {
            cue.addPreset(QZCue::standarizePresetString(text));
        }
    }
}

// The channel range (low, high) a merge is limited to, if it is.
std::optional<std::pair<qint64, qint64>> mergeChannelRange(bool merging)
{
    // Without a value the callers take the file's text whole. With one, both ends count as inside
    // the range.
    if (!merging || !defaults().boolForKey(kLimitRange))
        return std::nullopt;
    return std::pair{defaults().integerForKey(kLimitLow), defaults().integerForKey(kLimitHigh)};
}

// The translations a merge takes its channels through, if any.
std::shared_ptr<QZChannelTranslations> mergeTranslations(bool merging, const QZCueDocumentInterface *document)
{
    // A null result means the file's channel numbers are used as they stand.
    if (!merging || !defaults().boolForKey(kTranslateOnImport) || !document)
        return nullptr;
    return document->channelTranslations();
}

void readFlag(const CTXMLObject &element, const char *name, const std::function<void(bool)> &set)
{
    // A missing element leaves the cue's flag as it is; set is called with false only when the
    // element is there and says so.
    if (const auto flag = element.oneChildWithIdent(QLatin1String(name)))
        set(flag->boolData());
}

} // namespace

CTXMLObject::Ptr QZCueList::xmlObjectWithoutCues() const
{
    auto root = CTXMLObject::objectWithIdent(xmlIdentString());
    // The up time stands for all three: when it is negative, neither the down time nor the delay
    // is written.
    if (defaultUpTime() >= 0) {
        root->addChildWithIdentData(QStringLiteral("default_up"), QZCue::numberElementText(defaultUpTime()));
        root->addChildWithIdentData(QStringLiteral("default_down"), QZCue::numberElementText(defaultDownTime()));
        root->addChildWithIdentData(QStringLiteral("default_delay"), QZCue::numberElementText(defaultDelayTime()));
    }
    return root;
}

CTXMLObject::Ptr QZCueList::xmlObject() const
{
    // Cue 0 is left out, in line with hasEntriesToSave, where a lone cue 0 is nothing to save.
    auto root = xmlObjectWithoutCues();
    for (const auto &cue : m_cues)
        if (cue->number() != 0)
            root->adoptChild(cue->xmlObject());
    return root;
}

bool QZCueList::hasEntriesToSave() const
{
    return m_cues.size() > 1 || (m_cues.size() == 1 && m_cues.front()->number() > 0);
}

bool QZCueList::shouldSaveAscii() const
{
    return defaults().boolForKey(asciiEnabledKey()) && shouldSaveXML();
}

void QZCueList::readDefaultTimes(const CTXMLObject &element, bool withDelay)
{
    // An element that is missing leaves that default time unchanged, so the three can be given
    // independently.
    if (const auto up = element.oneChildWithIdent(QStringLiteral("default_up")))
        setDefaultUpTime(up->floatData());
    if (const auto down = element.oneChildWithIdent(QStringLiteral("default_down")))
        setDefaultDownTime(down->floatData());
    if (!withDelay)
        return;
    if (const auto delay = element.oneChildWithIdent(QStringLiteral("default_delay")))
        setDefaultDelayTime(delay->floatData());
}

std::shared_ptr<QZCueList> QZCueList::cueListWithXMLObjectChannelsOwner(const CTXMLObject &element,
                                                                        QZChannelsSetup *, QZCueDocumentInterface *owner)
{
    auto list = std::make_shared<QZCueList>(owner);
    list->readDefaultTimes(element, true);
    // Reading a list of its own is the case without merging: the limit and translation settings
    // have no effect here, whatever they are set to.
    list->addCuesFromXMLObjectMerging(element, false);
    return list;
}

std::shared_ptr<QZCueListParser> QZCueList::parserForClass()
{
    return QZCueListParser::parserWithCueListChannelsSetupAllowPatchTranslations(
        unownedSelf(), channelsSetup(), false, nullptr);
}

// Outside a merge the parser keeps what parserForClass gave it, apart from the highest channel. In
// a merge it also takes the translations and the channel range from the user defaults.
std::shared_ptr<QZCueListParser> QZCueList::configuredParser(bool merging)
{
    auto parser = parserForClass();
    if (merging) {
        if (defaults().boolForKey(kTranslateOnImport) && document())
            parser->setChannelTranslations(document()->channelTranslations());
        const bool limit = defaults().boolForKey(kLimitRange);
        parser->setLimitChannelRange(limit);
        parser->setLowChannel(defaults().integerForKey(kLimitLow));
        parser->setHighChannel(defaults().integerForKey(kLimitHigh));
        // A limited merge clears (and sets) the levels in its range only.
        parser->setClearExisting(true);
    }
    const auto setup = channelsSetup();
    // A list without a channels setup passes 0 as its highest channel.
    parser->setHighestChannel(setup ? setup->numberOfChannels() : 0);
    return parser;
}

std::shared_ptr<QZCue> QZCueList::entryForElement(const CTXMLObject &element)
{
    const auto number = element.oneChildWithIdent(QStringLiteral("number"));
    if (!number)
        return nullptr;
    // The lookup may create the cue, so reading an entry is enough to add it to the list. An entry
    // without a number gives null and creates nothing here.
    return cueForNumberStringCreateChannelsSetup(number->data(), true, channelsSetup().get());
}

void QZCueList::readWhatFromElement(QZCue &entry, const CTXMLObject &element) const
{
    if (const auto what = element.oneChildWithIdent(QStringLiteral("what"))) {
        entry.setWhat(what->attributedData());
        entry.setWhatToTextColor();
    }
}

void QZCueList::readMarkedFromElement(QZCue &entry, const CTXMLObject &element, bool merging) const
{
    // An entry without this element leaves the cue's marks alone, which is not the same as
    // clearing them.
    const auto marked = element.oneChildWithIdent(QStringLiteral("marked"));
    if (!marked)
        return;
    QString text = marked->data();
    if (const auto range = mergeChannelRange(merging)) {
        // A merge limited to a channel range changes the marks in the range
        // alone; the cue keeps the marks it has outside it.
        const auto [low, high] = *range;
        // Works on a copy and hands it back whole. Channel c sits at index c - 1, and the loop is
        // clipped to the channels the cue has: with a range of 5 to 20 and 12 channels it clears
        // channels 5 to 12, indexes 4 to 11.
        QZCue::ChannelArray channels = entry.channels();
        for (qint64 c = std::max<qint64>(low, 1); c <= std::min<qint64>(high, qint64(channels.size())); ++c)
            channels[size_t(c - 1)].markAll(false);
        entry.setChannels(std::move(channels));
        text = entry.markedChannelsWithStringLowChannelHighChannel(text, low, high);
    } else {
        entry.markAll(false);
    }
    // Translation comes after the limit, so the range is compared with the numbers as the file
    // writes them. With a range of 1 to 10 and channel 5 translated to 105, the mark is kept;
    // translating first would put it outside the range.
    if (const auto translations = mergeTranslations(merging, document()))
        text = translations->translateMarkedChannelsString(text);
    entry.setMarkedChannelsWithString(text);
}

void QZCueList::readExactLevelsFromElement(QZCue &entry, const CTXMLObject &element, bool merging) const
{
    const auto exact = element.oneChildWithIdent(QString::fromLatin1(StoredLevels::kExactLevelsElement));
    if (!exact)
        return;
    QString text = exact->data();
    if (const auto range = mergeChannelRange(merging)) {
        const auto [low, high] = *range;
        QStringList kept;
        // The digits before the first point are the channel: "12.345" is tested as channel 12, so
        // a range of 10 to 20 keeps it. Text that is no number there counts as channel 0. As with
        // the marks, this comes before translation.
        for (const QString &item : text.split(u' ', Qt::SkipEmptyParts))
            if (const qint64 channel = item.section(u'.', 0, 0).toLongLong(); channel >= low && channel <= high)
                kept.append(item);
        text = kept.join(u' ');
    }
    if (const auto translations = mergeTranslations(merging, document()))
        text = translations->translateExactLevelsString(text);
    StoredLevels::takeExactLevels(entry, text);
}

void QZCueList::addCuesFromXMLObjectMerging(const CTXMLObject &element, bool merging)
{
    for (const auto &item : element.allChildrenWithIdent(QStringLiteral("cue"))) {
        // The cue is found or made before its levels are parsed, and this pointer is kept for the
        // fields read after them.
        const auto cue = entryForElement(*item);
        if (const auto ascii = item->oneChildWithIdent(QStringLiteral("ascii"))) {
            // A new parser for each entry, so that nothing set or gathered for one cue carries
            // over to the next.
            auto parser = configuredParser(merging);
            parser->setMarkChannelsWithLevels(merging);
            parser->setMarkCueDifferences(merging);
            // The entry may just have been added, so the list is put in order before the parser
            // works on it.
            sortCues();
            // The parser's warnings are told at the lines of the file they concern.
            const CTReadNotes::At at(CTReadNotes::lineOf(ascii.get()));
            // The object above has a name so that it lives to the end of this block and spans the
            // parsing; a temporary would be gone before the first warning.
            parser->processPartialString(ascii->data());
        }
        // Levels are parsed even for an entry without a number, but its other fields have no cue
        // to go to.
        if (!cue)
            continue;
        // Has to follow the "ascii" levels: these are the finer values for levels that the text
        // above gives in coarser steps, and parsing the text afterwards would put the coarse ones
        // back.
        readExactLevelsFromElement(*cue, *item, merging);
        readWhatFromElement(*cue, *item);
        if (const auto when = item->oneChildWithIdent(QStringLiteral("when"))) {
            cue->setWhen(when->attributedData());
            cue->setWhenToTextColor();
        }
        if (const auto script = item->oneChildWithIdent(QStringLiteral("scriptpath"))) {
            // The actions are set first, so that the check below sees the new ones.
            cue->setActionsWithString(script->data());
            cue->verifyActions();
        }
        readFlag(*item, "pagebreak", [&](bool on) { cue->setHasPageBreak(on); });
        readFlag(*item, "block", [&](bool on) { cue->setBlock(on); });
        readFlag(*item, "only", [&](bool on) { cue->setOnly(on); });
        readFlag(*item, "actions_only", [&](bool on) { cue->setActionsOnly(on); });
        readMarkedFromElement(*cue, *item, merging);
        if (const auto presets = item->oneChildWithIdent(QStringLiteral("presets")))
            readPresets(*cue, *presets);
    }
    // The sort inside the loop runs only for entries with levels, and before they are parsed, so a
    // last one is needed here.
    sortCues();
}

} // namespace tessaline
