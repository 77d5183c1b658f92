// The colour library: named colours, the colour files and the search over them.
#include "patch/QZColorLibrary.h"

#include "foundation/CTLog.h"
#include "foundation/CTStringUtilities.h"
#include "foundation/CTTextConversions.h"
#include "foundation/QZApplicationSupport.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

namespace tessaline {

namespace {

// The lock covers the pointer alone, not the entries behind it. Each access copies or replaces the
// pointer under the lock, so a caller that fetched the library keeps it alive even if it is
// released or replaced meanwhile.
std::mutex sharedLock;
QZColorLibrary::Ptr sharedLibrary; // guarded by sharedLock

const QString kOlderRoot = QStringLiteral("vostragen_libraries");

} // namespace

QZColorLibrary::QZColorLibrary(const KeyedUnarchiver &coder)
{
    for (const KeyedUnarchiver &entry : coder.nestedArchivesForKey(QStringLiteral("entries")))
        m_entries.append(std::make_shared<QZColorEntry>(entry));
}

void QZColorLibrary::encodeWithCoder(KeyedArchiver &coder) const
{
    // The entries are copied out of their shared pointers because the archiver is handed a vector
    // of objects. The list must hold no null pointer, here or in the loops below that dereference
    // without a check: insertEntryAtIndex() and addEntriesFromArray() filter nulls, while
    // setEntries() takes the list as given.
    std::vector<QZColorEntry> entries;
    entries.reserve(static_cast<size_t>(m_entries.size()));
    for (const QZColorEntry::Ptr &entry : m_entries)
        entries.push_back(*entry);
    coder.encodeArrayOfObjectsForKey(entries, QStringLiteral("entries"));
}

QZColorLibrary::Ptr QZColorLibrary::library()
{
    return std::make_shared<QZColorLibrary>();
}

QZColorLibrary::Ptr QZColorLibrary::libraryWithFile(const QString &path)
{
    Ptr lib = library();
    lib->addEntriesWithFile(path);
    return lib;
}

QZColorLibrary::Ptr QZColorLibrary::libraryWithXMLData(const QByteArray &data)
{
    Ptr lib = library();
    lib->addEntriesFromXMLData(data);
    return lib;
}

QZColorLibrary::Ptr QZColorLibrary::libraryWithXMLObject(CTXMLObject &xml)
{
    Ptr lib = library();
    lib->addEntriesFromXMLObject(xml);
    return lib;
}

QZColorLibrary::Ptr QZColorLibrary::copy() const
{
    // The copy gets entry objects of its own, so changing one library's entries leaves the other's
    // alone. It carries just what an entry's XML form holds. Reading empties the tree of its
    // colour elements, which does no harm because the tree was built for this call.
    CTXMLObject::Ptr xml = xmlObject();
    return libraryWithXMLObject(*xml);
}

CTXMLObject::Ptr QZColorLibrary::xmlObject() const
{
    CTXMLObject::Ptr xml = CTXMLObject::objectWithIdent(QString::fromLatin1(ColorLibraryElement));
    for (const QZColorEntry::Ptr &entry : m_entries)
        xml->adoptChild(entry->xmlObject());
    return xml;
}

QZColorEntry::Ptr QZColorLibrary::entryAtIndex(qsizetype index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index) : nullptr;
}

qint64 QZColorLibrary::indexOfEntry(const QZColorEntry::Ptr &entry) const
{
    // The list holds shared pointers, so this looks for the same object. A different entry with
    // equal contents or the same name is not found.
    const qsizetype i = m_entries.indexOf(entry);
    return i < 0 ? NotFound : i;
}

void QZColorLibrary::insertEntryAtIndex(const QZColorEntry::Ptr &entry, qsizetype index)
{
    if (!entry)
        return;
    // An index equal to the count is valid for insert() and also lands at the end. Names are not
    // compared, so a second entry of the same name can get in this way.
    if (index < 0 || index > m_entries.size())
        m_entries.append(entry);
    else
        m_entries.insert(index, entry);
}

void QZColorLibrary::removeEntry(const QZColorEntry::Ptr &entry)
{
    // Removal goes by object identity too: each occurrence of this pointer goes, while another
    // entry of the same name stays.
    m_entries.removeAll(entry);
}

