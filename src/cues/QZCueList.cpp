/*
 * Keeps a show's cues in order and finds them by number, by text or by position. m_cues is the
 * state the methods share; m_index answers number and position lookups over it, and m_cachedcue
 * weakly remembers the cue found last. An edit of the membership must therefore drop the cached
 * cue if it leaves, and afterwards either call cuesChanged() or tell the index of the append.
 * Creating by number and merging only append, so the order by number holds again once sortCues()
 * has run; addCue() sorts by itself.
 */
#include "cues/QZCueList.h"

#include "cues/QZCue.h"
#include "cues/QZCueNumberText.h"
#include "cues/QZCueDocumentInterface.h"
#include "cues/QZCuePartRef.h"
#include "cues/QZGroup.h"
#include "cues/QZGroupList.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSub.h"
#include "foundation/CTTextConversions.h"
#include "foundation/QZStringUtilities.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTNumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace tessaline {

namespace {

// Membership edits of a show's list happen under the show's live-state lock:
// the output pass may be walking the sub list at that moment.
std::unique_lock<std::recursive_mutex> membershipLock(const QZCueDocumentInterface *document)
{
    // A list without a document gets a lock object that holds nothing. The caller must keep the
    // result in a variable until its edit is done. The mutex is recursive, so an edit holding it
    // may call another that takes it again, as addCue() does with sortCues().
    return document ? std::unique_lock<std::recursive_mutex>(document->liveStateLock())
                    : std::unique_lock<std::recursive_mutex>();
}

} // namespace

QZCueList::QZCueList(QZCueDocumentInterface *owner) : m_owner(owner) {}

QZCueList::~QZCueList() = default;

std::shared_ptr<QZCueList> QZCueList::copy() const
{
    // The copy keeps the same owner and the default times, but its cues are copies, so editing
    // them leaves this list alone.
    auto list = std::make_shared<QZCueList>(m_owner);
    list->m_defaultup = m_defaultup;
    list->m_defaultdown = m_defaultdown;
    list->m_defaultDelay = m_defaultDelay;
    copyCuesInto(*list);
    return list;
}

void QZCueList::copyCuesInto(QZCueList &list) const
{
    list.m_cues.clear();
    // Entries are used without a null test here and in many other methods, so a null cue must not
    // get into the list.
    for (const auto &cue : m_cues)
        list.m_cues.push_back(cue->copy());
    list.cuesChanged();
}

void QZCueList::setCues(Cues cues)
{
    // The cached cue may be leaving with the old array.
    m_cachedcue.reset();
    {
        const auto guard = membershipLock(m_owner);
        // The old array leaves in the parameter and is released after the lock is given back, so
        // the lock is held for the swap alone.
        std::swap(m_cues, cues);
    }
    cuesChanged();
}

std::shared_ptr<QZChannelsSetup> QZCueList::channelsSetup() const
{
    return m_owner ? m_owner->channelsSetup() : nullptr;
}

std::shared_ptr<QZChannelsSetup> QZCueList::altChannelsSetup() const
{
    return m_owner ? m_owner->altChannelsSetup() : nullptr;
}

std::shared_ptr<QZCue> QZCueList::createCueWithDocumentChannelsSetupUptimeDowntime(QZCueDocumentInterface *, QZChannelsSetup *setup,
                                                                                   float, float) const
{
    // The document and times passed in are not used: a new cue gets this list's document and
    // default times.
    return QZCue::cueWithDocumentChannelsSetupUptimeDowntime(document(), setup, defaultUpTime(), defaultDownTime());
}

bool QZCueList::classMatchesCue(const QZCue &cue) const
{
    return !dynamic_cast<const QZGroup *>(&cue) && !dynamic_cast<const QZSub *>(&cue)
        && !dynamic_cast<const QZLiveCue *>(&cue);
}

