/*
 * Keeps a list of subindex references, each with a number, a key and attribute names, and finds
 * them by number, title, key or attribute name. Searches run under m_lock or over a snapshot from
 * references(); the entries handed out are the list's own objects, so a key set on one shows in
 * the list. Methods that hold m_lock call others that take it again, so it has to be a recursive
 * mutex. The list is read from XML or tab-separated text and written as XML or $$subchannel lines.
 * One shared list, loaded from the standard file when first needed, serves the standard names
 * under its own lock.
 */
#include "patch/QZSubindexList.h"

#include "foundation/CTDelimitedDataParser.h"
#include "foundation/CTLog.h"
#include "foundation/CTXMLObject.h"
#include "foundation/QZApplicationSupport.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"

#include <QFile>

#include <algorithm>

namespace tessaline {


namespace {

constexpr char kFrameTitleKey[] = "frame_subchannel_title";
constexpr char kDefaultFrameTitle[] = "Frame";

// Guards the pointer g_shared and not the list behind it, which has its own lock. It is a plain
// mutex, so code that holds it must not call a function here that takes it again.
std::mutex g_sharedLock;
std::shared_ptr<QZSubindexList> g_shared;

} // namespace

QZSubindexList::QZSubindexList()
{
    // A list made this way is not empty: it starts with the intensity entry. Use
    // emptySubindexList() where that entry would be unwanted.
    resetList();
}

QZSubindexList::QZSubindexList(EmptyTag) {}

std::shared_ptr<QZSubindexList> QZSubindexList::subindexList()
{
    return std::make_shared<QZSubindexList>();
}

std::shared_ptr<QZSubindexList> QZSubindexList::emptySubindexList()
{
    return std::make_shared<QZSubindexList>(EmptyTag{});
}

std::shared_ptr<QZSubindexList> QZSubindexList::copy() const
{
    // The new list starts with the intensity entry, and the entries of this one are merged into it
    // as separate objects. Later edits of a key in one list do not reach the other.
    auto list = subindexList();
    list->addSubindicesFromSubindexList(*this);
    return list;
}

QZSubindexList::RefList QZSubindexList::references() const
{
    std::lock_guard guard(m_lock);
    // The snapshot fixes which entries there are and their order, but it shares the entries.
    // Callers can loop over it without the lock while other threads add or remove.
    return m_references;
}

qint64 QZSubindexList::count() const
{
    std::lock_guard guard(m_lock);
    return m_references.size();
}

bool QZSubindexList::hasSubchannels() const
{
    // A list with the intensity entry alone counts 1 and so has no subchannels in this sense.
    return count() >= 2;
}

std::shared_ptr<QZSubindexRef> QZSubindexList::subindexRefAtIndex(qint64 index) const
{
    std::lock_guard guard(m_lock);
    if (index < 0 || index >= m_references.size())
        return nullptr;
    return m_references.at(index);
}

qint64 QZSubindexList::subindexAtIndex(qint64 index) const
{
    const auto ref = subindexRefAtIndex(index);
    // A row outside the list answers 0, so callers that need to tell the cases apart should use
    // subindexRefAtIndex() and test for null.
    return ref ? ref->subindex() : 0;
}

QString QZSubindexList::keyAtIndex(qint64 index) const
{
    const auto ref = subindexRefAtIndex(index);
    return ref ? ref->key() : QString();
}

std::shared_ptr<QZSubindexRef> QZSubindexList::findLocked(qint64 subindex) const
{
    // The caller must hold m_lock. The first match wins if a number occurs twice, which
    // addObjectToReferences() does not prevent.
    for (const auto &ref : m_references)
        if (ref->subindex() == subindex)
            return ref;
    return nullptr;
}

bool QZSubindexList::containsSubindex(qint64 subindex) const
{
    return subindexRefForSubindex(subindex) != nullptr;
}

std::shared_ptr<QZSubindexRef> QZSubindexList::subindexRefForSubindex(qint64 subindex) const
{
    std::lock_guard guard(m_lock);
    return findLocked(subindex);
}

QString QZSubindexList::titleForSubindex(qint64 subindex) const
{
    const auto ref = subindexRefForSubindex(subindex);
    return ref ? ref->key() : QString();
}

void QZSubindexList::setKeyForSubindex(const QString &key, qint64 subindex)
{
    if (const auto ref = subindexRefForSubindex(subindex))
        ref->setKey(key);
}

qint64 QZSubindexList::indexForSubindex(qint64 subindex) const
{
    // The position refers to the snapshot. Another thread may add, remove or sort before it is
    // used, so it is not a lasting handle to the entry.
    const RefList refs = references();
    for (qint64 i = 0; i < refs.size(); ++i)
        if (refs.at(i)->subindex() == subindex)
            return i;
    return NotFound;
}

std::shared_ptr<QZSubindexRef> QZSubindexList::subindexRefForTitle(const QString &title) const
{
    const RefList refs = references();
    for (const auto &ref : refs) {
        const QString key = ref->key();
        // A number matches only an entry without a key. With entry 7 named Focus, the title 7 does
        // not find it here, while it does if the key is empty.
        if (!key.isEmpty()) {
            if (title.compare(key, Qt::CaseInsensitive) == 0)
                return ref;
        } else if (intValue(title) == ref->subindex()) {
            return ref;
        }
    }
    return nullptr;
}

qint64 QZSubindexList::subindexForTitle(const QString &title) const
{
    if (const auto ref = subindexRefForTitle(title))
        return ref->subindex();
    // A number of 1 or more is accepted as a subindex even if no entry has it. So 7 still answers
    // 7 when entry 7 has a name and the search above missed it.
    const int n = intValue(title);
    return n >= 1 ? n : NotFound;
}

std::shared_ptr<QZSubindexRef> QZSubindexList::subindexRefForKey(const QString &key) const
{
    const RefList refs = references();
    for (const auto &ref : refs)
        if (!ref->key().isNull() && ref->key().compare(key, Qt::CaseInsensitive) == 0)
            return ref;
    return nullptr;
}

std::shared_ptr<QZSubindexRef> QZSubindexList::subindexRefForGDTFAttributeName(const QString &name) const
{
    const RefList refs = references();
    for (const auto &ref : refs) {
        const QString names = ref->attributeName();
        if (names.isNull())
            continue;
        // One entry can carry several attribute names separated by commas. Each is compared whole
        // and without trimming, so a space after a comma counts as part of the name.
        for (const QString &item : names.split(QLatin1Char(',')))
            if (item.compare(name, Qt::CaseInsensitive) == 0)
                return ref;
    }
    return nullptr;
}

qint64 QZSubindexList::subindexForGDTFAttributeName(const QString &name)
{
    // The lock covers search and insertion together. Otherwise two threads asking for the same
    // unknown name could each add an entry, or take the same free number for different names.
    std::lock_guard guard(m_lock);
    if (const auto ref = subindexRefForGDTFAttributeName(name))
        return ref->subindex();
    // An entry whose key equals the name is used before a new one is made. Its attribute names are
    // left unchanged.
    if (const auto ref = subindexRefForKey(name))
        return ref->subindex();
    // An unknown name gets a custom number and is stored as both key and attribute name, so the
    // next request finds it in the first search. This lookup can therefore change the list.
    const qint64 subindex = nextAvailableCustomSubindex();
    auto ref = std::make_shared<QZSubindexRef>(subindex, 0);
    ref->setKey(name);
    ref->setAttributeName(name);
    addObjectToReferences(ref);
    return subindex;
}

qint64 QZSubindexList::nextAvailableCustomSubindex() const
{
    // The lowest unused number is taken, so gaps left by deleted entries are filled again. Nothing
    // is reserved: the caller must keep the lock until its entry is appended.
    std::lock_guard guard(m_lock);
    for (qint64 s = QZFirstCustomSubindex; s < QZLastCustomSubindex; ++s)
        if (!findLocked(s))
            return s;
    return QZLastCustomSubindex;
}

void QZSubindexList::resetList()
{
    std::lock_guard guard(m_lock);
    // The intensity entry goes back in under the same lock, so other threads do not see the list
    // empty in between.
    m_references.clear();
    m_references.append(QZSubindexRef::subindexRefWithSubindexIndexKey(QZIntensitySubindex, 0,
                                                                       QString::fromLatin1(QZIntensityKey)));
}

std::shared_ptr<QZSubindexRef> QZSubindexList::addSubindexRef(const QZSubindexRef &ref)
{
    std::lock_guard guard(m_lock);
    // A number already present is not added twice; its names are joined instead. Pan plus Tilt
    // becomes "Pan, Tilt", and adding pan again changes nothing. The test looks for the text
    // anywhere in the stored key, so Pan also counts as present in "Pan Fine". The index and
    // attribute names of the new entry are not taken over.
    if (auto stored = findLocked(ref.subindex())) {
        const QString newKey = ref.key();
        if (!newKey.isNull()) {
            const QString storedKey = stored->key();
            if (storedKey.isEmpty())
                stored->setKey(newKey);
            else if (!newKey.isEmpty() && !storedKey.toLower().contains(newKey.toLower()))
                stored->setKey(storedKey + QStringLiteral(", ") + newKey);
        }
        return stored;
    }
    // The list stores its own copy, so the caller can go on changing its object. The null key
    // becomes empty because addToAsciiString() skips null keys but looks up a standard name for
    // empty ones.
    auto added = ref.copy();
    if (added->key().isNull())
        added->setKey(QStringLiteral(""));
    m_references.append(added);
    return added;
}

std::shared_ptr<QZSubindexRef> QZSubindexList::addSubindexRefWithSubindexIndexKey(qint64 subindex, qint64 index,
                                                                                 const QString &key)
{
    std::lock_guard guard(m_lock);
    // An existing entry is returned as it is, and the key and index passed in are ignored.
    // addSubindexRef() is the one that joins names.
    if (auto stored = findLocked(subindex))
        return stored;
    auto ref = QZSubindexRef::subindexRefWithSubindexIndexKey(subindex, index, key);
    addObjectToReferences(ref);
    return ref;
}

void QZSubindexList::addSubindicesFromSubindexList(const QZSubindexList &other)
{
    if (&other == this)
        return;
    // The snapshot is complete and the other list's lock released before this list is locked. Two
    // threads that add two lists to each other therefore cannot block one another here.
    for (const auto &ref : other.references())
        addSubindexRef(*ref);
}

std::shared_ptr<QZSubindexRef> QZSubindexList::addNewSubindexRefWithSubindexKey(qint64 subindex, const QString &key)
{
    std::lock_guard guard(m_lock);
    auto ref = addSubindexRefWithSubindexIndexKey(subindex, 0, key);
    // The entry is appended at the end, so the order has to be restored before the lock is
    // released. The returned pointer stays valid, as sorting moves pointers and not entries.
    sortLocked();
    return ref;
}

std::shared_ptr<QZSubindexRef> QZSubindexList::addNewSubindexRefWithSubindexKeyAttributeName(
    qint64 subindex, const QString &key, const QString &attributeName)
{
    std::lock_guard guard(m_lock);
    auto ref = addSubindexRefWithSubindexIndexKey(subindex, 0, key);
    // The attribute name is set on an existing entry too, although its key stays. A file row for
    // the intensity subindex thus keeps the built-in key and adds its attribute name.
    ref->setAttributeName(attributeName);
    sortLocked();
    return ref;
}

void QZSubindexList::deleteSubindexRefAtIndex(qint64 index)
{
    std::lock_guard guard(m_lock);
    if (index >= 0 && index < m_references.size())
        m_references.removeAt(index);
}

void QZSubindexList::sort()
{
    std::lock_guard guard(m_lock);
    sortLocked();
}

void QZSubindexList::sortLocked()
{
    // The caller must hold m_lock. The sort is stable, so entries that compare equal keep their
    // order, which matters because lookups take the first match.
    std::stable_sort(m_references.begin(), m_references.end(),
                     [](const auto &a, const auto &b) { return a->compare(*b) < 0; });
}

void QZSubindexList::addObjectToReferences(std::shared_ptr<QZSubindexRef> ref)
{
    if (!ref)
        return;
    std::lock_guard guard(m_lock);
    // No check for a number already in use and no sorting happens here; callers look first and
    // sort afterwards where they need it.
    m_references.append(std::move(ref));
}

std::shared_ptr<CTXMLObject> QZSubindexList::xmlobject() const
{
    auto xml = CTXMLObject::objectWithIdent(QStringLiteral("srefs"));
    for (const auto &ref : references())
        xml->adoptChild(ref->xmlObject());
    return xml;
}

void QZSubindexList::setupWithXMLObject(const CTXMLObject &xml)
{
    std::lock_guard guard(m_lock);
    // The XML is laid over the present list, which is not cleared first. Entries missing from the
    // XML stay, and new ones go to the end without sorting.
    for (const auto &child : xml.allChildrenWithIdent(QStringLiteral("sref"))) {
        auto ref = QZSubindexRef::subindexRefWithXMLObject(*child);
        if (!ref)
            continue;
        // The frame title comes from the user's settings and wins over the one stored in the XML,
        // whether the entry is new or already listed.
        if (ref->subindex() == QZFrameSubindex)
            ref->setKey(preferredFrameTitle());
        if (auto stored = findLocked(ref->subindex()))
            stored->setKey(ref->key());
        else
            m_references.append(ref);
    }
}

void QZSubindexList::addToAsciiString(QString &text) const
{
    for (const auto &ref : references()) {
        if (ref->key().isNull())
            continue;
        // The reader takes a line with a name only: a parameter without one
        // is written with its standard name, or not at all.
        QString key = ref->key();
        // This may load the shared list from disk on first use. The loop runs over a snapshot, so
        // m_lock is not held by this method while the shared list is fetched and searched.
        if (key.trimmed().isEmpty())
            key = keyForStandardSubindex(ref->subindex());
        if (key.trimmed().isEmpty())
            continue;
        // The lines are appended to what the text already holds. Entry 2 named Pan gives
        // "$$subchannel 2 Pan".
        text += QStringLiteral("$$subchannel ") + stringFromInteger(ref->subindex()) + QLatin1Char(' ') + key
                + QLatin1Char('\n');
    }
}

void QZSubindexList::printList() const
{
    CTLog::log(QStringLiteral("--QZSubindexList--"));
    for (const auto &ref : references())
        CTLog::log(stringFromInteger(ref->subindex()) + QStringLiteral("->") + ref->key()
                              + QStringLiteral(" ... ") + ref->attributeName());
}

QVariant QZSubindexList::objectValueForColumnRow(const QString &column, qint64 row) const
{
    const auto ref = subindexRefAtIndex(row);
    if (!ref)
        return {};
    if (column == QLatin1String("schan"))
        return stringFromInteger(ref->subindex());
    if (column == QLatin1String("sname"))
        return ref->key();
    if (column == QLatin1String("attributeName"))
        return ref->attributeName();
    // An unknown column answers an invalid QVariant, the same as a row outside the list.
    return {};
}

void QZSubindexList::setObjectValueForColumnRow(const QVariant &value, const QString &column, qint64 row,
                                                const NameChanged &nameChanged)
{
    const auto ref = subindexRefAtIndex(row);
    if (!ref)
        return;
    const QString text = value.toString();
    if (column == QLatin1String("sname")) {
        ref->setKey(text);
        // The callback runs after the new key is set and without this method holding the list's
        // lock. It is optional, and is called for a change of name but not of number or attribute
        // name.
        if (nameChanged)
            nameChanged(text, ref->subindex());
    } else if (column == QLatin1String("schan")) {
        ref->changeSubindex(intValue(text));
        // The new number can move the entry, so after this the row passed in may show a different
        // one. Callers should look up rows again.
        sort();
    } else if (column == QLatin1String("attributeName")) {
        ref->setAttributeName(text);
    }
}

QString QZSubindexList::standardSubindexListPath()
{
    return QZApplicationSupport::appSupportPath() + QStringLiteral("/subindices.qzsubindices");
}

void QZSubindexList::initSharedSubindexList()
{
    // The file is read before the lock is taken, so other threads are not held up by it. A list
    // already in place is replaced, and those who still hold the old one keep it alive.
    auto list = subindexListWithContentsOfFile(standardSubindexListPath());
    std::lock_guard guard(g_sharedLock);
    g_shared = std::move(list);
}

std::shared_ptr<QZSubindexList> QZSubindexList::sharedSubindexList()
{
    {
        std::lock_guard guard(g_sharedLock);
        if (g_shared)
            return g_shared;
    }
    auto list = subindexListWithContentsOfFile(standardSubindexListPath());
    std::lock_guard guard(g_sharedLock);
    // Loading happens outside the lock, so two threads may both read the file. The second test
    // lets the first result stand and drops the other, so both get the same list.
    if (!g_shared)
        g_shared = std::move(list);
    return g_shared;
}

void QZSubindexList::freeSharedSubindexList()
{
    std::lock_guard guard(g_sharedLock);
    // The next request loads the file again. Entries added in memory since the last load, such as
    // custom numbers for unknown attributes, are then missing from the new list.
    g_shared.reset();
}

QString QZSubindexList::keyForStandardSubindex(qint64 subindex)
{
    return sharedSubindexList()->titleForSubindex(subindex);
}

std::shared_ptr<QZSubindexRef> QZSubindexList::standardSubindexRefForGDTFAttributeName(const QString &name)
{
    return sharedSubindexList()->subindexRefForGDTFAttributeName(name);
}

qint64 QZSubindexList::standardSubindexForGDTFAttributeName(const QString &name)
{
    // An unknown name adds an entry to the shared list, so its number is then seen by the other
    // users of that list. Use standardSubindexRefForGDTFAttributeName() to ask without adding.
    return sharedSubindexList()->subindexForGDTFAttributeName(name);
}

std::shared_ptr<QZSubindexList> QZSubindexList::subindexListWithContentsOfFile(const QString &path)
{
    auto list = subindexList();
    QFile file(path);
    // The result is not null even when the file cannot be read or parsed: the caller then gets a
    // list with the intensity entry alone.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        CTLog::log(QStringLiteral("Cannot read the subindex list ") + path);
        return list;
    }
    const auto rows = CTDelimitedDataParser::parseStringDelimiter(QString::fromUtf8(file.readAll()),
                                                                  QLatin1Char('\t'));
    if (!rows)
        return list;
    for (const auto &row : *rows) {
        // Three columns hold number, key and attribute names, and two hold number and key. Rows of
        // another length are skipped. If a number occurs twice, the first key stays while a later
        // attribute name replaces the earlier one.
        if (row.size() == 3)
            list->addNewSubindexRefWithSubindexKeyAttributeName(intValue(row.at(0)), row.at(1), row.at(2));
        else if (row.size() == 2)
            list->addNewSubindexRefWithSubindexKey(intValue(row.at(0)), row.at(1));
    }
    return list;
}