QZColorLibrary &QZColorLibrary::addEntriesWithFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened leaves the library as it was, and nothing is reported; callers
    // can only tell from the count.
    if (file.open(QIODevice::ReadOnly))
        addEntriesFromXMLData(file.readAll());
    return *this;
}

void QZColorLibrary::addEntriesFromXMLData(const QByteArray &data)
{
    if (CTXMLObject::Ptr root = CTXMLObject::rootWithData(data))
        addEntriesFromXMLObject(*root);
}

void QZColorLibrary::addEntriesFromXMLObject(CTXMLObject &xml)
{
    // Holder follows the element whose children were read, so that the removal at the end works on
    // that same element.
    CTXMLObject *holder = &xml;
    QList<CTXMLObject::Ptr> colors = xml.allChildrenWithIdent(QString::fromLatin1(ColorElement));
    // Declared out here so that it keeps the inner element alive while holder points at it without
    // owning it.
    CTXMLObject::Ptr inner;
    // Colour elements directly under the element win. The older nesting is tried only when there
    // are none and the root's name matches.
    if (colors.isEmpty() && xml.ident() == kOlderRoot) {
        inner = xml.oneChildWithIdent(QString::fromLatin1(ColorLibraryElement));
        if (!inner)
            return;
        holder = inner.get();
        colors = inner->allChildrenWithIdent(QString::fromLatin1(ColorElement));
    }
    m_entries.reserve(m_entries.size() + colors.size());
    for (const CTXMLObject::Ptr &child : colors)
        m_entries.append(QZColorEntry::colorEntryWithXMLObject(*child));
    // The read elements leave the tree in one pass: one removal per element
    // would walk the children each time.
    holder->removeChildrenWithIdent(QString::fromLatin1(ColorElement));
}

void QZColorLibrary::addEntriesFromArray(const QZColorEntryList &entries)
{
    for (const QZColorEntry::Ptr &entry : entries) {
        if (!entry)
            continue;
        // The replacement does not take over the old position: a list A, B that receives a new A
        // becomes B, A. An entry with a null name replaces nothing, because entryForName() finds
        // no entry for a null name.
        if (QZColorEntry::Ptr old = entryForName(entry->name())) {
            CTLog::reportStatusLevel(QStringLiteral("Warning: duplicate color %1 replaced.").arg(entry->name()), StatusLevelProgress);
            m_entries.removeAll(old);
        }
        m_entries.append(entry);
    }
}

void QZColorLibrary::sortEntriesByName()
{
    // The stable sort keeps entries that compare equal in their earlier order. Sorting by name and
    // then by hue therefore leaves equal hues in name order. Indexes fetched before a sort no
    // longer fit afterwards.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const QZColorEntry::Ptr &a, const QZColorEntry::Ptr &b) { return a->compareByName(*b) < 0; });
}

void QZColorLibrary::sortEntriesByFullName()
{
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const QZColorEntry::Ptr &a, const QZColorEntry::Ptr &b) {
        return a->compareByFullName(*b) < 0;
    });
}

void QZColorLibrary::sortEntriesByHue()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const QZColorEntry::Ptr &a, const QZColorEntry::Ptr &b) { return a->compareByColor(*b) < 0; });
}

// Walks the list and returns the first entry whose name is equal, with case counting. Qt's ==
// treats a null and an empty string as equal, which is why the null name has to be turned away
// first.
QZColorEntry::Ptr QZColorLibrary::entryForName(const QString &name) const
{
    if (name.isNull()) // no name is no entry's, not even the empty one's
        return nullptr;
    for (const QZColorEntry::Ptr &entry : m_entries)
        if (entry->name() == name)
            return entry;
    return nullptr;
}