bool QZCueList::classMatchesCueForMerge(const QZCue &cue) const
{
    // Unlike classMatchesCue(), this lets a QZLiveCue through.
    return !dynamic_cast<const QZGroup *>(&cue) && !dynamic_cast<const QZSub *>(&cue);
}

std::shared_ptr<QZCue> QZCueList::findCueAtIndex(qint64 index) const
{
    // A negative index or one past the end gives null.
    return index >= 0 && index < qint64(m_cues.size()) ? m_cues[size_t(index)] : nullptr;
}

qint64 QZCueList::indexOfCue(const QZCue *cue) const
{
    // The index reports a missing cue as a negative position. Callers here compare with kNotFound,
    // so it is translated.
    const qint64 index = m_index.indexOfCue(m_cues, cue);
    return index < 0 ? QZCue::kNotFound : index;
}

// ---- lookup ----

std::shared_ptr<QZCue> QZCueList::cueForCueNumberCreateChannelsSetup(float number, bool create,
                                                                     QZChannelsSetup *setup)
{
    // An infinite or undefined number (a text such as "1e39") would be written
    // as "inf" or "nan", which never reads back: no such cue is made.
    if (auto found = existingCueForCueNumber(number); found || !create || !(number > 0) || !std::isfinite(number))
        return found;
    auto cue = createCueWithDocumentChannelsSetupUptimeDowntime(document(), setup, defaultUpTime(),
                                                                defaultDownTime());
    // The index takes the new cue in place instead of being rebuilt.
    const quint64 generation = m_index.upToDateGeneration(m_cues);
    // The cue gets its number before it joins the list, so that no lookup meets it without one.
    cue->setNumber(number);
    {
        const auto guard = membershipLock(m_owner);
        // The cue goes to the end whatever its number: 1.5 added to 1 and 2 stands after 2 until
        // sortCues() runs.
        m_cues.push_back(cue);
    }
    m_index.cueAppended(m_cues, generation, 1);
    m_cachedcue = cue;
    return cue;
}

std::shared_ptr<QZCue> QZCueList::existingCueForCueNumber(float number) const
{
    // Numbers of 0 and below are never found, even if a cue in the list carries one.
    if (number <= 0)
        return nullptr;
    // The number is compared again because the remembered cue may have been renumbered since. The
    // weak pointer covers a cue that is gone, but one removed from the list and still held
    // elsewhere would be found here, which is why removals call willRemoveCue().
    if (auto cached = m_cachedcue.lock(); cached && cached->number() == number)
        return cached;
    auto cue = m_index.cueForNumber(m_cues, number);
    if (cue)
        m_cachedcue = cue;
    return cue;
}

std::shared_ptr<QZCue> QZCueList::cueForNumberStringCreateChannelsSetup(const QString &text, bool create,
                                                                        QZChannelsSetup *setup)
{
    return cueForCueNumberCreateChannelsSetup(floatValue(text), create, setup);
}

std::shared_ptr<QZCue> QZCueList::existingCueForNumberString(const QString &text) const
{
    return existingCueForCueNumber(floatValue(text));
}

std::shared_ptr<QZCue> QZCueList::cueForDescriptionString(const QString &text) const
{
    // A text with a non-numeric character is first compared as a whole, ignoring case, with the
    // cues' own texts, and the first match in list order wins. Without a match, or when the text
    // is purely numeric, it is looked up as a number.
    if (hasNonNumericCharacter(text)) {
        for (const auto &cue : m_cues) {
            const auto what = cue->what();
            if (what && what->string().compare(text, Qt::CaseInsensitive) == 0)
                return cue;
        }
    }
    return existingCueForNumberString(text);
}

// ---- cue sets ----

QList<std::shared_ptr<QZCue>> QZCueList::arrayOfCuesWithString(const QString &text) const
{
    // "2>5" is a range, split at the first ">"; other text names one cue. Nothing is created, so
    // unknown numbers give an empty list.
    const qsizetype at = text.indexOf(QLatin1Char('>'));
    if (at >= 0)
        return arrayOfCuesFromTo(text.left(at), text.mid(at + 1));
    if (auto cue = existingCueForNumberString(text))
        return {cue};
    return {};
}

