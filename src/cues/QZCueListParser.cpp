/*
 * Carries out the records of a cue text on a cue, a group and a sub list, where set, and on the
 * channel patch. The base class splits the text and calls the overrides here: setCue, setGroup and
 * setSub find or make a record, and the lines after it look that record up again by number and
 * page. A level may be translated to other channels and may add a parameter to the patch; records
 * made before that are laid out again in one go at the end, or when parsing stops. Parameter names
 * and part types wait for doFinalCleanup, since the patch lines they apply to may come later in
 * the text.
 */
#include "cues/QZCueListParser.h"

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "foundation/CTStringUtilities.h"
#include "foundation/CTTextConversions.h"
#include "foundation/QZStringUtilities.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "patch/QZSubindexList.h"
#include "patch/QZSubindexRef.h"
#include "platform/CTAttributedString.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"

#include <algorithm>
#include <cmath>

namespace tessaline {

namespace {

// When on, a translated level can only raise what the record already holds; when off, it replaces
// it.
constexpr char kTranslateHTPKey[] = "ascii_translate_htp";
// Level lines skip subindices 500 to 1000, both ends included. patchPairOnPage hands 500 to 999
// straight to the patch, and createSubchannelForChannel makes nothing from 500 up.
constexpr qint64 kFineLow = 500;
constexpr qint64 kFineHigh = 1000;

bool is(const QString &text, const char *word)
{
    return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Channel number and subindex of a channel text ("12", "12.3", "12a").
// Plain numbers of up to four digits, nearly every entry of a file, are read
// directly; they decode to the same values.
void decodeChannel(const QString &channelText, qint64 &channel, qint64 &subindex)
{
    const qsizetype n = channelText.size();
    // Four digits keep the value at 9999 or less, so it cannot overflow. "12a" stops at i = 2 with
    // n = 3, so its partial value is dropped and the general decoder below takes the whole text;
    // an empty or longer text goes there directly.
    if (n >= 1 && n <= 4) {
        qint64 value = 0;
        qsizetype i = 0;
        for (; i < n; ++i) {
            const char16_t c = channelText[i].unicode();
            if (c < u'0' || c > u'9')
                break;
            value = value * 10 + (c - u'0');
        }
        if (i == n) {
            channel = value;
            subindex = 0;
            return;
        }
    }
    // The general decoder returns the channel in x and the subindex in y.
    const QPointF decoded = QZStringUtilities::decodeChannelProperty(channelText);
    channel = truncateToInt64(decoded.x());
    subindex = truncateToInt64(decoded.y());
}

qint64 channelNumberOf(const QString &channelText)
{
    qint64 channel = 0;
    qint64 subindex = 0;
    decodeChannel(channelText, channel, subindex);
    return channel;
}

} // namespace

QZCueListParser::QZCueListParser(std::shared_ptr<QZCueList> cueList, std::shared_ptr<QZChannelsSetup> channelsSetup,
                                 bool allowPatch, std::shared_ptr<QZChannelTranslations> translations)
    : m_translations(std::move(translations))
    , m_subindices(QZSubindexList::subindexList())
    , m_shouldallowpatch(allowPatch)
    , m_channelsSetup(std::move(channelsSetup))
{
    // Set through the setter, not in the initializers, so that the list's cached cue is dropped
    // too. A null list is allowed: cue records are then read without changing a list.
    setCueList(std::move(cueList));
}

QZCueListParser::~QZCueListParser() = default;

std::shared_ptr<QZCueListParser> QZCueListParser::parserWithCueListChannelsSetupAllowPatchTranslations(
    std::shared_ptr<QZCueList> list, std::shared_ptr<QZChannelsSetup> setup, bool allowPatch,
    std::shared_ptr<QZChannelTranslations> translations)
{
    return std::make_shared<QZCueListParser>(std::move(list), std::move(setup), allowPatch, std::move(translations));
}

// The constructor gets no cue list, so cue records in the text find no list to change and only the
// sub list is filled. The group version below works the same way.
std::shared_ptr<QZCueListParser> QZCueListParser::parserWithSubListChannelsSetupAllowPatchTranslations(
    std::shared_ptr<QZCueList> list, std::shared_ptr<QZChannelsSetup> setup, bool allowPatch,
    std::shared_ptr<QZChannelTranslations> translations)
{
    auto parser = std::make_shared<QZCueListParser>(nullptr, std::move(setup), allowPatch, std::move(translations));
    parser->setSubList(std::move(list));
    return parser;
}

std::shared_ptr<QZCueListParser> QZCueListParser::parserWithGroupListChannelsSetupAllowPatchTranslations(
    std::shared_ptr<QZCueList> list, std::shared_ptr<QZChannelsSetup> setup, bool allowPatch,
    std::shared_ptr<QZChannelTranslations> translations)
{
    auto parser = std::make_shared<QZCueListParser>(nullptr, std::move(setup), allowPatch, std::move(translations));
    parser->setGroupList(std::move(list));
    return parser;
}

// The cached cue is cleared so that a cue found before this text was read does not stand as the
// last one found.
void QZCueListParser::setCueList(std::shared_ptr<QZCueList> list)
{
    m_cuelist = std::move(list);
    if (m_cuelist)
        m_cuelist->setCachedCue(nullptr);
}

// Success and failure end differently. A text that fails keeps the records read so far and has
// them laid out on the grown patch, but it gets no parameter names, part types or count of dropped
// levels, because those come from doFinalCleanup.
bool QZCueListParser::processPartialString(const QString &text)
{
    const bool ok = feedString(text);
    tellSkippedRecords();
    if (!ok) {
        addMessage(QStringLiteral("End-> ascii not valid"));
        parseStopped();
        return false;
    }
    addMessage(state() == kStateEnded ? QStringLiteral("End-> complete with enddata")
                                      : QStringLiteral("End-> complete without enddata"));
    doFinalCleanup();
    return true;
}

// A record without a page passes whatever page is wanted, and so does every record when no page,
// or "*", is wanted. With "1" wanted, a record on page "2" is ignored and one with a null page is
// read.
bool QZCueListParser::acceptPage(const QString &page) const
{
    if (m_acceptedpage.isNull() || page.isNull() || m_acceptedpage == QLatin1String("*"))
        return true;
    return page == m_acceptedpage;
}

// ---- records ----

std::shared_ptr<QZCue> QZCueListParser::setCueListCue(QZCueList &list, const QString &number)
{
    // The count tells a found record from a new one: if it has not grown after the lookup, the
    // record was already there, and its old levels may have to be cleared before the text sets new
    // ones.
    const auto before = list.count();
    auto cue = list.cueForNumberStringCreateChannelsSetup(number, true, m_channelsSetup.get());
    if (!cue)
        return nullptr;
    if (list.count() == before) {
        // A merge limited to a channel range changes nothing outside it.
        if (m_clear_existing && m_limit_channel_range) {
            QZCue::ChannelArray channels = cue->channels();
            // Both ends are clipped to the record, and channel c sits at index c - 1. A range of 0
            // to 9999 on a record of 512 channels clears indices 0 to 511; a range wholly past the
            // end clears nothing.
            for (qint64 c = std::max<qint64>(m_lowchannel, 1); c <= std::min<qint64>(m_highchannel, qint64(channels.size())); ++c)
                channels[size_t(c - 1)].clearLevelsForSubindex(-1);
            cue->setChannels(std::move(channels));
        } else if (m_clear_existing)
            cue->clearLevelsForSubindex(-1);
    } else if (m_markcuedifferences) {
        // Differences are marked against the cue before this one, so a new record has to be in its
        // place in number order before setCue marks it.
        list.sortCues();
    }
    return cue;
}

// The page must be set before the cue, because cuePage() is tested here. The record is found or
// made now, even if no level follows, so an empty cue in the text still exists in the list.
void QZCueListParser::setCue(const QString &cue)
{
    QZAbstractAsciiParser::setCue(cue);
    if (!m_cuelist || !acceptPage(cuePage()))
        return;
    auto record = setCueListCue(*m_cuelist, cue);
    if (record && m_markcuedifferences) {
        // A merge limited to a channel range leaves the marks outside it as
        // they are.
        if (!m_limit_channel_range)
            m_cuelist->markDifferencesWithPreviousForCue(*record);
        // Kept for a limited merge as well, although its marks were left alone above. A cue that
        // the text names twice is in here twice.
        m_writtenCues.push_back(record);
    }
}

// Groups and subs take the same path as cues, except that no differences are marked and nothing
// goes into m_writtenCues.
void QZCueListParser::setGroup(const QString &group)
{
    QZAbstractAsciiParser::setGroup(group);
    if (m_grouplist && acceptPage(groupPage()))
        setCueListCue(*m_grouplist, group);
}

void QZCueListParser::setSub(const QString &sub)
{
    QZAbstractAsciiParser::setSub(sub);
    if (m_sublist && acceptPage(subPage()))
        setCueListCue(*m_sublist, sub);
}

// Makes the record if it is missing, but does not clear one that exists: that is left to
// setCueListCue at the start of a record, since clearing here would wipe levels set by earlier
// lines. Gives nullptr without a list, for a page not accepted, or for a number that yields no
// cue.
std::shared_ptr<QZCue> QZCueListParser::recordInList(QZCueList *list, const QString &number, const QString &page)
{
    if (!list || !acceptPage(page))
        return nullptr;
    return list->cueForNumberStringCreateChannelsSetup(number, true, m_channelsSetup.get());
}

// The pointer is borrowed from m_lineRecord, which holds a share of the record. It is good until
// the next lookup of another record, the end of the line or parseStopped, so callers must not keep
// it.
QZCue *QZCueListParser::lineRecordInList(QZCueList *list, const QString &number, const QString &page)
{
    // A level line names one record for all its entries, and nothing on it
    // changes the lists: look the record up once per line.
    LineRecord &cached = m_lineRecord;
    if (!cached.valid || cached.list != list || cached.number != number || cached.page != page) {
        cached.record = recordInList(list, number, page);
        cached.list = list;
        cached.number = number;
        cached.page = page;
        // Validity is kept apart from the pointer so that a refusal is remembered too: a line on a
        // page not accepted is looked up once, not once for each of its levels.
        cached.valid = true;
    }
    return cached.record.get();
}

// The record must not outlive its line. A Clear on a later line can empty the list, and levels set
// on a record kept past that would go to a cue the list no longer holds.
void QZCueListParser::finishProcessingLine()
{
    if (m_lineRecord.valid)
        m_lineRecord = LineRecord();
}

// ---- levels ----

bool QZCueListParser::channelTextInRange(const QString &channelText)
{
    return channelInRange(channelNumberOf(channelText), channelText);
}

bool QZCueListParser::channelInRange(qint64 channel, const QString &channelText)
{
    if (channel >= 1 && channel <= kMaxChannel)
        return true;
    addMessage(QStringLiteral("Warning:  channel outside 1-2048 (ignored) ") + channelText);
    return false;
}

// 0 is the channel's own level, so it is in range. A refused entry is reported and skipped, and
// the rest of the text is still read.
bool QZCueListParser::subindexInRange(qint64 subindex, const QString &channelText)
{
    // No parameter has such a number; the patch would otherwise be given one.
    if (subindex >= 0 && subindex <= QZLastCustomSubindex)
        return true;
    addMessage(QStringLiteral("Warning:  subindex outside 0-1499 (ignored) ") + channelText);
    return false;
}

// Tests the channel as the text writes it, before translation, with both ends included. With a
// range of 1 to 100, "101.2" is dropped and counted, while channel 5 translated to 300 is kept.
// The count is reported in doFinalCleanup.
bool QZCueListParser::inLimitedRange(const QString &channelText)
{
    if (!m_limit_channel_range)
        return true;
    const qint64 c = channelNumberOf(channelText);
    if (c >= m_lowchannel && c <= m_highchannel)
        return true;
    ++m_droppedLevels;
    return false;
}

// An entry outside the limit, or one without a list to go to, still answers true: it is skipped,
// not treated as an error. The group and sub versions do the same.
bool QZCueListParser::doChannelForCuePageChannelLevel(const QString &cue, const QString &page,
                                                      const QString &channel, const QString &level)
{
    if (m_cuelist && inLimitedRange(channel))
        doChannelForCueListCuePageChannelLevel(m_cuelist.get(), cue, page, channel, level);
    return true;
}

bool QZCueListParser::doChannelForGroupPageChannelLevel(const QString &group, const QString &page,
                                                        const QString &channel, const QString &level)
{
    if (m_grouplist && inLimitedRange(channel))
        doChannelForCueListCuePageChannelLevel(m_grouplist.get(), group, page, channel, level);
    return true;
}

bool QZCueListParser::doChannelForSubPageChannelLevel(const QString &sub, const QString &page,
                                                      const QString &channel, const QString &level)
{
    if (m_sublist && inLimitedRange(channel))
        doChannelForCueListCuePageChannelLevel(m_sublist.get(), sub, page, channel, level);
    return true;
}

namespace {

// A record laid out before the patch grew gets the new slot before its level:
// that one channel is laid out again, so a parameter new to the patch costs
// one channel of one record, whatever the size of the show.
void layOutIfMissing(QZCue &record, QZChannelsSetup *setup, qint64 channel, qint64 subindex)
{
    // Acts only if the record lacks the slot and the patch has it; otherwise a new layout would
    // add nothing. The channel count is tested first, so the record is not asked for a level past
    // its last channel.
    if (setup && (channel > record.numberOfChannels() || !record.qLevelForChannelSubindex(channel, subindex))
        && setup->subchannelForNumberSubindex(channel, subindex))
        record.setupChannelWithQZChannelsSetup(channel, setup);
}

} // namespace

// Puts one level into a record. The channel is decoded and checked, then the level goes either to
// the channel's translation targets or, if it has none, to the channel itself. In both branches
// the patch is extended first, then the record's layout, then the level is set, because the level
// needs a slot to go into.
bool QZCueListParser::doChannelForCueListCuePageChannelLevel(QZCueList *list, const QString &number,
                                                             const QString &page, const QString &channel,
                                                             const QString &level)
{
    QZCue *record = lineRecordInList(list, number, page);
    if (!record)
        return true;
    qint64 c = 0;
    qint64 s = 0;
    decodeChannel(channel, c, s);
    if (!channelInRange(c, channel))
        return true;
    if (!subindexInRange(s, channel))
        return true;
    if (s >= kFineLow && s <= kFineHigh)
        return true;
    // Done before translation, so the message names the channel as the text has it and appears
    // once, not once for each target.
    warnAboutLevel(channel, level);

    const QStringList targets = m_translations ? m_translations->patchArrayForChannel(c) : QStringList();
    // Once a channel has targets, its own number is not used, even if all of the targets turn out
    // to be refused.
    if (!targets.isEmpty()) {
        const bool htp = CTUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(kTranslateHTPKey));
        for (const QString &target : targets) {
            const QString targetChannel = target.section(u'@', 0, 0);
            if (!channelTextInRange(targetChannel))
                continue;
            const bool dotted = targetChannel.contains(u'.');
            // A dotted target names one parameter, so it takes only the channel's own level; a
            // plain target takes over the subindex of the source. With channel 5 sent to "10" and
            // "12.3", a level for 5 goes to 10 and 12.3, and a level for 5.2 goes to 10.2 alone.
            if (dotted && s != 0)
                continue;
            const qint64 tc = channelNumberOf(targetChannel);
            const qint64 ts = dotted ? CTStringUtilities::subIndexForString(targetChannel) : s;
            if (!subindexInRange(ts, targetChannel))
                continue;
            if (m_channelsSetup
                && !m_channelsSetup->subchannelForStringInPartCreateKey(targetChannel, -1, false, QString()))
                createSubchannelForChannel(targetChannel);
            qint64 address = 0;
            double proportion = 100;
            QZStringUtilities::decodeAddressLevelStringAddressLevel(target, address, proportion);
            QString text = level;
            // At exactly 100 the level text is passed on as written, without a detour through a
            // number.
            if (proportion != 100) {
                const double percent = percentFromLevelString(level);
                if (std::isnan(percent))
                    continue;
                // A proportion of 50 turns a level of 80 into 40; a proportion of 150 would give
                // 120 and is held at 100. A level with no percentage cannot be scaled, so this
                // target is skipped.
                text = stringWithFormat("%f", std::min(100.0, proportion / 100.0 * percent));
            }
            layOutIfMissing(*record, m_channelsSetup.get(), tc, ts);
            // Several channels may translate to one target. If two of them bring 30 and 60, the
            // target ends at 60 in either order; without this the later line would win. What the
            // record held before the text counts as well, unless it was cleared.
            if (htp) {
                const double percent = percentFromLevelString(text);
                if (!std::isnan(percent))
                    record->setChannelSubindexLevel(tc, ts,
                                                    float(std::max(percent, record->levelForChannelSubindex(tc, ts))));
            } else {
                record->setChannelSubindexLevelString(tc, ts, text);
            }
            // A null part means the text named none, and the part the record already has for this
            // channel is left alone.
            if (!part().isNull())
                record->setChannelSubindexPartString(tc, ts, part());
            if (m_markgrouplevels && list == m_grouplist.get())
                record->setChannelSubindexMark(tc, ts, true);
        }
        return true;
    }