std::optional<CTColor> QZColorLibrary::colorForName(const QString &name) const
{
    // Text with a comma is first tried as a written-out colour. If it does not parse as one, it
    // goes on as an ordinary name, so entry names may contain commas.
    if (name.contains(QLatin1Char(',')))
        if (std::optional<CTColor> c = QZColorEntry::colorWithString(name))
            return c;
    const QZColorEntry::Ptr entry = entryForName(name);
    // A known entry ends the search even when it has no colour of its own; its name is not then
    // taken apart as a combined one.
    if (entry || name.isNull())
        return entry ? entry->color() : std::nullopt;

    // A combined name: "3xR02" (a count and a name) or "R02xL201" (the first one shows).
    const QString separator = CTUserDefaults::standardUserDefaults().stringForKey(QString::fromLatin1(MultipleColorCharacterKey));
    // An empty separator switches combined names off. It needs its own test because every string
    // contains the empty string.
    if (separator.isEmpty() || !name.contains(separator))
        return std::nullopt;
    // With "x" as the separator, "3xR02" has "3" before it, a count from 2 to 9, so "R02" is
    // looked up. In "R02xL201" the part before is not a number and is itself the name. "12xR02" is
    // outside the range, so "12" is looked up as a name.
    const QString before = substringBefore(name, separator);
    QString wanted = before;
    if (!hasNonNumericCharacter(before)) {
        const int count = intValue(before);
        if (count >= 2 && count <= 9)
            wanted = substringAfter(name, separator);
    }
    // The chosen part is looked up whole and is not split a second time.
    const QZColorEntry::Ptr named = entryForName(wanted);
    return named ? named->color() : std::nullopt;
}

QString QZColorLibrary::fullNameForName(const QString &name) const
{
    const QZColorEntry::Ptr entry = entryForName(name);
    return entry ? entry->fullName() : QString();
}

float QZColorLibrary::transmissionForNameFound(const QString &name, bool *found) const
{
    const QZColorEntry::Ptr entry = entryForName(name);
    // The result alone cannot tell an unknown name from an entry that transmits 100, since both
    // give 100. Callers that care pass found; the others may pass nullptr.
    if (found)
        *found = entry != nullptr;
    return entry ? entry->transmissionValue() : 100.0f;
}

std::optional<CTColor> QZColorLibrary::transmissionColorForName(const QString &name) const
{
    // Only a whole name counts here, as in transmissionForNameFound(). Combined names such as
    // "3xR02" are taken apart by colorForName() alone.
    const QZColorEntry::Ptr entry = entryForName(name);
    if (!entry)
        return std::nullopt;
    return entry->colorWithTransmissionValues();
}

void QZColorLibrary::addColorsFromLibraryDirectory(const QString &path)
{
    const QDir folder(path + QStringLiteral("/colors"));
    // Without the test for an empty path, the folder looked at would be "/colors" at the root of
    // the file system.
    if (path.isEmpty() || !folder.exists())
        return;
    const QStringList files = folder.entryList({QStringLiteral("*.") + QString::fromLatin1(ColorLibraryFileExtension)},
                                               QDir::Files | QDir::Readable, QDir::Name);
    // Each file is read into a library of its own and merged from there, because reading XML
    // straight into this one would skip the duplicate check. Later entries win: a name found in
    // both a.qzcolors and b.qzcolors keeps the colour from b, and a name repeated within one file
    // keeps its last.
    for (const QString &file : files)
        addEntriesFromArray(libraryWithFile(folder.filePath(file))->entries());
}

void QZColorLibrary::addColorsFromLibraryDirectories()
{
    // The order matters: the user's folder is read second, so a user's colour replaces the shared
    // resource of the same name.
    addColorsFromLibraryDirectory(QZApplicationSupport::appSupportPath());
    addColorsFromLibraryDirectory(QZApplicationSupport::userSupportPath());
}

void QZColorLibrary::initSharedLibraryWithStandardFiles()
{
    // The library is filled completely before it is published, so another thread sees either the
    // earlier pointer or the finished library, and file reading does not hold the lock. An empty
    // library is still published, after the status message.
    Ptr lib = library();
    lib->addColorsFromLibraryDirectories();
    if (lib->count() == 0)
        CTLog::reportStatusLevel(QStringLiteral("Could not load standard color library files\n"), StatusLevelStatusOnlyError);
    const std::lock_guard<std::mutex> hold(sharedLock);
    sharedLibrary = lib;
}