QList<std::shared_ptr<QZCue>> QZCueList::arrayOfCuesFromTo(const QString &from, const QString &to) const
{
    const auto first = existingCueForNumberString(from);
    const auto last = existingCueForNumberString(to);
    if (!first || !last)
        return {};
    // The range runs by position in the list, and its ends may come in either order: "5>2" gives
    // the same cues as "2>5", in list order.
    qint64 a = indexOfCue(first.get());
    qint64 b = indexOfCue(last.get());
    if (a > b)
        std::swap(a, b);
    QList<std::shared_ptr<QZCue>> cues;
    for (qint64 i = a; i <= b; ++i)
        cues.append(m_cues[size_t(i)]);
    return cues;
}

QList<std::shared_ptr<QZCue>> QZCueList::arrayOfCuesFromArrayOfStrings(const QStringList &names) const
{
    QList<std::shared_ptr<QZCue>> cues;
    // Names without a cue are dropped. The result follows the order of the names, and a name given
    // twice gives its cue twice.
    for (const QString &name : names)
        if (auto cue = existingCueForNumberString(name))
            cues.append(cue);
    return cues;
}

QStringList QZCueList::arrayOfCueNamesWithStringAllowCurrent(const QString &text, const QZCue *current) const
{
    // "&" is looked for before ">", and its pieces are returned as typed, without a check that
    // such cues exist.
    if (text.contains(QLatin1Char('&')))
        return text.split(QLatin1Char('&'));
    const qsizetype at = text.indexOf(QLatin1Char('>'));
    if (at >= 0) {
        QString from = text.left(at);
        QString to = text.mid(at + 1);
        // An open end stands for the current cue: with cue 4 current, "2>" means 2 to 4 and ">9"
        // means 4 to 9. Without a current cue an open range gives nothing.
        if (from.isEmpty() || to.isEmpty()) {
            if (!current)
                return {};
            (from.isEmpty() ? from : to) = QZCueNumberText::exactText(current->number());
        }
        return arrayOfCueNamesFromTo(from, to);
    }
    // A single name is checked only when a current cue is given; otherwise it is returned even if
    // no such cue exists.
    if (current && !existingCueForNumberString(text))
        return {};
    return {text};
}

QStringList QZCueList::arrayOfCueNamesFromTo(const QString &from, const QString &to) const
{
    QStringList names;
    // Each cue's own number (a file's 5.002 is not the 5.0 the lists show).
    for (const auto &cue : arrayOfCuesFromTo(from, to))
        names.append(QZCueNumberText::exactText(cue->number()));
    return names;
}

bool QZCueList::atLeastOneCueExistsInNames(const QStringList &names) const
{
    // Stops at the first name that has a cue; an empty list of names gives false.
    return std::any_of(names.begin(), names.end(),
                       [this](const QString &name) { return existingCueForNumberString(name) != nullptr; });
}

// ---- navigation ----

std::shared_ptr<QZCue> QZCueList::initialCue()
{
    // Never answers null: an empty list gets a fresh cue, numbered by numberForInitialCue(), which
    // is also added to the list.
    if (!m_cues.empty())
        return m_cues.front();
    const auto setup = channelsSetup();
    auto cue = createCueWithDocumentChannelsSetupUptimeDowntime(document(), setup.get(), defaultUpTime(),
                                                                defaultDownTime());
    cue->setNumber(numberForInitialCue());
    const auto guard = membershipLock(m_owner);
    m_cues.push_back(cue);
    cuesChanged();
    return cue;
}

