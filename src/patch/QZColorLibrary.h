#pragma once

#include "foundation/CTXMLObject.h"
#include "patch/QZColorEntry.h"
#include "patch/QZIndexedLevelRef.h"
#include "platform/CTColor.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tessaline {

inline constexpr char ColorSearchPrefixesKey[] = "color_search_prefixes";
inline constexpr char MultipleColorCharacterKey[] = "multiple_color_character";
inline constexpr char DisableColorSearchKey[] = "disable_color_search";
inline constexpr char ColorLibraryFileExtension[] = "qzcolors";

// The library of named colours, and the conversions between a colour and the
// levels of every colour-mixing model.
// A library owns its list of entries and shares the entries with whoever looked
// them up. One shared library, loaded once from the colour files of the shared
// resources and the user's folder, serves the whole program.
// Libraries and the shared library's entries are used on the main thread; the
// shared library's pointer may be fetched from any thread. The colour
// conversions are static, pure and callable from any thread.
class QZColorLibrary
{
public:
    using Ptr = std::shared_ptr<QZColorLibrary>;

    QZColorLibrary() = default;
    // Keyed coding: the entries under "entries" (none when absent).
    explicit QZColorLibrary(const KeyedUnarchiver &coder);
    void encodeWithCoder(KeyedArchiver &coder) const;
    static Ptr library();
    // The file's entries; an empty library when it cannot be read or parsed.
    static Ptr libraryWithFile(const QString &path);
    static Ptr libraryWithXMLData(const QByteArray &data);
    static Ptr libraryWithXMLObject(CTXMLObject &xml);
    // A deep copy made through the XML form.
    Ptr copy() const;
    CTXMLObject::Ptr xmlObject() const;

    const QZColorEntryList &entries() const { return m_entries; }
    void setEntries(const QZColorEntryList &entries) { m_entries = entries; }
    qsizetype count() const { return m_entries.size(); }
    QZColorEntry::Ptr entryAtIndex(qsizetype index) const; // nullptr out of range
    qint64 indexOfEntry(const QZColorEntry::Ptr &entry) const; // "not found" when absent
    void insertEntryAtIndex(const QZColorEntry::Ptr &entry, qsizetype index); // appends for <0 or past the end
    void removeEntry(const QZColorEntry::Ptr &entry);

    QZColorLibrary &addEntriesWithFile(const QString &path);
    void addEntriesFromXMLData(const QByteArray &data);
    // Takes the "color" children (of the "color_library" child for the older
    // "vostragen_libraries" root), removing them from the tree; no duplicate check.
    void addEntriesFromXMLObject(CTXMLObject &xml);
    // A new entry replaces an older one of the same name, with a warning in the log.
    void addEntriesFromArray(const QZColorEntryList &entries);

    void sortEntriesByName();
    void sortEntriesByFullName();
    void sortEntriesByHue();

    QZColorEntry::Ptr entryForName(const QString &name) const;
    std::optional<CTColor> colorForName(const QString &name) const;
    QString fullNameForName(const QString &name) const; // null when unknown
    float transmissionForNameFound(const QString &name, bool *found) const;
    std::optional<CTColor> transmissionColorForName(const QString &name) const;

    // Reads every "qzcolors" file of the folder's "colors" sub-folder, in name order.
    void addColorsFromLibraryDirectory(const QString &path);
    // The shared resources folder, then the user's support folder.
    void addColorsFromLibraryDirectories();

    // The shared library.
    static void initSharedLibraryWithStandardFiles();
    static Ptr sharedQZColorLibrary();
    static void releaseSharedQZColorLibrary();
    static std::optional<CTColor> sharedColorForName(const QString &name);
    // The colour a colour frame's defined value shows: its value names a
    // library colour ("T05", "2xT05"), or begins with one ("T05 Fire Red"),
    // or its label does. None when no name is the library's.
    static std::optional<CTColor> sharedColorForDefinedValue(const QString &value, const QString &label);
    static QString sharedFullNameForName(const QString &name);
    static float sharedTransmissionForName(const QString &name);
    static std::optional<CTColor> sharedTransmissionColorForName(const QString &name);