QZColorLibrary::Ptr QZColorLibrary::sharedQZColorLibrary()
{
    const std::lock_guard<std::mutex> hold(sharedLock);
    // The caller gets its own reference. It is null before initSharedLibraryWithStandardFiles()
    // has run and after the release, so callers have to test it.
    return sharedLibrary;
}

void QZColorLibrary::releaseSharedQZColorLibrary()
{
    const std::lock_guard<std::mutex> hold(sharedLock);
    sharedLibrary.reset();
}

QZColorEntryList QZColorLibrary::sharedEntries()
{
    // The list is returned by value, because lib may be the last owner by the time this returns.
    // The entries themselves are shared, not copied.
    const Ptr lib = sharedQZColorLibrary();
    return lib ? lib->entries() : QZColorEntryList();
}

std::optional<CTColor> QZColorLibrary::sharedColorForName(const QString &name)
{
    const Ptr lib = sharedQZColorLibrary();
    return lib ? lib->colorForName(name) : std::nullopt;
}

std::optional<CTColor> QZColorLibrary::sharedColorForDefinedValue(const QString &value, const QString &label)
{
    // The candidates run from most to least specific. For "T05 Fire Red" the whole value is tried,
    // then "T05", and the label comes last. Trying the whole value first lets a colour whose name
    // contains a space be found before one named by its first word. Empty candidates are skipped.
    for (const QString &name : {value, value.section(QLatin1Char(' '), 0, 0), label})
        if (!name.isEmpty())
            if (auto color = sharedColorForName(name))
                return color;
    return std::nullopt;
}

QString QZColorLibrary::sharedFullNameForName(const QString &name)
{
    const Ptr lib = sharedQZColorLibrary();
    return lib ? lib->fullNameForName(name) : QString();
}

float QZColorLibrary::sharedTransmissionForName(const QString &name)
{
    const Ptr lib = sharedQZColorLibrary();
    return lib ? lib->transmissionForNameFound(name, nullptr) : 100.0f;
}

std::optional<CTColor> QZColorLibrary::sharedTransmissionColorForName(const QString &name)
{
    const Ptr lib = sharedQZColorLibrary();
    return lib ? lib->transmissionColorForName(name) : std::nullopt;
}

QZColorEntryList QZColorLibrary::entriesFromEntryArrayInTitleList(const QZColorEntryList &entries,
                                                                  const QStringList &titles)
{
    // Each title is used up by the first entry that bears it, and the result follows the order of
    // the entries, not of the titles. Entries titled A, B, A with the titles B, A give A, B: by
    // the third entry no title is left and the loop stops.
    QStringList remaining = titles;
    QZColorEntryList result;
    for (const QZColorEntry::Ptr &entry : entries) {
        if (remaining.isEmpty())
            break;
        const qint64 i = CTStringUtilities::indexOfStringInStringArray(entry->titleString(), remaining);
        if (i != NotFound) {
            result.append(entry);
            remaining.removeAt(static_cast<qsizetype>(i));
        }
    }
    return result;
}

QZColorEntryList QZColorLibrary::findEntriesMatchingStringAndPrefixFromEntryArray(
    const QString &text, const std::optional<QStringList> &prefixes, const QZColorEntryList &entries)
{
    QZColorEntryList result;
    for (const QZColorEntry::Ptr &entry : entries) {
        if (!entry->matchesStringAndPrefix(text, prefixes))
            continue;
        // An exact hit that also passes the filter is returned alone, dropping the partial matches
        // gathered so far. Typing a complete name thus gives one result, even when longer names
        // contain it.
        if (entry->name() == text || entry->isTitledBy(text))
            return {entry};
        result.append(entry);
    }
    return result;
}

QZColorEntryList QZColorLibrary::findEntriesMatchingStringAndPrefixFromEntryArrayTitleList(
    const QString &text, const std::optional<QStringList> &prefixes, const QZColorEntryList &entries,
    const std::optional<QStringList> &titles)
{
    // No list means no restriction, but a list that is present and empty lets no entry through.
    // The closest-colour search below treats an empty list differently.
    if (!titles)
        return findEntriesMatchingStringAndPrefixFromEntryArray(text, prefixes, entries);
    return findEntriesMatchingStringAndPrefixFromEntryArray(text, prefixes,
                                                            entriesFromEntryArrayInTitleList(entries, *titles));
}