std::shared_ptr<QZCue> QZCueList::nextCueLinkFx(const QZCue *cue, bool link, bool fx) const
{
    // A link is followed only to a number above 0 that has a cue. Otherwise the search goes on to
    // the next cue by position.
    if (link && cue) {
        const float target = cue->linkForNextCueWithFX(fx);
        if (target > 0)
            if (auto linked = existingCueForCueNumber(target))
                return linked;
    }
    if (m_cues.empty())
        return nullptr;
    const qint64 index = indexOfCue(cue);
    // After the last cue comes the first one again. A cue that is not in the list leads to the
    // first as well.
    if (index == QZCue::kNotFound || index + 1 >= qint64(m_cues.size()))
        return m_cues.front();
    return m_cues[size_t(index + 1)];
}

std::shared_ptr<QZCue> QZCueList::prevCue(const QZCue *cue) const
{
    if (m_cues.empty())
        return nullptr;
    const qint64 index = indexOfCue(cue);
    // A cue that is not in the list gives the first cue, while the first cue itself wraps back to
    // the last.
    if (index == QZCue::kNotFound)
        return m_cues.front();
    if (index == 0)
        return m_cues.back();
    return m_cues[size_t(index - 1)];
}

std::shared_ptr<QZCue> QZCueList::cueAfterCueNamed(const QString &name) const
{
    const auto cue = existingCueForNumberString(name);
    if (!cue)
        return nullptr;
    auto next = nextCueLinkFx(cue.get(), false, false);
    // nextCueLinkFx() wraps, so the numbers are compared: after the last cue it answers the first,
    // whose number is not higher, and the result is null. The same test covers a list of one cue,
    // which follows itself.
    return next && next->number() > cue->number() ? next : nullptr;
}

float QZCueList::numberForNextCueAfter(const QZCue *cue) const
{
    // For a cue that is not in the list the number comes after the last one, or is 1 in an empty
    // list.
    const qint64 index = indexOfCue(cue);
    if (index == QZCue::kNotFound)
        return m_cues.empty() ? 1.0f : m_cues.back()->number() + 1;
    // The next whole number: both 2 and 2.5 give 3. It is taken if the cue is the last or the
    // following cue's number is higher.
    const float candidate = float(std::trunc(double(cue->number()) + 1.0));
    if (index + 1 == qint64(m_cues.size()))
        return candidate;
    const auto next = nextCueLinkFx(cue, false, false);
    if (candidate < next->number())
        return candidate;
    // No whole number fits between the two cues. After 2, with 3 following, the answer is 2.1 in a
    // list whose initial number is 1; in other lists it is one above the last cue's number.
    if (numberForInitialCue() == 1)
        return cue->number() + 0.1f;
    return m_cues.back()->number() + 1;
}

// ---- editing ----

bool QZCueList::addCue(const std::shared_ptr<QZCue> &cue)
{
    // A number already in the list is refused, and the cue is then left untouched.
    if (!cue || existingCueForCueNumber(cue->number()))
        return false;
    const auto guard = membershipLock(m_owner);
    m_cues.push_back(cue);
    cuesChanged();
    cue->setDocument(document());
    sortCues();
    return true;
}

std::shared_ptr<QZCue> QZCueList::addNewCueAfter(const QZCue *cue)
{
    const auto setup = channelsSetup();
    auto created = createCueWithDocumentChannelsSetupUptimeDowntime(document(), setup.get(), defaultUpTime(),
                                                                    defaultDownTime());
    created->setNumber(numberForNextCueAfter(cue));
    // addCue() refuses a number that is taken, so the result is null when the number worked out
    // above already has a cue.
    return addCue(created) ? created : nullptr;
}

void QZCueList::willRemoveCue(const QZCue *cue)
{
    // Must run before the cue leaves m_cues; otherwise existingCueForCueNumber() could still
    // answer it from the cache.
    if (m_cachedcue.lock().get() == cue)
        m_cachedcue.reset();
}