    // Before a "Set Channels" line, a level for a higher channel extends the show: with 100
    // channels, a level for 120 raises the highest to 120. After such a line the count is fixed
    // and the same level is dropped.
    if (c > m_highestchan) {
        if (!m_channels_canbe_set) {
            // Beyond the show's channels: counted, never laid out.
            ++m_droppedLevels;
            return true;
        }
        m_highestchan = c;
        createSubchannelForChannel(channel);
    } else if (m_channelsSetup && !m_channelsSetup->subchannelForNumberSubindex(c, s)) {
        // c is 1-2048 here: the same lookup as by the channel text.
        createSubchannelForChannel(channel);
    }
    // Must follow the create calls above: it takes the slot from the patch, so a parameter the
    // patch does not have yet would get none.
    layOutIfMissing(*record, m_channelsSetup.get(), c, s);
    record->setChannelSubindexLevelString(c, s, level);
    if (!part().isNull())
        record->setChannelSubindexPartString(c, s, part());
    if (m_markwithlevel || (m_markgrouplevels && list == m_grouplist.get()))
        record->setChannelSubindexMark(c, s, true);
    return true;
}

// Only adds messages; the level itself is set elsewhere from the same text.
void QZCueListParser::warnAboutLevel(const QString &channelText, const QString &level)
{
    // Levels are kept within 0 to 100 as they always were; the file is told
    // to have said something else.
    const QString text = level.trimmed();
    const QChar first = text.isEmpty() ? QChar() : text.front();
    const QString where = channelText + u'@' + level;
    // The first character decides how the level is judged. "120" and "-5" are read as numbers and
    // reported; "Hff", a level starting with D, and "FL" pass as known forms; "abc" is reported as
    // not a number. An empty level gives a null character, which fits neither branch, so nothing
    // is said.
    if (first.isDigit() || first == u'-' || first == u'+' || first == u'.') {
        const double raw = doubleValue(text);
        if (raw > 100)
            addMessage(QStringLiteral("Warning:  level above 100 (taken as 100) ") + where);
        else if (raw < 0)
            addMessage(QStringLiteral("Warning:  level below 0 (taken as 0) ") + where);
    } else if (first.isLetter() && first.toUpper() != u'H' && first.toUpper() != u'D'
               && text.compare(QLatin1String("FL"), Qt::CaseInsensitive) != 0) {
        addMessage(QStringLiteral("Warning:  level is not a number (taken as 0) ") + where);
    }
}

// Adds the parameter to the patch if it is missing. If the patch does not make it, the pending
// layout is left as it was.
void QZCueListParser::createSubchannelForChannel(const QString &channelText)
{
    const qint64 subindex = CTStringUtilities::subIndexForString(channelText);
    if (subindex >= kFineLow || !m_channelsSetup)
        return;
    // A parameter the patch already has changes no layout.
    if (m_channelsSetup->subchannelForStringInPartCreateKey(channelText, -1, false, QString()))
        return;
    // The parameter gets the name known for its subindex, which includes names that "$$subchannel"
    // lines have already given. An unknown subindex leaves the key null.
    const auto ref = m_subindices->subindexRefForSubindex(subindex);
    const QString key = ref ? ref->key() : QString();
    if (!m_channelsSetup->subchannelForStringInPartCreateKey(channelText, -1, true, key))
        return;
    // Records are laid out again once the text is read; the record being set
    // is laid out before its level (layOutIfMissing), so a file whose
    // parameters first appear late costs no re-layout of every cue per parameter.
    layoutChanged();
}

// Sets the flag only if a list holds a record. It stays set until setupListsAgain runs, from
// doFinalCleanup, parseStopped or a "Set Channels" line.
void QZCueListParser::layoutChanged()
{
    // Records made from now on are laid out on the patch as it is; only
    // those that exist already need laying out again.
    if (m_layoutPending)
        return;
    for (const auto &list : {m_cuelist, m_grouplist, m_sublist})
        if (list && list->count() > 0)
            m_layoutPending = true;
}

// Walks every record of the three lists, so its cost grows with the whole show; callers defer it
// where they can. The layout comes from the main patch, also when the text has filled the
// alternate one.
void QZCueListParser::setupListsAgain()
{
    QZChannelsSetup *setup = m_channelsSetup.get();
    for (const auto &list : {m_cuelist, m_grouplist, m_sublist})
        if (list)
            list->setupWithQZChannelsSetup(setup);
    m_layoutPending = false;
}

// Completes what a stopped text left open. Records made before the patch grew would otherwise keep
// a layout that lacks its new parameters.
void QZCueListParser::parseStopped()
{
    m_lineRecord = LineRecord();
    if (m_layoutPending)
        setupListsAgain();
}

// ---- times and texts ----

// A record (or part) that gives only one direction fades the other way in
// the same time: "UP 3" alone implies "DOWN 3", and "DOWN 3" alone "UP 3".
void QZCueListParser::setTimesInListUp(QZCueList *list, const QString &number, const QString &page, bool up,
                                       const QString &time, const QString &delay)
{
    auto record = recordInList(list, number, page);
    if (!record)
        return;
    TimesSeen &seen = m_timesSeen;
    // What was seen is remembered for one record and part at a time; a change of list, number,
    // page or part starts afresh. A part can therefore give only "UP" although the part before it
    // gave both.
    if (seen.list != list || seen.number != number || seen.page != page || seen.part != part()) {
        seen = TimesSeen();
        seen.list = list;
        seen.number = number;
        seen.page = page;
        seen.part = part();
    }
    const bool other = up ? seen.down : seen.up;
    (up ? seen.up : seen.down) = true;
    // The direction given is set first, then the other one unless it has been given already. "UP
    // 3" sets both to 3, and a following "DOWN 5" changes only down, leaving 3 and 5; in the
    // reverse order the result is the same.
    for (const bool upward : {up, !up}) {
        if (upward != up && other)
            break;
        if (upward) {
            record->setUpStringPart(time, part());
            record->setUpDelayStringPart(delay, part());
        } else {
            record->setDownStringPart(time, part());
            record->setDownDelayStringPart(delay, part());
        }
    }
}

bool QZCueListParser::doUpForCuePageTimeDelay(const QString &cue, const QString &page, const QString &time,
                                              const QString &delay)
{
    setTimesInListUp(m_cuelist.get(), cue, page, true, time, delay);
    return true;
}

bool QZCueListParser::doDownForCuePageTimeDelay(const QString &cue, const QString &page, const QString &time,
                                                const QString &delay)
{
    setTimesInListUp(m_cuelist.get(), cue, page, false, time, delay);
    return true;
}

bool QZCueListParser::doUpForSubPageTimeDelay(const QString &sub, const QString &page, const QString &time,
                                              const QString &delay)
{
    setTimesInListUp(m_sublist.get(), sub, page, true, time, delay);
    return true;
}

bool QZCueListParser::doDownForSubPageTimeDelay(const QString &sub, const QString &page, const QString &time,
                                                const QString &delay)
{
    setTimesInListUp(m_sublist.get(), sub, page, false, time, delay);
    return true;
}

bool QZCueListParser::doFollowonForCuePageTime(const QString &cue, const QString &page, const QString &time)
{
    if (auto record = recordInList(m_cuelist.get(), cue, page))
        record->setFollowon(QZCueTime::secondsWithTimeString(time));
    return true;
}

bool QZCueListParser::doLinkForCuePageLink(const QString &cue, const QString &page, const QString &link)
{
    if (auto record = recordInList(m_cuelist.get(), cue, page))
        record->setLinkString(link);
    return true;
}

void QZCueListParser::setTextInList(QZCueList *list, const QString &number, const QString &page,
                                    const QString &text)
{
    // Tested before the lookup, so with texts switched off a text line does not create a record
    // either.
    if (!m_shouldparsetext)
        return;
    if (auto record = recordInList(list, number, page)) {
        // In the text colour, as the show file's reader gives every "what" it
        // reads: a text saved, opened and saved again stays byte for byte the same.
        record->setWhat(CTAttributedString(text));
        record->setWhatToTextColor();
    }
}

bool QZCueListParser::doTextForCuePageText(const QString &cue, const QString &page, const QString &text)
{
    setTextInList(m_cuelist.get(), cue, page, text);
    return true;
}

bool QZCueListParser::doTextForGroupPageText(const QString &group, const QString &page, const QString &text)
{
    setTextInList(m_grouplist.get(), group, page, text);
    return true;
}

bool QZCueListParser::doTextForSubPageText(const QString &sub, const QString &page, const QString &text)
{
    setTextInList(m_sublist.get(), sub, page, text);
    return true;
}

// ---- clear, set, patch ----

bool QZCueListParser::doClearItemPage(const QString &item, const QString &)
{
    // Handled before the test of m_allowclear, so the text can reset its channel translations even
    // where clearing the show is not allowed.
    if (is(item, "$$chanpatch")) {
        if (m_translations)
            m_translations->clearTranslations();
        return true;
    }
    if (!m_allowclear)
        return true;
    const bool all = is(item, "all");
    // Only the dimmer assignments go: the channels stay, and with them the
    // levels that records already read hold for them.
    if ((all || is(item, "patch")) && m_channelsSetup) {
        m_channelsSetup->unpatchAll();
        // Forgotten along with the assignments, so that the next pair of a channel counts as its
        // first again and the next use of an address as a first use.
        m_filePatch = FilePatch();
    }
    if ((all || is(item, "cues")) && m_cuelist)
        m_cuelist->setCues({});
    if ((all || is(item, "groups")) && m_grouplist)
        m_grouplist->setCues({});
    if ((all || is(item, "subs")) && m_sublist)
        m_sublist->setCues({});
    return true;
}

bool QZCueListParser::doSetItemValue(const QString &item, const QString &value)
{
    if (!m_allowset || !m_channelsSetup)
        return true;
    // "Set Patch Default": every channel on the address of its number.
    if (is(item, "patch") && is(value, "default")) {
        m_channelsSetup->patchOneToOne();
        // The addresses were reassigned without going through the holders, so what they know of
        // the patch no longer applies.
        m_filePatch.holders.invalidate();
        layoutChanged();
        return true;
    }
    if (!is(item, "channels"))
        return true;
    const qint64 n = integerValue(value);
    if (n < 1) {
        addMessage(QStringLiteral("Warning:  Bad SET (ignored)"));
        return true;
    }
    // A larger count is cut, not refused: 5000 becomes 2048.
    const qint64 m = std::min(n, kMaxChannel);
    // Creating channel m makes a smaller patch reach it; otherwise the count is set directly,
    // which can also make the patch smaller.
    if (m_highestchan < m)
        m_channelsSetup->subchannelForStringInPartCreateKey(QString::number(m), -1, true, QString());
    else
        m_channelsSetup->setNumberOfChannels(m);
    // The resized patch holds copies of the channels it had.
    m_filePatch.holders.invalidate();
    // Done at once rather than left pending: layOutIfMissing adds a slot that a record lacks but
    // takes none away, so records reaching past a smaller count have to be laid out here.
    setupListsAgain();
    m_channels_canbe_set = false;
    m_highestchan = m_channelsSetup->numberOfChannels();
    return true;
}

bool QZCueListParser::doPatchPageChannelDimmerLevel(const QString &page, const QString &channel,
                                                    const QString &dimmer, const QString &level)
{
    if (!m_shouldallowpatch || !m_channelsSetup)
        return true;
    std::shared_ptr<QZChannelsSetup> setup;
    if (page == QLatin1String("1")) {
        setup = m_channelsSetup;
    } else if (page == QLatin1String("2")) {
        // The alternate patch starts as a copy of the main one at the first pair for page 2. It
        // has what page 1 held by then, and later pairs for page 1 do not reach it.
        if (!m_altChannelsSetup)
            m_altChannelsSetup = m_channelsSetup->copy();
        setup = m_altChannelsSetup;
    } else {
        return true;
    }
    // Channel 0 marks an address no channel uses (as our own export writes
    // the unpatched addresses): nothing to patch, and nothing wrong.
    if (channel == QLatin1String("0"))
        return true;
    if (!channelTextInRange(channel))
        return true;
    const qint64 address = dmxAddressFromString(dimmer);
    if (address < 1 || address > kMaxAddress) {
        addMessage(QStringLiteral("Warning:  address outside 1-6144 (ignored) ") + dimmer);
        return true;
    }
    // Each page keeps its own account of channels and addresses used, so an address given on page
    // 1 still counts as a first use on page 2.
    patchPairOnPage(*setup, setup == m_channelsSetup ? m_filePatch : m_altFilePatch, channel, dimmer, address, level);
    layoutChanged();
    return true;
}

// Consoles write a channel with several dimmers as one pair a dimmer
// ("Patch 1 1<2@Hff 1<4@Hff"), and a dimmer two channels share as a pair for
// each: every pair of the text adds its address. The first pair of a channel
// replaces what the show had patched to it, and the text's first use of an
// address takes it from the show's other channels.
void QZCueListParser::patchPairOnPage(QZChannelsSetup &setup, FilePatch &file, const QString &channelText,
                                      const QString &dimmer, qint64 address, const QString &level)
{
    qint64 c = 0;
    qint64 s = 0;
    decodeChannel(channelText, c, s);
    // These bypass the account in file, so they neither count as a first pair nor mark their
    // address as used.
    if (s >= kFineLow && s < kFineHigh) {
        setup.doPatchChannelDimmerLevel(channelText, dimmer, level);
        return;
    }
    const QPair<qint64, qint64> pair(c, s);
    const QString key = QZSubindexList::keyForStandardSubindex(s);
    std::shared_ptr<QZSubchannel> subchannel;
    std::shared_ptr<QZChannelPart> part;
    bool created = false;
    if (file.patched.contains(pair)) {
        // A further dimmer of the channel: a part of its own, after the others.
        const auto channel = setup.channelTemplateForNumber(c);
        if (!channel)
            return;
        // One past the number of parts asks for a new part at the end, which is then the last one.
        // If channel 1 has one part, "1<2 1<4" gives address 2 to that part and address 4 to a new
        // part 2.
        subchannel = setup.subchannelForStringInPartCreateKey(channelText, qint64(channel->parts().size()) + 1,
                                                              true, key);
        if (subchannel)
            part = channel->parts().last();
        created = true;
    } else {
        // The first pair reuses the parameter the show already has, and makes one only if there is
        // none.
        subchannel = setup.subchannelForNumberSubindex(c, s);
        if (!subchannel) {
            subchannel = setup.subchannelForStringInPartCreateKey(channelText, -1, true, key);
            created = true;
        }
        if (const auto channel = subchannel ? setup.channelTemplateForNumber(c) : nullptr) {
            // Part numbers start at 1 and list positions at 0, so part 1 is at(0). A number
            // outside the list leaves the part null.
            const qint64 number = channel->partForSubchannel(subchannel.get());
            if (number >= 1 && number <= channel->parts().size())
                part = channel->parts().at(number - 1);
        }
    }
    // Returns before anything is noted, so a pair that found no place does not make the next one
    // count as a further dimmer.
    if (!subchannel || !part)
        return;
    file.patched.insert(pair);
    // Noted so that names from the text go only to channels where it made the parameter; one the
    // show had before keeps its name.
    if (created)
        file.created.insert(pair);
    const double percent = level.isEmpty() ? 100.0 : percentFromLevelString(level);
    // With "1<5 2<5", channel 1 takes address 5 from whoever held it and channel 2 then shares it.
    // The address is added to the set only after this test, or even its first use would look like
    // a shared one.
    if (file.addresses.contains(address))
        file.holders.patchAlso(setup, part, *subchannel, address, percent);
    else
        file.holders.patchExclusively(setup, part, *subchannel, address, percent);
    file.addresses.insert(address);
}

// ---- maker extensions ----

bool QZCueListParser::recognizedMfgBasic()
{
    // The channel translation keywords are recognized only when there is a translation table,
    // because their handlers use m_translations without testing it. A new keyword has to be added
    // both here and in doMfgBasic.
    const QString &t0 = tokens().first();
    if (is(t0, "$$patchchan") || is(t0, "$$patchchans"))
        return m_translations != nullptr;
    return is(t0, "$$subchannel") || is(t0, "$$spatch") || is(t0, "$$parttype") || is(t0, "$$showname");
}

bool QZCueListParser::recognizedMfgPrimary()
{
    return is(tokens().first(), "$cue");
}

bool QZCueListParser::recognizedMfgSecondary()
{
    const QString &t0 = tokens().first();
    return is(t0, "$$what") || is(t0, "$$when") || is(t0, "$$schan");
}

bool QZCueListParser::doMfgBasic()
{
    const QString &t0 = tokens().first();
    if (is(t0, "$$patchchan"))
        return keywordPatchChannel();
    if (is(t0, "$$patchchans"))
        return keywordPatchChannels();
    if (is(t0, "$$subchannel"))
        return keywordSubchannel();
    if (is(t0, "$$spatch"))
        return keywordPatch();
    if (is(t0, "$$parttype"))
        return keywordPartType();
    if (is(t0, "$$showname")) {
        m_showName = textAfterTokens(1);
        return true;
    }
    return true;
}

bool QZCueListParser::doMfgPrimary()
{
    return is(tokens().first(), "$cue") ? mfgKeywordCue() : true;
}

bool QZCueListParser::mfgKeywordCue()
{
    // The part is cleared so that the previous cue's part does not carry over, and the page is set
    // before the number because setCue tests it. "$cue 1 12" is cue 12 on page 1.
    setState(kStateCue);
    setPart(QString());
    if (tokens().size() != 3) {
        setCuePage(QStringLiteral(""));
        setCue(QStringLiteral(""));
        addMessage(QStringLiteral("Warning:  Bad CUE (ignored)"));
        return true;
    }
    setCuePage(tokens()[1]);
    setCue(tokens()[2]);
    return true;
}

QString QZCueListParser::tokensAfterKeyword() const
{
    return tokenStringForText();
}

bool QZCueListParser::doMfgSecondaryForCuePage(const QString &cue, const QString &)
{
    const QString &t0 = tokens().first();
    if (is(t0, "$$schan"))
        return keywordChanForCue();
    const bool what = is(t0, "$$what");
    if (!what && !is(t0, "$$when"))
        return true;
    // A keyword without text answers false, even when there is no cue list to put it in.
    if (tokens().size() < 2)
        return false;
    if (!m_cuelist)
        return true;
    if (auto record = m_cuelist->cueForNumberStringCreateChannelsSetup(cue, true, m_channelsSetup.get())) {
        CTAttributedString text(tokensAfterKeyword());
        if (what)
            record->setWhat(text);
        else
            record->setWhen(text);
    }
    return true;
}

// Only "$$schan" has an effect in groups and subs. "$$what" and "$$when" are recognized there as
// well, but pass without changing the record.
bool QZCueListParser::doMfgSecondaryForGroupPage(const QString &, const QString &)
{
    return is(tokens().first(), "$$schan") ? keywordChanForGroup() : true;
}

bool QZCueListParser::doMfgSecondaryForSubPage(const QString &, const QString &)
{
    return is(tokens().first(), "$$schan") ? keywordChanForSub() : true;
}

bool QZCueListParser::keywordPatchChannel()
{
    const auto n = tokens().size();
    if (n < 3) {
        addMessage(QStringLiteral("Warning:  bad PATCHCHAN ignored"));
        return true;
    }
    // Reads pairs of channel and target. "$$patchchan 5 10 6 11@50" sends 5 to 10, and 6 to 11 at
    // 50; a last channel without a target is left out. Only the part before the "@" is checked as
    // a channel, and a bad pair does not stop the ones after it.
    for (qsizetype i = 1; i + 1 < n; i += 2) {
        const QString channel = tokens()[i];
        const QString target = tokens()[i + 1];
        if (channelTextInRange(channel) && channelTextInRange(target.section(u'@', 0, 0)))
            m_translations->patchAddressToItemNumberAsString(target, channel);
    }
    return true;
}

// One channel with any number of targets: "$$patchchans 5 10 11@50" sends 5 to both. These are the
// targets that the level lines read back for channel 5.
bool QZCueListParser::keywordPatchChannels()
{
    const auto n = tokens().size();
    if (n < 3) {
        addMessage(QStringLiteral("Warning:  bad PATCHCHANS ignored"));
        return true;
    }
    const QString channel = tokens()[1];
    if (!channelTextInRange(channel))
        return true;
    for (qsizetype i = 2; i < n; ++i) {
        const QString target = tokens()[i];
        if (channelTextInRange(target.section(u'@', 0, 0)))
            m_translations->patchAddressToItemNumberAsString(target, channel);
    }
    return true;
}

// "$$subchannel 1 Color Wheel": the name is the rest of the line, as the
// export writes it, blanks and all.
bool QZCueListParser::keywordSubchannel()
{
    const QString key = textAfterTokens(2);
    if (tokens().size() < 3 || key.isEmpty()) {
        addMessage(QStringLiteral("Warning:  bad SUBCHANNEL ignored"));
        return true;
    }
    const qint64 subindex = integerValue(tokens()[1]);
    // Level lines find the name here as soon as it is registered. Patch lines create their
    // parameters under the standard key instead, so the name is also kept in m_fileKeys for
    // nameWhatThePatchMade to apply at the end. A second name for the same subindex replaces the
    // first there.
    m_subindices->addSubindexRefWithSubindexIndexKey(subindex, 0, key);
    if (subindex > 0 && subindex < kFineLow)
        m_fileKeys.insert(subindex, key);
    return true;
}

// "$$PartType 1 13 20 Spot": on patch page 1, the part of channel 13 that
// holds address 20 is a "Spot".
bool QZCueListParser::keywordPartType()
{
    const QString type = textAfterTokens(4);
    if (tokens().size() < 5 || type.isEmpty()) {
        addMessage(QStringLiteral("Warning:  bad PARTTYPE ignored"));
        return true;
    }
    const QString &page = tokens()[1];
    if (!m_shouldallowpatch || (page != QLatin1String("1") && page != QLatin1String("2")))
        return true;
    if (!channelTextInRange(tokens()[2]))
        return true;
    const qint64 address = dmxAddressFromString(tokens()[3]);
    if (address < 1 || address > kMaxAddress) {
        addMessage(QStringLiteral("Warning:  address outside 1-6144 (ignored) ") + tokens()[3]);
        return true;
    }
    // Only noted here, since the patch line that gives the part its address may still follow.
    m_partTypes.append({page == QLatin1String("2"), channelNumberOf(tokens()[2]), address, type});
    return true;
}

// Runs once the text is read, separately for each patch page; alternate picks the part types noted
// for that page.
void QZCueListParser::nameWhatThePatchMade(QZChannelsSetup &setup, const FilePatch &file, bool alternate) const
{
    // One walk of each channel, however many parameters or parts the text
    // names in it.
    QHash<qint64, QSet<qint64>> keyed;
    // Gathers by channel the parameters that the patch lines made and the text gave a name for.
    // Others, including those without a name, keep the key they have.
    for (const auto &[channel, subindex] : file.created)
        if (m_fileKeys.contains(subindex))
            keyed[channel].insert(subindex);
    for (auto it = keyed.cbegin(); it != keyed.cend(); ++it) {
        const auto target = setup.channelTemplateForNumber(it.key());
        if (!target)
            continue;
        // Goes through all parts of the channel, so that a parameter spread over several dimmers
        // has the same name in each of them.
        for (const auto &part : target->parts())
            for (const auto &subchannel : part->subchannels())
                if (it.value().contains(subchannel->subindex()))
                    subchannel->setKey(m_fileKeys.value(subchannel->subindex()));
    }
    // A named type goes to the first part of the channel that holds the address.
    using PartsByAddress = QHash<qint64, std::shared_ptr<QZChannelPart>>;
    QHash<qint64, PartsByAddress> channels;
    for (const PartType &named : m_partTypes) {
        if (named.alternate != alternate)
            continue;
        auto found = channels.find(named.channel);
        if (found == channels.end()) {
            PartsByAddress parts;
            const auto target = setup.channelTemplateForNumber(named.channel);
            // A channel the patch does not have gives an empty list, and its empty map is stored
            // too, so further types for it find nothing without another walk.
            for (const auto &part : target ? target->parts() : QZChannelTemplate::PartList())
                for (const auto &subchannel : part->subchannels())
                    if (!parts.contains(subchannel->address()))
                        parts.insert(subchannel->address(), part);
            found = channels.insert(named.channel, parts);
        }
        // An address that no part of the channel holds yields a null part, and the type is
        // dropped. If part 1 holds address 20 and part 2 holds 20 and 21, a type for 20 goes to
        // part 1 and one for 21 to part 2.
        if (const auto part = found->value(named.address))
            part->setTypeName(named.type);
    }
}

// Ends a text that was read through. The layout is brought up to date even if patching is not
// allowed, because level lines can add parameters to the patch too; names, types and channel
// counts are settled only where patching is allowed.
void QZCueListParser::doFinalCleanup()
{
    if (m_droppedLevels > 0)
        addMessage(QStringLiteral("%1 levels of channels outside the show's range dropped").arg(m_droppedLevels));
    if (m_layoutPending)
        setupListsAgain();
    if (!m_shouldallowpatch || !m_channelsSetup)
        return;
    // The types named by the text are set before setTypeOfImportedParts runs, so that call already
    // finds them on their parts.
    nameWhatThePatchMade(*m_channelsSetup, m_filePatch, false);
    if (m_altChannelsSetup)
        nameWhatThePatchMade(*m_altChannelsSetup, m_altFilePatch, true);
    m_channelsSetup->setTypeOfImportedParts();
    if (m_altChannelsSetup) {
        const qint64 a = m_channelsSetup->numberOfChannels();
        const qint64 b = m_altChannelsSetup->numberOfChannels();
        // Both pages end with the same number of channels, the larger of the two: with 512 on page
        // 1 and 600 on page 2, page 1 is raised to 600.
        if (a < b)
            m_channelsSetup->setNumberOfChannels(b);
        else if (b < a)
            m_altChannelsSetup->setNumberOfChannels(a);
        m_altChannelsSetup->setTypeOfImportedParts();
    }
}

} // namespace tessaline