QZColorEntryList QZColorLibrary::findEntriesMatchingStringAndPrefixAlternateEntries(
    const QString &text, const std::optional<QStringList> &prefixes, const QZColorEntryList &alternates)
{
    // The alternates come first, so an exact hit among them ends the search before a shared colour
    // of the same name is reached.
    return findEntriesMatchingStringAndPrefixFromEntryArray(text, prefixes, alternates + sharedEntries());
}

QZColorEntryList QZColorLibrary::findEntriesMatchingStringAndPrefixTitleListAlternateEntries(
    const QString &text, const std::optional<QStringList> &prefixes, const std::optional<QStringList> &titles,
    const QZColorEntryList &alternates)
{
    // Because a title is used up by its first bearer, an alternate entry hides the shared entry of
    // the same title.
    return findEntriesMatchingStringAndPrefixFromEntryArrayTitleList(text, prefixes, alternates + sharedEntries(),
                                                                     titles);
}

QZColorEntryList QZColorLibrary::arrayOfEntriesMatchingPrefixFromEntries(const std::optional<QStringList> &prefixes,
                                                                         const QZColorEntryList &entries)
{
    // Only a missing list passes everything; a list that is present, even an empty one, is put to
    // matchedPrefix() for each entry.
    if (!prefixes)
        return entries;
    QZColorEntryList result;
    for (const QZColorEntry::Ptr &entry : entries)
        if (entry->matchedPrefix(*prefixes))
            result.append(entry);
    return result;
}

QZColorEntryList QZColorLibrary::sharedEntriesMatchingPrefix(const std::optional<QStringList> &prefixes)
{
    return arrayOfEntriesMatchingPrefixFromEntries(prefixes, sharedEntries());
}

QZColorEntryList QZColorLibrary::sharedEntriesAndEntriesMatchingPrefixes(const QZColorEntryList &entries,
                                                                         const QString &prefixes)
{
    std::optional<QStringList> list;
    // Empty text has to leave the list unset, since an unset list is what turns the filter off.
    // The text "R,L" becomes the two prefixes R and L.
    if (!prefixes.isEmpty())
        list = splitString(prefixes, QStringLiteral(","));
    // Here the shared entries come before the given ones, the reverse of the searches above.
    return sharedEntriesMatchingPrefix(list) + arrayOfEntriesMatchingPrefixFromEntries(list, entries);
}

QZColorEntry::Ptr QZColorLibrary::findClosestToColorFromEntryArray(const CTColor &color,
                                                                   const QZColorEntryList &entries)
{
    // The target is converted once, and each entry then measures its distance to that point.
    const QZPoint3d target = QZColorEntry::pointFromColor(color);
    QZColorEntry::Ptr best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const QZColorEntry::Ptr &entry : entries) {
        const double d = entry->differenceWithColor(target);
        // The test for no best yet accepts the first entry even at an infinite distance, so a list
        // that is not empty gives a result. The strict comparison keeps the earlier of two equally
        // near entries.
        if (!best || d < bestDistance) {
            best = entry;
            bestDistance = d;
        }
    }
    return best;
}

QZColorEntry::Ptr QZColorLibrary::findClosestToColorFromEntryArrayTitleList(const CTColor &color,
                                                                            const QZColorEntryList &entries,
                                                                            const std::optional<QStringList> &titles)
{
    // An empty title list counts as no restriction here, unlike in the text search, so a closest
    // colour is still found.
    if (titles && !titles->isEmpty())
        return findClosestToColorFromEntryArray(color, entriesFromEntryArrayInTitleList(entries, *titles));
    return findClosestToColorFromEntryArray(color, entries);
}

QZColorEntry::Ptr QZColorLibrary::findClosestToColor(const CTColor &color)
{
    return findClosestToColorFromEntryArray(color, sharedEntries());
}

QZColorEntry::Ptr QZColorLibrary::findClosestToColorTitleList(const CTColor &color,
                                                              const std::optional<QStringList> &titles)
{
    return findClosestToColorFromEntryArrayTitleList(color, sharedEntries(), titles);
}

} // namespace tessaline