std::shared_ptr<QZCue> QZCueList::deleteCue(const std::shared_ptr<QZCue> &cue)
{
    // The result is the cue to stand on afterwards. One that is not in this list comes back
    // unchanged.
    const qint64 index = indexOfCue(cue.get());
    if (index == QZCue::kNotFound)
        return cue;
    const auto guard = membershipLock(m_owner);
    if (m_cues.size() > 1) {
        willRemoveCue(cue.get());
        m_cues.erase(m_cues.begin() + index);
        cuesChanged();
        // Deleting element 3 answers element 2. Deleting element 0 answers the cue that has moved
        // into its place.
        return m_cues[size_t(std::max<qint64>(index - 1, 0))];
    }
    // The last cue stays as the empty initial cue.
    cue->setNumber(numberForInitialCue());
    cue->clearLevelsForSubindex(-1);
    return cue;
}

void QZCueList::replaceCueWithCue(const std::shared_ptr<QZCue> &oldCue, const std::shared_ptr<QZCue> &newCue)
{
    if (!newCue || oldCue == newCue || indexOfCue(oldCue.get()) == QZCue::kNotFound)
        return;
    const auto guard = membershipLock(m_owner);
    const qint64 present = indexOfCue(newCue.get());
    if (present != QZCue::kNotFound) {
        // A cue moved onto another's number: take it out first, then find the old place.
        willRemoveCue(newCue.get());
        m_cues.erase(m_cues.begin() + present);
        cuesChanged();
        // The moved cue takes over the number of the one it replaces, so the order by number is
        // kept.
        newCue->setNumber(oldCue->number());
    }
    willRemoveCue(oldCue.get());
    // The place is looked up again because the erase above may have shifted it: with newCue at 1
    // and oldCue at 4, oldCue is at 3 by now.
    m_cues[size_t(indexOfCue(oldCue.get()))] = newCue;
    cuesChanged();
    newCue->setDocument(document());
}

void QZCueList::sortCues()
{
    const auto lower = [](const std::shared_ptr<QZCue> &a, const std::shared_ptr<QZCue> &b) {
        return a->compareNumber(*b) < 0;
    };
    // Readers sort after every entry; the index knows whether the list is
    // still in order without a pass over it.
    if (!m_index.isSorted(m_cues)) {
        {
            const auto guard = membershipLock(m_owner);
            // A stable sort leaves cues that compare as equal in the order they had.
            std::stable_sort(m_cues.begin(), m_cues.end(), lower);
        }
        cuesChanged();
    }
}

// ---- patch changes ----

void QZCueList::setupWithQZChannelsSetup(QZChannelsSetup *setup)
{
    for (const auto &cue : m_cues)
        cue->setupWithQZChannelsSetup(setup);
}

void QZCueList::updateForChannelsSetup()
{
    // The shared pointer returned by channelsSetup() lives until the call ends, which keeps the
    // setup alive while the cues use the plain pointer. Without an owner the cues are given null.
    setupWithQZChannelsSetup(channelsSetup().get());
}

void QZCueList::insertChannelAtIndex(qint64 index)
{
    // The cues must all change together; one left out would hold its levels under other channel
    // numbers than the rest.
    for (const auto &cue : m_cues)
        cue->insertChannelAtIndex(index);
}

void QZCueList::deleteChannelAtIndex(qint64 index)
{
    // As with inserting, the deletion has to reach each cue to keep the channel numbers in step.
    for (const auto &cue : m_cues)
        cue->deleteChannelAtIndex(index);
}

// ---- list-wide operations ----

void QZCueList::clearLevels()
{
    for (const auto &cue : m_cues)
        cue->clearLevelsForSubindex(-1);
}