    // Search. A null prefix list means no prefix filter.
    static QZColorEntryList entriesFromEntryArrayInTitleList(const QZColorEntryList &entries,
                                                             const QStringList &titles);
    static QZColorEntryList findEntriesMatchingStringAndPrefixFromEntryArray(
        const QString &text, const std::optional<QStringList> &prefixes, const QZColorEntryList &entries);
    static QZColorEntryList findEntriesMatchingStringAndPrefixFromEntryArrayTitleList(
        const QString &text, const std::optional<QStringList> &prefixes, const QZColorEntryList &entries,
        const std::optional<QStringList> &titles);
    static QZColorEntryList findEntriesMatchingStringAndPrefixAlternateEntries(
        const QString &text, const std::optional<QStringList> &prefixes, const QZColorEntryList &alternates);
    static QZColorEntryList findEntriesMatchingStringAndPrefixTitleListAlternateEntries(
        const QString &text, const std::optional<QStringList> &prefixes, const std::optional<QStringList> &titles,
        const QZColorEntryList &alternates);
    static QZColorEntryList arrayOfEntriesMatchingPrefixFromEntries(const std::optional<QStringList> &prefixes,
                                                                     const QZColorEntryList &entries);
    static QZColorEntryList sharedEntriesMatchingPrefix(const std::optional<QStringList> &prefixes);
    // Prefixes as "," separated text; null or empty text filters nothing.
    static QZColorEntryList sharedEntriesAndEntriesMatchingPrefixes(const QZColorEntryList &entries,
                                                                    const QString &prefixes);

    // The entry nearest the colour; the first of equally near ones; nullptr for none.
    static QZColorEntry::Ptr findClosestToColorFromEntryArray(const CTColor &color, const QZColorEntryList &entries);
    static QZColorEntry::Ptr findClosestToColorFromEntryArrayTitleList(const CTColor &color,
                                                                      const QZColorEntryList &entries,
                                                                      const std::optional<QStringList> &titles);
    static QZColorEntry::Ptr findClosestToColor(const CTColor &color);
    static QZColorEntry::Ptr findClosestToColorTitleList(const CTColor &color,
                                                        const std::optional<QStringList> &titles);

    // Colour to levels, one list per mixing model, in the order callers apply them.
    static QZIndexedLevelRefList levelsWithCMYColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithHSIColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithCIEColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithRGBColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithRGBAColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithRGBLColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithRGBWColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithRGBAWColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithRGBALColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithRGBILColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithRGBAWVColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithSevenLEDColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithSevenLEDPlusColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithSevenLEDTwoColorIndigo(const CTColor &color, bool indigo);
    static QZIndexedLevelRefList levelsWithEightLEDColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithD6LEDColor(const CTColor &color);
    static QZIndexedLevelRefList levelsWithWWColorWarm(const CTColor &color, bool warm);
    static QZIndexedLevelRefList levelsWithWWCWAColor(const CTColor &color);

    // CIE 1931 X and Y (0..100) of a colour, and an sRGB colour from X and Y (0..1).
    static QPointF cie1931xyWithRGBColor(const CTColor &color);
    static CTColor rgbColorWithCIE1931xY(double x, double y);

    // Levels to colour (previews): emitter fractions (level / 100) in the order each
    // form lists; missing positions count as 0.
    static CTColor colorWithRGBABright(const QList<double> &levels, bool bright);
    static CTColor colorWithRGBWBright(const QList<double> &levels, bool bright);
    static CTColor colorWithRGBAWBright(const QList<double> &levels, bool bright);
    static CTColor colorWithRGBAWVBright(const QList<double> &levels, bool bright);
    static CTColor colorWithSevenColorsBright(const QList<double> &levels, bool bright);
    static CTColor colorWithSevenColorsPlusBright(const QList<double> &levels, bool bright);
    static CTColor colorWithSevenColorsTwoBright(const QList<double> &levels, bool bright);
    static CTColor colorWithEightColorsBrightHdr(const QList<double> &levels, bool bright, bool hdr);
    static CTColor colorWithRGBLBrightFifthLED(const QList<double> &levels, bool bright, qint64 fifthLED);
    static CTColor colorWithWWCwWarm(double warmWhite, double white, bool warm);
    static CTColor colorWithWWCWA(const QList<double> &levels);

private:
    static QZColorEntryList sharedEntries();

    QZColorEntryList m_entries;
};

} // namespace tessaline
