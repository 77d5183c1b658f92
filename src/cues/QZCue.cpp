/*
 * Implements a cue: one level record per patch channel, optional timing parts, texts, actions and
 * preset group references. The layout comes from the patch, and channel n sits at position n - 1.
 * Calls for a single channel go through channelRecord, which turns a channel out of range into a
 * neutral answer or no change, while operations on two cues pair their records through
 * forEachPairedRecord. Part 0 stands for the cue itself and real parts count from 1. The selection
 * is not held here but as highlights in the patch, reached through the document, so the methods
 * that use it do nothing without one.
 */
#include "cues/QZCue.h"

#include "cues/QZCueActions.h"
#include "cues/QZCueDocumentInterface.h"
#include "cues/QZCueList.h"
#include "cues/QZCuePartRef.h"
#include "cues/QZGroupList.h"
#include "cues/QZLiveCue.h"
#include "foundation/CTLog.h"
#include "foundation/CTTextConversions.h"
#include "foundation/QZStringUtilities.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubindexList.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <typeinfo>
#include <mutex>

namespace tessaline {

namespace {

// Keys of the level dictionaries: the channel number counted from 1, the subindex, and the level
// as a float. The writers and readers further down must agree on them.
const QString kChannelKey = QStringLiteral("cn");
const QString kSubindexKey = QStringLiteral("si");
const QString kLevelKey = QStringLiteral("lv");

// A missing text reads as a null string, so callers can search or append it without a check of
// their own.
QString plainText(const std::optional<CTAttributedString> &text)
{
    return text ? text->string() : QString();
}

QString withoutLineBreaks(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

// Right-aligned to four columns: 3, 2 or 1 blanks before a text of 1, 2 or 3 characters.
QString padded(const QString &text)
{
    // An empty text and one of four or more characters come back unchanged, so 45 gains two blanks
    // and 1000 none.
    const qsizetype n = text.size();
    return n >= 1 && n <= 3 ? QString(4 - n, QLatin1Char(' ')) + text : text;
}

QString channelItem(qint64 channel, qint64 subindex)
{
    // Each item carries its own trailing comma, so items can simply be strung together: channel 5
    // gives "5," and its subindex 2 gives "5.2,".
    return subindex == 0 ? stringWithFormat("%lli,", static_cast<long long>(channel))
                         : stringWithFormat("%lli.%lli,", static_cast<long long>(channel),
                                            static_cast<long long>(subindex));
}

QString textBeforeAt(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    return at < 0 ? text : text.left(at);
}

} // namespace

// ---- construction and copy ----

QZCue::QZCue(QZCueDocumentInterface *document, QZChannelsSetup *channelsSetup)
    : m_what(defaultWhatText()), m_when(defaultWhenText()), m_actions(QZCueActions::cueActions()), m_doc(document)
{
    // Lays out one record per patch channel; with a null setup the cue starts without channels.
    setupWithQZChannelsSetup(channelsSetup);
}

// Skips the default texts and the patch layout that the ordinary constructor provides, but still
// makes an action list.
QZCue::QZCue(ForCopy) : m_actions(QZCueActions::cueActions()) {}

QZCue::~QZCue() = default;

std::shared_ptr<QZCue> QZCue::cueWithDocumentChannelsSetupUptimeDowntime(QZCueDocumentInterface *document,
                                                                        QZChannelsSetup *channelsSetup, float up,
                                                                        float down)
{
    return newWithTimes<QZCue>(document, channelsSetup, up, down);
}

std::shared_ptr<QZCue> QZCue::copy() const
{
    return copyAs<QZCue>();
}

// Takes the other cue's document and channel records first, then its settings. A live cue as the
// source gives only the first two: the early return leaves number, times, texts, actions, parts
// and presets as they stand here.
void QZCue::setWithCue(const QZCue &other)
{
    m_doc = other.m_doc;
    m_channels.write() = other.m_channels.read();
    if (dynamic_cast<const QZLiveCue *>(&other))
        return;
    setNumber(other.number());
    // A negative up or down time in the source is not copied, so the time here stays. Delays,
    // follow-on and link are passed on whatever their value.
    if (other.up() >= 0)
        setUp(other.up());
    if (other.down() >= 0)
        setDown(other.down());
    setUpDelay(other.upDelay());
    setDownDelay(other.downDelay());
    setFollowon(other.followon());
    setLink(other.link());
    m_what = other.what();
    // The what text is taken over even when the source has none, but a missing when text leaves
    // the one here.
    if (auto when = other.when())
        m_when = std::move(when);
    const QString actionText = other.actionsStringRepresentation();
    // A null text, as from a source without an action list, leaves the actions here alone. Going
    // through text instead of handing over the pointer keeps the two cues from sharing one list.
    if (!actionText.isNull())
        setActionsWithString(actionText);
    m_pagebreak = other.m_pagebreak;
    m_block = other.m_block;
    m_only = other.m_only;
    m_actionsOnly = other.m_actionsOnly;
    // The parts are copied one by one, so a later change of a part's times in one cue does not
    // reach the other. partsReplaced() has to follow, because a swapped list of the same length
    // would otherwise look unchanged to the ID name index. A source without parts leaves the parts
    // here in place.
    if (!other.m_parts.isEmpty()) {
        QList<std::shared_ptr<QZPart>> parts;
        for (const auto &part : other.m_parts)
            parts.append(part->copy());
        m_parts = std::move(parts);
        partsReplaced();
    }
    m_presets = other.m_presets;
}

namespace {

// The same bits: a level or a time that reads the same but is written
// otherwise (0 and -0) counts as a change.
bool sameBits(double a, double b)
{
    // Comparing bits also makes a NaN equal to an identical NaN, which == would report as a change
    // each time.
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

bool sameTimes(const QZCueTime &a, const QZCueTime &b)
{
    return sameBits(a.up(), b.up()) && sameBits(a.upDelay(), b.upDelay()) && sameBits(a.down(), b.down())
           && sameBits(a.downDelay(), b.downDelay()) && sameBits(a.followon(), b.followon());
}

// Levels are compared by position, so the same levels stored in another order count as different.
// The cheap size test comes first and also keeps the index into the second list in range.
bool sameLevels(const QZQChannel &a, const QZQChannel &b)
{
    const auto &mine = a.levels();
    const auto &theirs = b.levels();
    if (mine.size() != theirs.size())
        return false;
    for (qsizetype i = 0; i < mine.size(); ++i) {
        const QZQLevel &x = mine[i];
        const QZQLevel &y = theirs[i];
        if (x.subindex() != y.subindex() || x.part() != y.part() || !sameBits(x.level(), y.level())
            || x.mark() != y.mark() || x.resolution() != y.resolution())
            return false;
    }
    return true;
}

} // namespace

// Tells whether two cues hold the same content, cheapest tests first and channel records last.
// Both must be of exactly the same type. The document and the current part are not compared, so
// two cues that differ only in those count as the same.
bool QZCue::holdsTheSameAs(const QZCue &other, ChannelRecords records) const
{
    if (typeid(*this) != typeid(other))
        return false;
    if (!sameBits(m_number, other.m_number) || m_pagebreak != other.m_pagebreak || m_block != other.m_block
        || m_only != other.m_only || m_actionsOnly != other.m_actionsOnly)
        return false;
    // A plain cue, most of a show, is read in place: a snapshot of a big show
    // compares every cue with its copy in one step.
    if (typeid(*this) == typeid(QZCue)) {
        // No action list and an empty one count as the same thing.
        const auto noActions = [](const std::shared_ptr<QZCueActions> &actions) {
            return !actions || actions->numberOfActions() == 0;
        };
        if (!sameBits(m_link, other.m_link) || !sameTimes(m_qtime, other.m_qtime) || m_what != other.m_what
            || m_when != other.m_when)
            return false;
        // The action texts are built only if at least one of the cues has actions, which spares
        // that work for cues without them.
        if (!(noActions(m_actions) && noActions(other.m_actions))
            && actionsStringRepresentation() != other.actionsStringRepresentation())
            return false;
    } else if (!sameBits(link(), other.link()) || !sameBits(up(), other.up()) || !sameBits(upDelay(), other.upDelay())
               || !sameBits(down(), other.down()) || !sameBits(downDelay(), other.downDelay())
               || !sameBits(followon(), other.followon()) || what() != other.what() || when() != other.when()
               || actionsStringRepresentation() != other.actionsStringRepresentation()) {
        return false;
    }
    if (m_parts.size() != other.m_parts.size())
        return false;
    // Only a part's ID name and its five times take part in the comparison, and the order of the
    // parts matters.
    for (qsizetype i = 0; i < m_parts.size(); ++i)
        if (m_parts[i]->idname() != other.m_parts[i]->idname()
            || !sameTimes(m_parts[i]->cuetime(), other.m_parts[i]->cuetime()))
            return false;
    if (m_presets != other.m_presets)
        return false;
    // With KnownSame the caller vouches for the channel records, and the longest loop is skipped.
    // Passing it when the records may differ would hide a changed level.
    if (records == ChannelRecords::KnownSame)
        return true;
    const ChannelArray &mine = m_channels.read();
    const ChannelArray &theirs = other.m_channels.read();
    if (mine.size() != theirs.size())
        return false;
    for (size_t i = 0; i < mine.size(); ++i)
        if (!sameLevels(mine[i], theirs[i]))
            return false;
    return true;
}

// ---- number ----

QString QZCue::numberString() const
{
    return QZCueTime::cueFormattedFloat(m_number);
}

bool QZCue::cueMatchesNumber(const QZCue &cue, double number)
{
    return QZCueTime::cueNumberMatchesNumber(cue.number(), number);
}

// Orders by the stored numbers exactly, giving 1, 0 or -1, while cueMatchesNumber leaves the
// decision to the matching rule of QZCueTime.
int QZCue::compareNumber(const QZCue &other) const
{
    if (m_number == other.m_number)
        return 0;
    return m_number > other.m_number ? 1 : -1;
}

// ---- parts ----

std::shared_ptr<QZPart> QZCue::partForPartIndex(qint64 index) const
{
    // Indexes count from 1. Index 0, which means the cue itself, therefore gives null just like an
    // index past the end, and callers take null as the sign to use the cue's own values.
    if (index < 1 || index > m_parts.size())
        return nullptr;
    return m_parts[index - 1];
}

bool QZCue::setCurrentPart(qint64 index)
{
    // 0 is accepted here because it selects the cue itself. A refused index leaves the current
    // part as it was.
    if (index < 0 || index > m_parts.size())
        return false;
    m_cpart = index;
    return true;
}

// Finds a part's position, counted from 0, by its ID name, or -1. The map is filled lazily: parts
// appended since the last call are added, and nothing is rebuilt while the generation stays the
// same.
qsizetype QZCue::partPositionForIDName(qint64 idname)
{
    // A changed generation means the list was replaced, and an index longer than the list means it
    // shrank. Either way the stored positions may point at the wrong parts, so the map starts
    // over.
    if (m_indexedPartsGeneration != m_partsGeneration || m_indexedParts > m_parts.size()) {
        m_partPositions.clear();
        m_indexedParts = 0;
        m_indexedPartsGeneration = m_partsGeneration;
    }
    // Parts appended since the last lookup join the index; the first of an ID name wins.
    for (; m_indexedParts < m_parts.size(); ++m_indexedParts)
        m_partPositions.try_emplace(m_parts[m_indexedParts]->idname(), m_indexedParts);
    const auto it = m_partPositions.find(idname);
    return it == m_partPositions.end() ? -1 : it->second;
}

// Turns a part name into a part index, where 0 means the cue itself. The name is a number one
// above the ID name, so "3" looks for ID name 2. The result is the position in the list, not the
// number typed: if "3" is the first part ever created, the index returned is 1.
qint64 QZCue::indexOfPartNameCreate(const QString &name, bool create)
{
    const qint64 n = integerValue(name);
    // Names below 2 mean the cue itself, so no part is created for them even when create is set.
    if (n < 2)
        return 0;
    if (const qsizetype i = partPositionForIDName(n - 1); i >= 0)
        return i + 1;
    if (!create)
        return 0;
    // The new part is appended, so its index counted from 1 equals the new size of the list. The
    // next lookup picks it up without a rebuild of the index.
    addNewPartWithIDName(n - 1);
    return m_parts.size();
}

// Follows the naming of indexOfPartNameCreate but hands back the part itself, with null for the
// cue.
std::shared_ptr<QZPart> QZCue::partForNameCreate(const QString &name, bool create)
{
    const qint64 n = intValue(name);
    if (n < 2)
        return nullptr;
    if (const qsizetype i = partPositionForIDName(n - 1); i >= 0)
        return m_parts[i];
    return create ? addNewPartWithIDName(n - 1) : nullptr;
}

std::shared_ptr<QZPart> QZCue::addNewPartWithIDName(qint64 idName)
{
    auto part = QZPart::partWithIDName(idName);
    // A new part starts with the default up and down times of the document's cue list. Without a
    // document or a list it keeps the times it was made with.
    if (m_doc && m_doc->cues()) {
        part->cuetime().setUp(m_doc->cues()->defaultUpTime());
        part->cuetime().setDown(m_doc->cues()->defaultDownTime());
    }
    m_parts.append(part);
    return part;
}

void QZCue::flattenParts()
{
    // The records are touched only if there were parts. They have to be flattened along with the
    // list, since their levels refer to parts by index and those indexes no longer lead anywhere.
    if (!m_parts.isEmpty()) {
        m_parts.clear();
        partsReplaced();
        for (QZQChannel &channel : m_channels.write())
            channel.flattenParts();
    }
    m_cpart = 0;
}

// ---- times ----

QZCueTime QZCue::cuetimeAtRate(double rate) const
{
    return QZCueTime::cueTimeWithCueTimeRate(m_qtime, rate);
}

// The getter is a pointer to a QZCueTime method, so one function serves all four times. It gives a
// null string for an index without a part.
QString QZCue::partTimeString(qint64 index, double (QZCueTime::*getter)() const) const
{
    if (auto part = partForPartIndex(index))
        return QZCueTime::cueFormattedTime((part->cuetime().*getter)());
    return QString();
}

QString QZCue::upStringForPart(qint64 index) const
{
    // An index that names no part, 0 included, falls back to the cue's own time. The other three
    // getters below do the same.
    return partForPartIndex(index) ? partTimeString(index, &QZCueTime::up) : upString();
}

QString QZCue::upDelayStringForPart(qint64 index) const
{
    return partForPartIndex(index) ? partTimeString(index, &QZCueTime::upDelay) : upDelayString();
}

QString QZCue::downStringForPart(qint64 index) const
{
    return partForPartIndex(index) ? partTimeString(index, &QZCueTime::down) : downString();
}

QString QZCue::downDelayStringForPart(qint64 index) const
{
    return partForPartIndex(index) ? partTimeString(index, &QZCueTime::downDelay) : downDelayString();
}

void QZCue::setPartTime(qint64 index, void (QZCueTime::*setter)(double), double t)
{
    if (auto part = partForPartIndex(index))
        (part->cuetime().*setter)(t);
}

void QZCue::setUpPart(double t, qint64 index)
{
    // As with the getters, an index without a part sets the cue's own time. No part is created
    // here, unlike in the setters that take a part name.
    partForPartIndex(index) ? setPartTime(index, &QZCueTime::setUp, t) : setUp(t);
}

void QZCue::setUpDelayPart(double t, qint64 index)
{
    partForPartIndex(index) ? setPartTime(index, &QZCueTime::setUpDelay, t) : setUpDelay(t);
}

void QZCue::setDownPart(double t, qint64 index)
{
    partForPartIndex(index) ? setPartTime(index, &QZCueTime::setDown, t) : setDown(t);
}

void QZCue::setDownDelayPart(double t, qint64 index)
{
    partForPartIndex(index) ? setPartTime(index, &QZCueTime::setDownDelay, t) : setDownDelay(t);
}

// Sets one time on the part of that name, creating the part if needed. An empty name, or one below
// 2, leaves part null and the time goes to the cue itself.
void QZCue::setPartTimeString(const QString &partName, void (QZCueTime::*setter)(double), double t)
{
    std::shared_ptr<QZPart> part = partName.isEmpty() ? nullptr : partForNameCreate(partName, true);
    if (part) {
        (part->cuetime().*setter)(t);
        return;
    }
    // The setter belongs to QZCueTime, so it is matched here to the cue's own method of the same
    // kind. The last branch takes whatever is left as the down delay; a fifth kind of time would
    // need a branch of its own.
    if (setter == &QZCueTime::setUp)
        setUp(t);
    else if (setter == &QZCueTime::setUpDelay)
        setUpDelay(t);
    else if (setter == &QZCueTime::setDown)
        setDown(t);
    else
        setDownDelay(t);
}

void QZCue::setUpStringPart(const QString &text, const QString &partName)
{
    setPartTimeString(partName, &QZCueTime::setUp, QZCueTime::secondsWithRequiredTimeString(text));
}

void QZCue::setUpDelayStringPart(const QString &text, const QString &partName)
{
    setPartTimeString(partName, &QZCueTime::setUpDelay, QZCueTime::secondsWithTimeString(text));
}

void QZCue::setDownStringPart(const QString &text, const QString &partName)
{
    setPartTimeString(partName, &QZCueTime::setDown, QZCueTime::secondsWithRequiredTimeString(text));
}

void QZCue::setDownDelayStringPart(const QString &text, const QString &partName)
{
    setPartTimeString(partName, &QZCueTime::setDownDelay, QZCueTime::secondsWithTimeString(text));
}

// The cue lasts as long as the longest of its own time and the times of its parts. Parts are not
// added up, because the maximum is taken over all of them.
double QZCue::cueLength() const
{
    double length = m_qtime.cueLength();
    for (const auto &part : m_parts)
        length = std::max(length, part->cuetime().cueLength());
    return length;
}

// Gives one time when up and down are equal, both around a slash when they differ, and "PT" with
// the total length once the cue has parts. A follow-on of 0 is a real follow-on and is shown; only
// a negative one means none.
QString QZCue::timeDescriptionString() const
{
    QString text;
    if (m_parts.isEmpty())
        text = up() == down() ? upString() : upString() + QStringLiteral(" / ") + downString();
    else
        text = QStringLiteral("PT ") + QZCueTime::cueFormattedTime(cueLength());
    if (followon() >= 0)
        text += QStringLiteral(" => ") + followonString();
    return text;
}

// ---- link ----

QString QZCue::linkString() const
{
    // -1 stands for no link and is shown as an empty text; setLinkString turns an empty text back
    // into -1.
    return link() == -1 ? QString(QLatin1String("")) : QZCueTime::cueFormattedFloat(link());
}

void QZCue::setLinkString(const QString &text)
{
    setLink(text.isEmpty() ? -1 : floatValue(text));
}

float QZCue::linkForNextCueWithFX(bool fx) const
{
    const auto list = actions();
    // With fx set, a link-while action holds the link back, and -1 is returned unless the document
    // says to follow it. A cue without a document counts as one that does not follow.
    if (fx && list && list->hasLinkWhile() && !(m_doc && m_doc->shouldFollowLink()))
        return -1;
    return link();
}

// ---- texts ----

CTAttributedString QZCue::defaultWhatText()
{
    return CTAttributedString(QStringLiteral(" "), CTTextAttributes::fontWithTextColor(QStringLiteral("Helvetica"), 10));
}

CTAttributedString QZCue::defaultWhenText()
{
    return CTAttributedString(QStringLiteral("Warning:\t\n\nStandby:\t\n\nGo:\t\t"),
                              CTTextAttributes::fontWithTextColor(QStringLiteral("Helvetica"), 10));
}

QString QZCue::whatHTMLString() const
{
    return plainText(what()).replace(QLatin1Char('\n'), QStringLiteral("<BR>"));
}

QString QZCue::whenHTMLString() const
{
    return plainText(when()).replace(QLatin1Char('\n'), QStringLiteral("<BR>"));
}

QString QZCue::whatAsciiTextString() const
{
    const QString text = plainText(what());
    if (text.isEmpty())
        return QString(QLatin1String(""));
    // Only the text up to the first line break is given; the rest of a longer text is left out.
    return text.section(QLatin1Char('\n'), 0, 0);
}

namespace {

// Makes a text follow the system text color while keeping a color that was chosen for it. An empty
// or missing text becomes a single blank, so that there is a character to carry the attributes.
void toTextColor(std::optional<CTAttributedString> &text)
{
    if (!text || text->isEmpty()) {
        text = CTAttributedString(QStringLiteral(" "), CTTextAttributes::textColorOnly());
        return;
    }
    const CTTextAttributes *first = text->attributesAtIndex(0);
    // Only the first character is looked at. If it has a foreground color the whole text is left
    // alone, even where later characters have none.
    if (first && first->hasForeground())
        return;
    text->setAttributes(CTTextAttributes::textColorOnly());
}

} // namespace

void QZCue::setWhatToTextColor()
{
    toTextColor(m_what);
}

void QZCue::setWhenToTextColor()
{
    toTextColor(m_when);
}

// ---- actions ----

QString QZCue::actionsStringRepresentation() const
{
    const auto list = actions();
    return list ? list->stringValue() : QString();
}

void QZCue::setActionsWithString(const QString &text)
{
    m_actions = QZCueActions::cueActionsWithString(text);
}

void QZCue::executeActions()
{
    // The local list keeps the actions object alive through the loop, even if an executed action
    // gives this cue a new list.
    const auto list = actions();
    if (!list || !m_doc)
        return;
    for (const auto &action : list->actions())
        m_doc->executeCueAction(*action);
}

void QZCue::effectNameChangedTo(const QString &oldName, const QString &newName)
{
    if (const auto list = actions())
        list->effectNameChangedTo(oldName, newName);
}

// Checks that the script of each script action can be found. The stored path is tried first, then
// a file of the same name in the show's folder, which covers a show moved together with its
// scripts. An action with neither is switched off and reported.
void QZCue::verifyActions()
{
    const auto list = actions();
    if (!list)
        return;
    bool missing = false;
    for (const auto &action : list->actions()) {
        if (action->actionType() != QZCueAction::kScriptAction)
            continue;
        const QString path = action->parameter();
        if (QFileInfo::exists(path))
            continue;
        // A document without a file has no folder. The empty string then skips the second place,
        // since a bare file name would be looked up in the working directory.
        const QString showFolder = m_doc && !m_doc->fileURL().isEmpty()
                                       ? QFileInfo(m_doc->fileURL()).absolutePath()
                                       : QString();
        const QString beside = showFolder.isEmpty()
                                   ? QString()
                                   : QDir(showFolder).filePath(QFileInfo(path).fileName());
        if (!beside.isEmpty() && QFileInfo::exists(beside)) {
            // The path found is written into the action itself, so the next check finds the script
            // at the first try.
            action->setParameter(beside);
        } else {
            // The type changes to no action but the parameter stays, and later checks pass the
            // action over because it is no longer a script action.
            action->setActionType(QZCueAction::kNoAction);
            CTLog::reportStatusLevel(QStringLiteral("Could not find script: ") + path, StatusLevelInformUserError);
            missing = true;
        }
    }
    // The alert is asked for once after the loop, however many scripts are missing.
    if (missing)
        CTLog::alertUserIfNeeded();
}

// ---- channels and the patch ----

void QZCue::insertChannelAtIndex(qint64 index)
{
    // The index counts from 0 and may equal the number of channels, which appends.
    if (index < 0 || index > numberOfChannels())
        return;
    ChannelArray &records = m_channels.write();
    // The new record is blank and has no layout from the patch yet. Later channels move up by one,
    // so pointers from channelRecord taken before this call must not be used after it.
    records.insert(records.begin() + index, QZQChannel());
    // Actions refer to channels by number, so they are told the number counted from 1: an
    // insertion at index 4 is reported as channel 5. The flag is true for an insertion and false
    // for a deletion.
    if (m_actions)
        m_actions->channelInsertedOrDeleted(index + 1, true);
}

void QZCue::deleteChannelAtIndex(qint64 index)
{
    // Here the index must name an existing record, so the number of channels itself is refused,
    // unlike for an insertion.
    if (index < 0 || index >= numberOfChannels())
        return;
    ChannelArray &records = m_channels.write();
    records.erase(records.begin() + index);
    if (m_actions)
        m_actions->channelInsertedOrDeleted(index + 1, false);
}

std::shared_ptr<QZChannelsSetup> QZCue::channelsSetup() const
{
    return m_doc ? m_doc->channelsSetup() : nullptr;
}

// Rebuilds the records to match the patch and carries over levels and marks by channel number.
// Channels the patch no longer has are dropped, and new ones start with what their template gives.
// A null setup removes all records.
void QZCue::setupWithQZChannelsSetup(QZChannelsSetup *setup)
{
    if (!setup) {
        m_channels.write().clear();
        return;
    }
    // The patch stays locked from the count to the last template read, so the number of channels
    // cannot change halfway through the loop.
    std::lock_guard<QZChannelsSetup> guard(*setup);
    ChannelArray channels;
    const qint64 count = setup->numberOfChannels();
    channels.reserve(size_t(count));
    for (qint64 n = 1; n <= count; ++n)
        channels.push_back(laidOutChannel(*setup, n, channelRecord(n)));
    // The new array is built aside and swapped in last, because the loop above still reads the old
    // records for their levels.
    m_channels.write().swap(channels);
}

// Lays out a single channel again, which is cheaper than rebuilding the whole cue after one
// channel of the patch has changed. A channel the patch does not have is ignored.
void QZCue::setupChannelWithQZChannelsSetup(qint64 channel, QZChannelsSetup *setup)
{
    if (!setup || channel < 1)
        return;
    std::lock_guard<QZChannelsSetup> guard(*setup);
    if (channel > setup->numberOfChannels())
        return;
    if (channel <= numberOfChannels()) {
        QZQChannel &record = m_channels.write()[size_t(channel - 1)];
        // The old record is both source and target. That works because laidOutChannel builds a
        // separate record and the assignment happens only after it returns.
        record = laidOutChannel(*setup, channel, &record);
        return;
    }
    const qint64 count = setup->numberOfChannels();
    ChannelArray &records = m_channels.write();
    records.reserve(size_t(count));
    // Records have no gaps, so a channel past the end brings in all missing ones up to the patch's
    // count. With 10 records and a patch of 15, asking for channel 12 adds 11 to 15.
    for (qint64 n = numberOfChannels() + 1; n <= count; ++n)
        records.push_back(laidOutChannel(*setup, n, nullptr));
}

// Builds a record from the channel's template and then puts the previous levels and marks into it.
// The template has to come first, since it decides which levels the record has. A channel without
// a template starts from an empty record, and a null previous means there is nothing to carry
// over.
QZQChannel QZCue::laidOutChannel(const QZChannelsSetup &setup, qint64 channel, const QZQChannel *previous)
{
    QZQChannel record;
    if (const auto channelTemplate = setup.channelTemplateForNumber(channel))
        record.setupWithChannelTemplate(*channelTemplate);
    if (previous)
        record.setLevelsAndMarksFromQChannel(*previous);
    return record;
}

void QZCue::updateForChannelsSetup()
{
    setupWithQZChannelsSetup(channelsSetup().get());
}

// ---- presets ----

QString QZCue::presetAtIndex(qint64 index) const
{
    return index >= 0 && index < m_presets.size() ? m_presets[index] : QString();
}

// A reference is a group number, optionally followed by "@" and a level, so "12@50" gives 12.
float QZCue::presetGroupNumberFromString(const QString &text)
{
    return floatValue(textBeforeAt(text));
}

float QZCue::presetGroupNumberAtIndex(qint64 index) const
{
    return presetGroupNumberFromString(presetAtIndex(index));
}

qint64 QZCue::indexOfPresetWithGroupNumber(float number) const
{
    // Groups are compared by number alone, so "12" finds an entry "12@50". The first match wins.
    for (qint64 i = 0; i < m_presets.size(); ++i)
        if (presetGroupNumberFromString(m_presets[i]) == number)
            return i;
    return kNotFound;
}

qint64 QZCue::indexOfPresetWithString(const QString &text) const
{
    return indexOfPresetWithGroupNumber(presetGroupNumberFromString(text));
}

// Replaces one reference, but refuses a group that another entry already names. The entry's own
// group is allowed, so changing "12@50" to "12@80" in place works.
bool QZCue::setPresetAtIndex(const QString &text, qint64 index)
{
    if (index < 0 || index >= m_presets.size())
        return false;
    const float group = presetGroupNumberFromString(text);
    for (qint64 i = 0; i < m_presets.size(); ++i)
        if (i != index && presetGroupNumberFromString(m_presets[i]) == group)
            return false;
    m_presets[index] = text;
    return true;
}

void QZCue::insertPresetAtIndex(const QString &text, qint64 index)
{
    if (index >= 0 && index <= m_presets.size())
        m_presets.insert(index, text);
}

void QZCue::deletePresetAtIndex(qint64 index)
{
    if (index >= 0 && index < m_presets.size())
        m_presets.removeAt(index);
}

// The target is a gap position in the list as it stands before the move, so it may equal the size
// to move an entry to the end.
void QZCue::movePresetAtIndexToIndex(qint64 from, qint64 to)
{
    if (from < 0 || from >= m_presets.size() || to < 0 || to > m_presets.size())
        return;
    const QString text = m_presets.takeAt(from);
    // Taking the entry out shifts everything behind it down by one, which the target has to
    // follow. Moving index 0 to 3 in A B C D leaves B C D and inserts at 2, giving B C A D.
    m_presets.insert(to > from ? to - 1 : to, text);
}

void QZCue::includePresetString(const QString &text)
{
    // A trailing "--" asks for removal. The group is looked up by number, so a level in the text
    // does not matter, and a group that is not listed is passed over without being added.
    if (text.endsWith(QStringLiteral("--"))) {
        const qint64 index = indexOfPresetWithString(text);
        if (index != kNotFound)
            m_presets.removeAt(index);
        return;
    }
    QString reference = text;
    if (reference.endsWith(QStringLiteral("++")))
        reference.chop(3);
    // A group already listed is replaced where it stands and a new one goes to the end. The
    // position counts, because later references take precedence in
    // presetGroupForChannelSubindexPresetsLevel.
    const qint64 index = indexOfPresetWithString(reference);
    if (index != kNotFound)
        setPresetAtIndex(reference, index);
    else
        m_presets.append(reference);
}

QString QZCue::standarizePresetString(const QString &text)
{
    // A reference with a level is left exactly as typed; only a bare group number is brought into
    // the usual cue number format.
    if (text.contains(QLatin1Char('@')))
        return text;
    return QZCueTime::cueFormattedFloat(floatValue(text));
}

// ---- texts for windows and reports ----

CTAttributedString QZCue::cueListString() const
{
    CTTextAttributes numberAttributes = CTTextAttributes::fontWithTextColor(QStringLiteral("Helvetica"), 18, true);
    // A cue whose intensities are all at zero stands out in the list by a dark red, underlined
    // number.
    if (isBlackout()) {
        numberAttributes.foreground = CTTextAttributes::Foreground::Color;
        numberAttributes.color = CTColor::colorWithCalibratedRed(0.5, 0, 0, 1);
        numberAttributes.underlineStyle = 2;
    }
    CTAttributedString text(numberString(), numberAttributes);
    text.append(QStringLiteral("\n") + timeDescriptionString(),
                CTTextAttributes::fontWithTextColor(QStringLiteral("Helvetica"), 10));
    return text;
}

// Lays the channels out in rows of 20, a line of numbers above a line of levels, for the current
// subindex only. With 45 channels the rows are 1 to 20, 21 to 40 and 41 to 45.
QString QZCue::displayString() const
{
    QString text;
    const qint64 subindex = currentSubindex();
    for (qint64 first = 1; first <= numberOfChannels(); first += 20) {
        const qint64 last = std::min(first + 19, numberOfChannels());
        QString numbers;
        QString levels;
        for (qint64 n = first; n <= last; ++n) {
            numbers += padded(QString::number(n));
            levels += padded(levelStringForChannelSubindex(n, subindex));
        }
        text += numbers + QLatin1Char('\n') + levels + QStringLiteral("\n\n");
    }
    return text;
}

void QZCue::addCSVSummaryToMutableString(QString &text) const
{
    text += QStringList{numberString(), upString(), downString(), followonString(), upDelayString(),
                        downDelayString(), linkString()}
                .join(QLatin1Char(','))
        + QLatin1Char('\n');
}

void QZCue::addNumberAndWhatCSVLine(QString &text) const
{
    text += numberString() + QLatin1Char(',') + plainText(what()) + QLatin1Char('\n');
}

void QZCue::addCSVCueSheetSummaryToMutableString(QString &text) const
{
    // Line breaks are taken out because a cue has to stay on one row of the sheet. The quotes
    // written around both texts let them contain commas.
    const QString whatText = withoutLineBreaks(plainText(what()));
    const QString whenText = withoutLineBreaks(plainText(when()));
    text += numberString() + QLatin1Char(',') + upString() + QLatin1Char('/') + downString();
    if (followon() >= 0)
        text += QStringLiteral("=>") + followonString();
    text += QStringLiteral(",\"") + whatText + QStringLiteral("\",\"") + whenText + QStringLiteral("\"\n");
}

void QZCue::addReferencesToCuePartsList(QList<std::shared_ptr<QZCuePartRef>> &list) const
{
    // shared_from_this() needs a cue that is already owned by a shared_ptr; on any other it
    // throws. The const is cast away because the references hold a cue that can be changed.
    auto self = std::const_pointer_cast<QZCue>(shared_from_this());
    if (m_parts.isEmpty()) {
        // Index -1 refers to the cue itself. The last argument is true only for a cue without
        // parts; otherwise the cue comes first and a reference to each part follows.
        list.append(QZCuePartRef::cuePartRefWithCuePartSingle(self, -1, true));
        return;
    }
    list.append(QZCuePartRef::cuePartRefWithCuePartSingle(self, -1, false));
    for (qint64 i = 1; i <= m_parts.size(); ++i)
        list.append(QZCuePartRef::cuePartRefWithCuePartSingle(self, i, false));
}

void QZCue::printParts() const
{
    for (const auto &part : m_parts)
        std::printf("qpart name %lli\n", static_cast<long long>(part->idname()));
}

void QZCue::printQChannels() const
{
    for (const QZQChannel &channel : m_channels.read())
        channel.printQChannel();
}

// ---- one channel ----

QZQChannel *QZCue::channelRecord(qint64 channel)
{
    // Channels count from 1 and the array from 0. The pointer leads into the array and is good
    // only until records are inserted, deleted or laid out again.
    return channel >= 1 && channel <= numberOfChannels() ? &m_channels.write()[size_t(channel - 1)] : nullptr;
}

const QZQChannel *QZCue::channelRecord(qint64 channel) const
{
    return channel >= 1 && channel <= numberOfChannels() ? &m_channels.read()[size_t(channel - 1)] : nullptr;
}

template <typename Fn>
void QZCue::forEachPairedRecord(const QZCue &other, Fn fn)
{
    // Records are paired by position up to the shorter of the two cues, so surplus channels here
    // keep what they have and surplus ones in the other cue are ignored. The function gets the
    // channel number counted from 1 as its third argument.
    ChannelArray &mine = m_channels.write();
    const ChannelArray &theirs = other.m_channels.read();
    const size_t n = std::min(mine.size(), theirs.size());
    for (size_t i = 0; i < n; ++i)
        fn(mine[i], theirs[i], qint64(i) + 1);
}

double QZCue::levelForChannelSubindex(qint64 channel, qint64 subindex) const
{
    const QZQChannel *record = channelRecord(channel);
    // An unknown channel reads as 0, the same as a channel that is down, so callers that must tell
    // the two apart use qLevelForChannelSubindex and its null.
    return record ? record->levelForSubindex(subindex) : 0;
}

const QZQLevel *QZCue::qLevelForChannelSubindex(qint64 channel, qint64 subindex) const
{
    const QZQChannel *record = channelRecord(channel);
    return record ? record->qLevelForSubindex(subindex) : nullptr;
}

QString QZCue::levelStringForChannelSubindex(qint64 channel, qint64 subindex) const
{
    const QZQChannel *record = channelRecord(channel);
    return record ? record->levelStringForSubindex(subindex) : QString();
}

QString QZCue::hexLevelStringForChannelSubindex(qint64 channel, qint64 subindex) const
{
    const QZQChannel *record = channelRecord(channel);
    return record ? record->hexLevelStringForSubindex(subindex) : QString();
}

QString QZCue::dmxLevelStringForChannelSubindex(qint64 channel, qint64 subindex) const
{
    const QZQChannel *record = channelRecord(channel);
    return record ? record->dmxLevelStringForSubindex(subindex) : QString();
}

bool QZCue::markForChannelSubindex(qint64 channel, qint64 subindex) const
{
    const QZQChannel *record = channelRecord(channel);
    return record && record->markForSubindex(subindex);
}

qint64 QZCue::partForChannelSubindex(qint64 channel, qint64 subindex) const
{
    const QZQChannel *record = channelRecord(channel);
    // 0 for an unknown channel is also the answer for a level timed by the cue itself.
    return record ? record->partForSubindex(subindex) : 0;
}

void QZCue::setChannelSubindexLevel(qint64 channel, qint64 subindex, float level)
{
    if (QZQChannel *record = channelRecord(channel))
        record->setLevelForSubindex(level, subindex);
}

void QZCue::setChannelSubindexLevelString(qint64 channel, qint64 subindex, const QString &text)
{
    if (QZQChannel *record = channelRecord(channel))
        record->setLevelWithStringForSubindex(text, subindex);
}

void QZCue::setChannelSubindexPart(qint64 channel, qint64 subindex, qint64 part)
{
    if (QZQChannel *record = channelRecord(channel))
        record->setPartForSubindex(part, subindex);
}

void QZCue::setChannelSubindexPartString(qint64 channel, qint64 subindex, const QString &partName)
{
    // The channel is checked before the name is looked up, because the lookup creates missing
    // parts. Without the check, a mistyped channel would leave an unused part behind.
    if (!channelRecord(channel))
        return;
    setChannelSubindexPart(channel, subindex, indexOfPartNameCreate(partName, true));
}

void QZCue::setChannelSubindexMark(qint64 channel, qint64 subindex, bool mark)
{
    if (QZQChannel *record = channelRecord(channel))
        record->setMarkForSubindex(mark, subindex);
}

qint64 QZCue::currentSubindex() const
{
    return m_doc ? m_doc->currentSubindex() : 0;
}

// ---- every record ----

void QZCue::clearLevelsForSubindex(qint64 code)
{
    for (QZQChannel &record : m_channels.write())
        record.clearLevelsForSubindex(code);
}

void QZCue::markAll(bool mark)
{
    for (QZQChannel &record : m_channels.write())
        record.markAll(mark);
}

// ---- two cues paired by position ----

void QZCue::copyLevelsFromCue(const QZCue &other)
{
    forEachPairedRecord(other, [](QZQChannel &mine, const QZQChannel &theirs, qint64) {
        mine.copyLevelsFromQChannel(theirs);
    });
}

void QZCue::mergeLevelsHTPFromCueTakeNonIntensity(const QZCue &other, bool takeNonIntensity)
{
    forEachPairedRecord(other, [&](QZQChannel &mine, const QZQChannel &theirs, qint64) {
        mine.mergeLevelsHTPFromQChannelTakeNonIntensity(theirs, takeNonIntensity);
    });
}

void QZCue::copyLevelsFromCueIfHighlightedIn(const QZCue &other, const QZChannelsSetup &setup)
{
    // The patch decides which channels are copied: a channel that is not highlighted keeps its
    // levels here.
    forEachPairedRecord(other, [&](QZQChannel &mine, const QZQChannel &theirs, qint64 channel) {
        if (setup.highlightForChannelAtNumber(channel))
            mine.copyLevelsFromQChannel(theirs);
    });
}

void QZCue::copyLevelsFromCueIfHighlightedInSubindicesMark(const QZCue &other, const QZChannelsSetup &setup,
                                                          const QZSubindexList &subindices, bool mark)
{
    forEachPairedRecord(other, [&](QZQChannel &mine, const QZQChannel &theirs, qint64 channel) {
        if (setup.highlightForChannelAtNumber(channel))
            mine.copyLevelsFromQChannelSubindicesMark(theirs, subindices, mark);
    });
}

void QZCue::copyLevelsFromCueAtPercentNimodeSkipMyMarkedSetMarks(const QZCue &other, float p, bool nimode,
                                                                bool skipMyMarked, bool setMarks)
{
    forEachPairedRecord(other, [&](QZQChannel &mine, const QZQChannel &theirs, qint64) {
        mine.copyLevelsFromQChannelAtPercentNimodeSkipMyMarkedSetMarks(theirs, p, nimode, skipMyMarked, setMarks);
    });
}

void QZCue::copyLevelsFromCueAtPercentNimodeSkipMyMarkedMarks(const QZCue &other, float p, bool nimode,
                                                             bool skipMyMarked, int marks)
{
    forEachPairedRecord(other, [&](QZQChannel &mine, const QZQChannel &theirs, qint64) {
        mine.copyLevelsFromQChannelAtPercentNimodeSkipMyMarkedMarks(theirs, p, nimode, skipMyMarked, marks);
    });
}

void QZCue::copyIntensityLevelsFromCueAtPercent(const QZCue &other, float p)
{
    forEachPairedRecord(other, [&](QZQChannel &mine, const QZQChannel &theirs, qint64) {
        mine.copyIntensityLevelFromQChannelAtPercent(theirs, p);
    });
}

void QZCue::copyNonIntensityLevelsFromCue(const QZCue &other)
{
    forEachPairedRecord(other, [](QZQChannel &mine, const QZQChannel &theirs, qint64) {
        mine.copyNonIntensityLevelsFromQChannel(theirs);
    });
}

void QZCue::copyLevelsFromCueAtPercentNiProportionalTo(const QZCue &other, float p, const QZCue &reference)
{
    forEachPairedRecord(other, [&](QZQChannel &mine, const QZQChannel &theirs, qint64 channel) {
        // Three cues are involved, and the reference may be shorter than the other two. Channels
        // it lacks are left unchanged.
        if (const QZQChannel *base = reference.channelRecord(channel))
            mine.copyLevelsFromQChannelAtPercentNiProportionalTo(theirs, p, *base);
    });
}

void QZCue::copyInhibitiveLevelsFromCueAtPercentNimode(const QZCue &other, float p, bool nimode)
{
    forEachPairedRecord(other, [&](QZQChannel &mine, const QZQChannel &theirs, qint64) {
        mine.copyInhibitiveLevelsFromQChannelAtPercentNimode(theirs, p, nimode);
    });
}

void QZCue::applyInhibitiveLevelsFrom(const QZCue &other)
{
    forEachPairedRecord(other, [](QZQChannel &mine, const QZQChannel &theirs, qint64) {
        mine.applyInhibitiveLevelsFrom(theirs);
    });
}

void QZCue::copyMarksFromCue(const QZCue &other)
{
    forEachPairedRecord(other, [](QZQChannel &mine, const QZQChannel &theirs, qint64) {
        mine.copyMarksFromQChannel(theirs);
    });
}

void QZCue::copyLevelsFromGroupUsingLevel(const QZCue &group, float level)
{
    forEachPairedRecord(group, [&](QZQChannel &mine, const QZQChannel &theirs, qint64) {
        mine.copyLevelsFromPresetQChannelUsingLevel(theirs, level);
    });
}

void QZCue::updateLevelsFromCue(const QZCue &other)
{
    forEachPairedRecord(other, [](QZQChannel &mine, const QZQChannel &theirs, qint64) {
        mine.copyLevelsFromUpdateQChannel(theirs);
    });
}

void QZCue::markDifferencesWithCue(const QZCue *other)
{
    if (!other)
        return;
    forEachPairedRecord(*other, [](QZQChannel &mine, const QZQChannel &theirs, qint64) {
        mine.markDifferencesWithChannel(theirs);
    });
}

void QZCue::highlightAndCopyLevelsFromCueAtPercentHtp(const QZCue &other, float p, bool htp)
{
    const auto setup = channelsSetup();
    forEachPairedRecord(other, [&](QZQChannel &mine, const QZQChannel &theirs, qint64 channel) {
        // The copy has to stand on the left of &&, so that it is carried out even when there is no
        // patch to highlight in. Its result tells whether the channel gets highlighted.
        if (mine.copyLevelsFromQChannelAtPercentHtp(theirs, p, htp) && setup)
            setup->setHighlightForChannelAtNumber(true, channel);
    });
}

void QZCue::setLevelsFromCueSubindexLevelHtp(const QZCue &other, qint64, float level, bool htp)
{
    // Old highlights are cleared first, so those present afterwards were set by the copy below.
    if (const auto setup = channelsSetup())
        setup->unhilightAllChannelTemplates();
    // The level comes in as a percentage and the copy expects a fraction, so 50 becomes 0.5.
    highlightAndCopyLevelsFromCueAtPercentHtp(other, level / 100.0f, htp);
}

void QZCue::setHighlightsForCueSubindexHtp(const QZCue &other, qint64 subindex, bool htp)
{
    const auto setup = channelsSetup();
    if (!setup)
        return;
    // No levels change here, and highlights are only added: a channel that does not qualify keeps
    // the highlight it had.
    forEachPairedRecord(other, [&](QZQChannel &, const QZQChannel &theirs, qint64 channel) {
        if (theirs.shouldSetHiliteForSubindexHtp(subindex, htp))
            setup->setHighlightForChannelAtNumber(true, channel);
    });
}

// ---- selection ----

template <typename Fn>
void QZCue::forEachHighlighted(Fn fn) const
{
    // Calls fn with the number of each highlighted channel in rising order, until fn returns
    // false. Without a document there is no patch and so no selection, and fn is not called.
    const auto setup = channelsSetup();
    if (!setup)
        return;
    for (qint64 n = 1; n <= numberOfChannels(); ++n)
        if (setup->highlightForChannelAtNumber(n))
            if (!fn(n))
                return;
}

void QZCue::hiliteCurrentPart()
{
    const auto setup = channelsSetup();
    if (!setup)
        return;
    const qint64 subindex = currentSubindex();
    // Channels of other parts lose their highlight, so the selection becomes exactly the current
    // part. With part 0 current, these are the channels timed by the cue itself.
    for (qint64 n = 1; n <= numberOfChannels(); ++n)
        setup->setHighlightForChannelAtNumber(partForChannelSubindex(n, subindex) == m_cpart, n);
}

// Makes the channels above zero the selection and leaves the matching command with the document.
// If channels 1, 4 and 7 are up, the command reads "1&4&7"; if none is, it is empty.
void QZCue::hiliteNonZeroChannels()
{
    const auto setup = channelsSetup();
    if (!setup)
        return;
    const qint64 subindex = currentSubindex();
    QString command;
    for (qint64 n = 1; n <= numberOfChannels(); ++n) {
        const bool on = levelForChannelSubindex(n, subindex) > 0;
        setup->setHighlightForChannelAtNumber(on, n);
        if (on)
            command += (command.isEmpty() ? QString() : QStringLiteral("&")) + QString::number(n);
    }
    if (m_doc)
        m_doc->setLastCommand(command);
}

// Lowers the channels outside the selection to the preferred dim level. A channel already at or
// below that level is not raised to it.
void QZCue::dimUnselectedChannels()
{
    const auto setup = channelsSetup();
    if (!setup)
        return;
    const float dim = CTUserDefaults::standardUserDefaults().floatForKey(QStringLiteral("unselected_dim_level"));
    const qint64 subindex = currentSubindex();
    for (qint64 n = 1; n <= numberOfChannels(); ++n)
        if (!setup->highlightForChannelAtNumber(n) && levelForChannelSubindex(n, subindex) > dim)
            setChannelSubindexLevel(n, subindex, dim);
}

// Looks at subindex 0 only, so a cue that sets nothing but other values still counts as a
// blackout, and so does a cue without channels.
bool QZCue::isBlackout() const
{
    for (const QZQChannel &record : m_channels.read())
        if (record.levelForSubindex(0) > 0)
            return false;
    return true;
}

// ---- preset groups ----

namespace {

// The level of a reference: 100 without "@", else the number after the first "@".
float referenceLevel(const QString &reference)
{
    const qsizetype at = reference.indexOf(QLatin1Char('@'));
    return at < 0 ? 100.0f : floatValue(QStringView(reference).mid(at + 1));
}

} // namespace

void QZCue::updateWithPresets(const QZGroupList &groups)
{
    // References are applied in list order, so for a channel held by several groups the last one
    // is applied last. A reference to a group that does not exist is skipped and not created.
    for (const QString &reference : std::as_const(m_presets)) {
        const float level = levelFromAddressLevelString(reference);
        if (const auto group = groups.existingCueForCueNumber(presetGroupNumberFromString(reference)))
            copyLevelsFromGroupUsingLevel(*group, level);
    }
}

// Finds the group that determines a channel's level: the last reference in the list whose group
// exists and has the channel marked. An unmarked level in a group does not count, whatever its
// value.
std::shared_ptr<QZCue> QZCue::presetGroupForChannelSubindexPresetsLevel(qint64 channel, qint64 subindex,
                                                                        const QZGroupList &groups,
                                                                        float *level) const
{
    // The search runs backwards to agree with updateWithPresets, which applies the references
    // forwards.
    for (qsizetype i = m_presets.size() - 1; i >= 0; --i) {
        const QString &reference = m_presets[i];
        // Written for each reference tried, before it is known to match. It belongs to the result
        // only when a group is returned; with null it holds the level of the first entry, or is
        // left untouched if there are no presets.
        if (level)
            *level = referenceLevel(reference);
        const auto group = groups.existingCueForCueNumber(presetGroupNumberFromString(reference));
        if (group && group->markForChannelSubindex(channel, subindex))
            return group;
    }
    return nullptr;
}

float QZCue::channelSubindexIsSetByPresets(qint64 channel, qint64 subindex, const QZGroupList &groups) const
{
    const auto group = presetGroupForChannelSubindexPresetsLevel(channel, subindex, groups, nullptr);
    // -1 means that no group sets the channel; otherwise the group's number is returned, not its
    // level.
    return group ? group->number() : -1;
}

// Sends a cue's levels back into the groups that this cue refers to, so that applying the
// references again gives those levels. This cue does not change, but the groups do: the list is
// const, yet the cues it hands out can be written to.
void QZCue::updatePresetsWithCue(const QZGroupList &groups, const QZCue &cue) const
{
    for (qint64 n = 1; n <= numberOfChannels(); ++n) {
        // The subindexes come from this cue's own records. Each is looked up separately, since two
        // subindexes of a channel may belong to different groups.
        for (const QZQLevel &level : m_channels.read()[size_t(n - 1)].levels()) {
            float reference = 100;
            const auto group = presetGroupForChannelSubindexPresetsLevel(n, level.subindex(), groups, &reference);
            if (!group)
                continue;
            const double wanted = cue.levelForChannelSubindex(n, level.subindex());
            // A reference at 0 (or below) takes nothing from its group: any level
            // asked for would need more than full, so it is capped; none needs none.
            double scaled = reference > 0 ? wanted * 100.0 / reference : (wanted > 0 ? 100.0 : 0.0);
            // Undoing the reference can ask for more than full. A wanted 40 through a reference at
            // 50 gives 80 in the group, but a wanted 60 would give 120 and is held at 100.
            scaled = std::clamp(scaled, 0.0, 100.0);
            group->setChannelSubindexLevel(n, level.subindex(), float(scaled));
        }
    }
}

// ---- levels for playback and feedback ----

ChannelLevelRefs QZCue::allChannelLevels() const
{
    ChannelLevelRefs array;
    for (const QZQChannel &record : m_channels.read())
        record.addAllLevelsToArrayCue(array, *this);
    return array;
}

ChannelLevelRefs QZCue::allChannelLevelsUnlessMarkedInCue(const QZCue *other) const
{
    ChannelLevelRefs array;
    for (size_t i = 0; i < m_channels.read().size(); ++i) {
        // The other cue may be missing or have fewer channels. The record then gets null, meaning
        // that there is no marked counterpart for it.
        const QZQChannel *theirs = other && i < other->m_channels.read().size() ? &other->m_channels.read()[i] : nullptr;
        m_channels.read()[i].addAllLevelsToArrayUnlessMarkedInChannelCue(array, theirs, *this);
    }
    return array;
}

ChannelLevelRefs QZCue::allChannelLevelsIncludingNonIntensityIfMarked() const
{
    ChannelLevelRefs array;
    for (const QZQChannel &record : m_channels.read())
        record.addAllLevelsToArrayIncludingNonIntensityIfMarkedCue(array, *this);
    return array;
}

// Writes the levels of all records one after another into flat buffers and returns the index after
// the last one written. Each record starts where the one before stopped, so the position of a
// level depends on all channels before it.
qint64 QZCue::addAllChannelLevelsToCueBufferHtpBufferMax(std::span<double> cueBuffer, std::span<bool> htpBuffer,
                                                        qint64 max) const
{
    qint64 index = 0;
    for (const QZQChannel &record : m_channels.read()) {
        // The test comes before each record, so a cue that fills the buffer exactly with its last
        // record ends without a warning. The warning means that at least one record was left out.
        if (index >= max) {
            CTLog::reportStatusLevel(stringWithFormat("WARNING--size limit exceeded: > %lli total subchannels",
                                                      static_cast<long long>(max)),
                                     StatusLevelError);
            break;
        }
        index = record.addAllLevelsToCueBufferHtpBufferAtIndexMax(cueBuffer, htpBuffer, index, max);
    }
    return index;
}

qint64 QZCue::addAllChannelLevelsToSubBufferTakeBufferMaxUnlessMarkedInCue(std::span<double> subBuffer,
                                                                          std::span<bool> takeBuffer, qint64 max,
                                                                          const QZCue *other) const
{
    qint64 index = 0;
    // Stops at the limit like the cue buffer method, but without a warning.
    for (size_t i = 0; i < m_channels.read().size() && index < max; ++i) {
        const QZQChannel *theirs = other && i < other->m_channels.read().size() ? &other->m_channels.read()[i] : nullptr;
        index = m_channels.read()[i].addAllLevelsToSubBufferTakeBufferAtIndexMaxUnlessMarkedInChannel(subBuffer, takeBuffer,
                                                                                               index, max, theirs);
    }
    return index;
}

qint64 QZCue::addAllChannelLevelsToInhibitiveSubBufferMaxUnlessMarkedInCue(std::span<double> buffer, qint64 max,
                                                                          const QZCue *other) const
{
    qint64 index = 0;
    for (size_t i = 0; i < m_channels.read().size() && index < max; ++i) {
        const QZQChannel *theirs = other && i < other->m_channels.read().size() ? &other->m_channels.read()[i] : nullptr;
        index = m_channels.read()[i].addAllLevelsToInhibitiveSubBufferAtIndexMaxUnlessMarkedInChannel(buffer, index, max,
                                                                                               theirs);
    }
    return index;
}

QStringList QZCue::channelLevelsWithSubBufferMasterLevel(const QZCue *subBuffer, float masterLevel) const
{
    // The preference is worded the other way round, so it is negated here: with it set, subOK is
    // false.
    const bool subOK = !CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("mark_over_sub"));
    // One preference read for the whole show: reading it per channel cost more than the levels.
    const QByteArray separator = universeSeparator().toUtf8();
    // The array starts with an entry "-1" of its own, ahead of the entries for channel 1.
    QStringList array{QStringLiteral("-1")};
    for (size_t i = 0; i < m_channels.read().size(); ++i) {
        const QZQChannel *theirs = subBuffer && i < subBuffer->m_channels.read().size() ? &subBuffer->m_channels.read()[i] : nullptr;
        m_channels.read()[i].addLevelsToArrayWithChannelNumberSubBufferChannelSubOKMasterLevel(array, qint64(i + 1), theirs,
                                                                                        subOK, masterLevel, separator);
    }
    return array;
}

// Packs the levels of all channels into a list of byte blocks. The records write themselves into
// the current block, and this method decides where one block ends and the next begins.
QList<QByteArray> QZCue::channelLevelDataArrayWithSubBufferMasterLevel(const QZCue *subBuffer,
                                                                       float masterLevel) const
{
    static constexpr qsizetype kBlockSize = 3485;
    static constexpr qsizetype kRecordSize = 12;
    const bool subOK = !CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("mark_over_sub"));
    const auto setup = channelsSetup();
    QList<QByteArray> blocks;
    QByteArray current;
    bool closedOne = false;
    const size_t count = m_channels.read().size();
    for (size_t i = 0; i < count; ++i) {
        // The size is checked only between channels, so a channel is never split over two blocks.
        // A block can therefore run past kBlockSize by what its last channel adds.
        if (current.size() >= kBlockSize) {
            blocks.append(current);
            current.clear();
            closedOne = true;
        }
        const QZQChannel *theirs = subBuffer && i < subBuffer->m_channels.read().size() ? &subBuffer->m_channels.read()[i] : nullptr;
        // Set afresh for each channel, so that the virtual intensity multiplied in below affects
        // that channel alone and does not build up over the loop.
        float master = masterLevel;
        const auto channelTemplate = setup ? setup->channelTemplateForNumber(qint64(i + 1)) : nullptr;
        if (channelTemplate && channelTemplate->hasVirtualIntensityPart())
            master *= m_channels.read()[i].virtualIntensityLevelUsingSubBufferChannelSubOK(theirs, subOK);
        const bool wasEmpty = current.isEmpty();
        m_channels.read()[i].addLevelsToDataWithChannelNumberSubBufferChannelSubOKMasterLevel(current, qint32(i + 1), theirs,
                                                                                      subOK, master);
        // When a channel is the first to put data into a new block, a record of 12 zero bytes is
        // added to the end of the block before it. This does not happen if that channel is the
        // last one.
        if (closedOne && wasEmpty && !current.isEmpty() && i + 1 < count)
            blocks.last().append(QByteArray(kRecordSize, '\0'));
    }
    // The block still being filled is added here. A cue that yields no data gives an empty list,
    // not a list with an empty block.
    if (!current.isEmpty())
        blocks.append(current);
    return blocks;
}

QList<double> QZCue::dimmerLevelsForPart(qint64 part) const
{
    static constexpr qint64 kFewest = 25;
    static constexpr qint64 kMost = 6144;
    const auto setup = channelsSetup();
    const qint64 highest = setup ? setup->highestAddressForUniverseStartingAddressMaximumAddresses(0, kMost) : 0;
    // The array reaches to the highest patched address, but has at least 25 and at most 6144
    // entries: 10 gives 25, 600 gives 600 and 8000 gives 6144. Without a patch it is 25 zeros.
    QList<double> array(qsizetype(std::clamp(highest, kFewest, kMost)), 0.0);
    if (!setup)
        return array;
    for (qint64 n = 1; n <= numberOfChannels(); ++n)
        m_channels.read()[size_t(n - 1)].setLevelsInArrayWithChannelNumberPartChannelsSetup(array, int(n), part, *setup);
    return array;
}

namespace {

// Each record reads on from where the one before stopped.
template <typename T, typename Read>
qint64 readRecords(QZCue::ChannelArray &channels, std::span<const T> array, qint64 start, qint64 max, Read read)
{
    // The counterpart of the buffer writers: records take their levels in the same channel order,
    // so the array must come from a cue with the same layout.
    qint64 index = start;
    for (QZQChannel &record : channels) {
        // Stops at the limit or at the end of the array, whichever comes first. Records not
        // reached keep their levels, and the index returned shows how far the reading got.
        if (index >= max || index >= qint64(array.size()))
            break;
        index = (record.*read)(array, index, max);
    }
    return index;
}

} // namespace

qint64 QZCue::readLevelsFromArrayInitialIndexMaxlength(std::span<const double> array, qint64 start, qint64 max)
{
    return readRecords(m_channels.write(), array, start, max, &QZQChannel::readLevelsFromArrayBeginAtMaxlength);
}

qint64 QZCue::readLevelsFromDMXArrayInitialIndexMaxlength(std::span<const quint8> array, qint64 start, qint64 max)
{
    return readRecords(m_channels.write(), array, start, max, &QZQChannel::readLevelsFromDMXArrayBeginAtMaxlength);
}

void QZCue::readLevelsFromArrayInitialIndexMaxIndexUniverse(std::span<const quint8> bytes, qint64 start,
                                                           qint64 end, qint64 channelOffset)
{
    // The end is exclusive and cut to the bytes at hand, and a negative start begins at 0, so the
    // loop cannot read outside the span.
    const qint64 last = std::min(end, qint64(bytes.size()));
    // Byte k goes to intensity, subindex 0, of channel channelOffset + k + 1: with an offset of
    // 512, byte 0 sets channel 513. Channels the cue does not have are ignored by the setter.
    for (qint64 k = std::max<qint64>(start, 0); k < last; ++k)
        setChannelSubindexLevel(channelOffset + k + 1, 0, dmxLevelToPercent(bytes[size_t(k)]));
}

// ---- level dictionaries ----

void QZCue::addChannelDictionariesToMutableArrayForIndexSubindex(QVariantList &array, qint64 index,
                                                                 qint64 subindex) const
{
    // The index counts from 0 but the channel number written into the dictionary from 1, hence the
    // + 1 in both places.
    const QZQChannel *record = channelRecord(index + 1);
    if (!record)
        return;
    // Some subindexes belong together, and asking for one gives the whole family, so that a copied
    // value is complete. Asking for 7 gives 6, 7 and 12, as far as the channel has them; a
    // subindex outside the families stands alone.
    QList<qint64> family;
    if (subindex == 6 || subindex == 7 || subindex == 12)
        family = {6, 7, 12};
    else if (subindex == 2 || subindex == 4 || subindex == 502 || subindex == 504)
        family = {2, 4, 502, 504};
    else if (subindex >= 20 && subindex <= 28)
        family = {20, 21, 22, 23, 24, 25, 26, 27, 28};
    else
        family = {subindex};
    for (qint64 s : family)
        if (const QZQLevel *level = record->qLevelForSubindex(s))
            array.append(QVariantMap{{kChannelKey, index + 1}, {kSubindexKey, s}, {kLevelKey, float(level->level())}});
}

QVariantList QZCue::levelDictionaryArrayForHighlightedChannelsWithSubindexFirstOnly(qint64 subindex,
                                                                                    bool firstOnly) const
{
    QVariantList array;
    forEachHighlighted([&](qint64 n) {
        addChannelDictionariesToMutableArrayForIndexSubindex(array, n - 1, subindex);
        // Returning false ends the walk after the first highlighted channel.
        return !firstOnly;
    });
    return array;
}

// Reads the first highlighted channel only and leaves the channel number out of the entries. Such
// entries suit setLevelsInHilitedChannelsForDocumentLevelDictionaryArray, which brings its own
// channels; setLevelsFromLevelDictionaryArrayMark skips them.
QVariantList QZCue::levelDictionaryArrayForHighlightedChannelsWithSubindexList(const QZSubindexList &list) const
{
    QVariantList array;
    forEachHighlighted([&](qint64 n) {
        const QZQChannel *record = channelRecord(n);
        for (const auto &reference : list.references())
            if (const QZQLevel *level = record->qLevelForSubindex(reference->subindex()))
                array.append(QVariantMap{{kSubindexKey, level->subindex()}, {kLevelKey, float(level->level())}});
        return false;
    });
    return array;
}

void QZCue::setLevelsFromLevelDictionaryArrayMark(const QVariantList &array, bool mark)
{
    for (const QVariant &entry : array) {
        const QVariantMap map = entry.toMap();
        // All three keys are required, since a missing one would otherwise read as a default value
        // and could change the wrong level.
        if (!map.contains(kChannelKey) || !map.contains(kSubindexKey) || !map.contains(kLevelKey))
            continue;
        const qint64 channel = CTUserDefaults::integerFromVariant(map.value(kChannelKey));
        const qint64 subindex = CTUserDefaults::integerFromVariant(map.value(kSubindexKey));
        setChannelSubindexLevel(channel, subindex, float(CTUserDefaults::doubleFromVariant(map.value(kLevelKey))));
        setChannelSubindexMark(channel, subindex, mark);
    }
}

void QZCue::setMarksFromLevelDictionaryArray(const QVariantList &array)
{
    for (const QVariant &entry : array) {
        const QVariantMap map = entry.toMap();
        // The level is not used here, but an entry without one is skipped all the same, so both
        // readers accept the same entries.
        if (!map.contains(kChannelKey) || !map.contains(kSubindexKey) || !map.contains(kLevelKey))
            continue;
        setChannelSubindexMark(CTUserDefaults::integerFromVariant(map.value(kChannelKey)),
                               CTUserDefaults::integerFromVariant(map.value(kSubindexKey)), true);
    }
}

// Puts the same entries on each highlighted channel. The changes go through the document rather
// than straight into the records, and each level is followed by its mark. The cue must be owned by
// a shared_ptr for shared_from_this().
void QZCue::setLevelsInHilitedChannelsForDocumentLevelDictionaryArray(QZCueDocumentInterface &document,
                                                                      const QVariantList &array)
{
    const auto self = shared_from_this();
    forEachHighlighted([&](qint64 n) {
        for (const QVariant &entry : array) {
            const QVariantMap map = entry.toMap();
            if (!map.contains(kSubindexKey) || !map.contains(kLevelKey))
                continue;
            const qint64 subindex = CTUserDefaults::integerFromVariant(map.value(kSubindexKey));
            document.recordCueChannelSubindexLevel(self, n, subindex,
                                                   float(CTUserDefaults::doubleFromVariant(map.value(kLevelKey))));
            document.setCueChannelSubindexMark(self, n, subindex, true);
        }
        return true;
    });
}

// ---- marks text ----

QString QZCue::markedChannelString() const
{
    // Written as bytes, a channel's number only where it has a mark: a big
    // show's cues pass here at each save and temporary copy.
    const ChannelArray &channels = m_channels.read();
    // Marks are written as channel numbers with the subindex after a point unless it is 0: channel
    // 3 and subindex 2 of channel 5 give "3,5.2".
    QByteArray text;
    text.reserve(qsizetype(channels.size()) * 5);
    qsizetype unmarked = 0;
    char item[48];
    for (size_t i = 0; i < channels.size(); ++i)
        for (const QZQLevel &level : channels[i].levels()) {
            // Unmarked levels are only counted; the count decides below whether "all" can stand
            // for the whole list.
            if (!level.mark()) {
                ++unmarked;
                continue;
            }
            // A 64-bit number takes at most 20 characters, so two of them with a point and a comma
            // come to 42 and fit into the 48 bytes. This is why the results of to_chars are used
            // without an error check.
            char *const end = item + sizeof item;
            char *at = std::to_chars(item, end, qint64(i) + 1).ptr;
            if (level.subindex() != 0) {
                *at++ = '.';
                at = std::to_chars(at, end, level.subindex()).ptr;
            }
            *at++ = ',';
            text.append(item, at - item);
        }
    // This test has to come before the one for "all": a cue without any levels has no unmarked
    // ones either and would otherwise claim to be fully marked.
    if (text.isEmpty())
        return QString(QLatin1String(""));
    if (unmarked == 0)
        return QStringLiteral("all");
    // Removes the comma after the last item.
    text.chop(1);
    return QString::fromLatin1(text);
}

// Reads what markedChannelString writes. Marks are only set and never cleared, so marks already
// present stay.
void QZCue::setMarkedChannelsWithString(const QString &text)
{
    if (text == QLatin1String("all")) {
        markAll(true);
        return;
    }
    for (const QString &item : text.split(QLatin1Char(','))) {
        const QPointF decoded = QZStringUtilities::decodeChannelProperty(item);
        setChannelSubindexMark(truncateToInt64(decoded.x()), truncateToInt64(decoded.y()), true);
    }
}

// Cuts a marks text down to the channels from low to high, both included. With 5 to 10, "3,7,12.2"
// becomes "7,", as each item keeps its trailing comma.
QString QZCue::markedChannelsWithStringLowChannelHighChannel(const QString &text, qint64 low, qint64 high) const
{
    QString result;
    if (text == QLatin1String("all")) {
        // "all" has to be spelled out through the records, since only they know which subindexes a
        // channel has. The range is cut to the channels that exist.
        for (qint64 n = std::max<qint64>(low, 1); n <= std::min(high, numberOfChannels()); ++n)
            m_channels.read()[size_t(n - 1)].addChannelsToStringChannelString(result, QString::number(n));
        return result;
    }
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QPointF decoded = QZStringUtilities::decodeChannelProperty(item);
        const qint64 channel = truncateToInt64(decoded.x());
        // Items are taken from the text alone, so a channel within the range is kept even if this
        // cue does not have it.
        if (channel >= low && channel <= high)
            result += channelItem(channel, truncateToInt64(decoded.y()));
    }
    return result;
}

} // namespace tessaline