void QZCueList::mergeCuesHTPFromCuesTakeNonIntensity(const QZCueList &other, bool takeNonIntensity)
{
    // A snapshot, in case the other list is this one.
    const Cues theirs = other.m_cues;
    for (const auto &cue : theirs) {
        // A cue whose number exists here is merged into it, and the list's membership stays as it
        // is. Any other is added as a copy, so the two lists do not share cues.
        if (auto mine = existingCueForCueNumber(cue->number())) {
            mine->mergeLevelsHTPFromCueTakeNonIntensity(*cue, takeNonIntensity);
            continue;
        }
        auto copied = cue->copy();
        // The copied cue may belong to another document, so it is given this list's document
        // before it is updated for the channels setup.
        copied->setDocument(document());
        copied->updateForChannelsSetup();
        // The generation is read before the append and handed back after it, in each round, as
        // when a cue is created by number. The copies go to the end without sorting.
        const quint64 generation = m_index.upToDateGeneration(m_cues);
        const auto guard = membershipLock(m_owner);
        m_cues.push_back(copied);
        m_index.cueAppended(m_cues, generation, 0);
    }
}

void QZCueList::markDifferencesWithPreviousForCue(QZCue &cue)
{
    // Without this test prevCue() would answer the first cue for a stranger, and the marks would
    // be set against it.
    if (indexOfCue(&cue) == QZCue::kNotFound)
        return;
    // prevCue() wraps, so the first cue is compared with the last, and the only cue of a list with
    // itself.
    const auto previous = prevCue(&cue);
    cue.markDifferencesWithCue(previous.get());
}

void QZCueList::markDifferencesInAllCues()
{
    for (const auto &cue : m_cues)
        markDifferencesWithPreviousForCue(*cue);
}

QList<std::shared_ptr<QZCuePartRef>> QZCueList::cuePartsList() const
{
    QList<std::shared_ptr<QZCuePartRef>> list;
    for (const auto &cue : m_cues)
        cue->addReferencesToCuePartsList(list);
    return list;
}

bool QZCueList::holdsCuePartsList(const QList<std::shared_ptr<QZCuePartRef>> &rows) const
{
    // Position of the next row to check. Each call of the lambda below uses up one row, and fails
    // once the rows have run out.
    qsizetype at = 0;
    const auto next = [&](const std::shared_ptr<QZCue> &cue, qint64 part, bool single) {
        if (at == rows.size())
            return false;
        const QZCuePartRef &row = *rows[at++];
        return row.cue() == cue && row.partIndex() == part && row.singlePart() == single;
    };
    for (const auto &cue : m_cues) {
        // As QZCue::addReferencesToCuePartsList lays them out: the cue's own
        // row, then one for each part.
        const qsizetype parts = cue->parts().size();
        // The cue's own row has part index -1 and counts as single only if the cue has no parts. A
        // cue with two parts must show the rows -1, 1 and 2, in that order.
        if (!next(cue, -1, parts == 0))
            return false;
        for (qint64 i = 1; i <= parts; ++i)
            if (!next(cue, i, false))
                return false;
    }
    // Rows left over belong to no cue in the list, so the rows no longer match.
    return at == rows.size();
}

QString QZCueList::csvString() const
{
    // Each cue appends its own fields, so a change to these columns must be matched in
    // QZCue::addCSVSummaryToMutableString().
    QString text = QStringLiteral("Cue,Up,Down,Follow,Wait Up,Wait Down,Link\n");
    for (const auto &cue : m_cues)
        cue->addCSVSummaryToMutableString(text);
    return text;
}

QString QZCueList::csvCueSheetString() const
{
    // These columns go with the fields from QZCue::addCSVCueSheetSummaryToMutableString(), and the
    // two must change together.
    QString text = QStringLiteral("Cue,Time,What,When\n");
    for (const auto &cue : m_cues)
        cue->addCSVCueSheetSummaryToMutableString(text);
    return text;
}

void QZCueList::effectNameChangedTo(const QString &oldName, const QString &newName)
{
    for (const auto &cue : m_cues)
        cue->effectNameChangedTo(oldName, newName);
}

void QZCueList::printQChannels() const
{
    std::printf("Printing Cues ---------------------\n");
    for (const auto &cue : m_cues)
        cue->printQChannels();
    std::printf("--------------------- complete\n");
}

} // namespace tessaline