namespace {

QList<qint64> subindicesOfMode(const QString &mode)
{
    if (mode == QLatin1String("position"))
        return {2, 502, 4, 504};
    if (mode == QLatin1String("color")) {
        QList<qint64> s{QZFrameSubindex};
        // Both ends are included, so colour has the frame entry plus the 15 numbers from 18 to 32.
        for (qint64 i = 18; i <= 32; ++i)
            s.append(i);
        return s;
    }
    if (mode == QLatin1String("beam"))
        return {6, 7, 8, 9, 12};
    if (mode == QLatin1String("intensity"))
        return {QZIntensitySubindex};
    return {};
}

} // namespace

std::shared_ptr<QZSubindexList> QZSubindexList::subindexListForMode(const QString &mode)
{
    // A dash marks a combination such as position-color. There, unknown parts add nothing and the
    // result may be empty but not null, while a single unknown mode answers null.
    if (mode.contains(QLatin1Char('-')))
        return subindexListForModes(mode);
    // The default list already holds intensity with its key. The general path below would build
    // the entry from its number alone.
    if (mode == QLatin1String("intensity"))
        return subindexList();
    const QList<qint64> subindices = subindicesOfMode(mode);
    if (subindices.isEmpty())
        return nullptr;
    auto list = emptySubindexList();
    addToSubindexListForMode(*list, mode);
    return list;
}

std::shared_ptr<QZSubindexList> QZSubindexList::subindexListForModes(const QString &modes)
{
    auto list = emptySubindexList();
    for (const QString &mode : modes.split(QLatin1Char('-')))
        addToSubindexListForMode(*list, mode);
    return list;
}

void QZSubindexList::addToSubindexListForMode(QZSubindexList &list, const QString &mode)
{
    for (qint64 s : subindicesOfMode(mode))
        list.addSubindexRef(QZSubindexRef(s, 0));
}

QString QZSubindexList::preferredFrameTitle()
{
    const QString title = CTUserDefaults::standardUserDefaults().stringForKey(QLatin1String(kFrameTitleKey));
    // Only a null string falls back to Frame. A title that is set but empty is returned as it is.
    return title.isNull() ? QString::fromLatin1(kDefaultFrameTitle) : title;
}

} // namespace tessaline
