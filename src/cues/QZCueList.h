#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "cues/QZCueListIndex.h"

#include <memory>
#include <vector>

namespace tessaline {

class CTXMLObject;
class QZChannelsSetup;
class QZCue;
class QZCueListParser;
class QZCueDocumentInterface;
class QZCuePartRef;
class QZGroupList;

// The ordered cues of a show, sorted by number (matched within 0.001), with the
// list's default times, lookup by number and by the operator's cue names,
// next/previous for playback, and list-wide level operations. The base of the
// group and sub lists, which override the virtual members.
//
// Owns its cues (shared: the live cue and table rows hold cues too). Holds its
// document unretained. The cue last found is cached weakly and dropped when it
// leaves the list. Lookups by number and position go through an index, so
// that reading a list of n cues takes n log n, not n squared. "Nil" answers
// are empty lists or nullptr.
// Threads: main thread. The output thread walks a show's sub list under the
// document's live-state lock, so every change of membership or order here
// takes that lock (only around the change itself); level edits of entries
// the pass reads go through the document's setters, which take it too.
class QZCueList
{
public:
    using Cues = std::vector<std::shared_ptr<QZCue>>;

    explicit QZCueList(QZCueDocumentInterface *owner);
    virtual ~QZCueList();
    QZCueList(const QZCueList &) = delete;
    QZCueList &operator=(const QZCueList &) = delete;

    // A list with the same owner and defaults holding a copy of every cue.
    virtual std::shared_ptr<QZCueList> copy() const;

    QZCueDocumentInterface *document() const { return m_owner; }
    void setOwner(QZCueDocumentInterface *owner) { m_owner = owner; }
    const Cues &cues() const { return m_cues; }
    qsizetype count() const { return qsizetype(m_cues.size()); }
    void setCues(Cues cues);
    virtual float defaultUpTime() const { return m_defaultup; }
    virtual void setDefaultUpTime(float t) { m_defaultup = t; }
    virtual float defaultDownTime() const { return m_defaultdown; }
    virtual void setDefaultDownTime(float t) { m_defaultdown = t; }
    float defaultDelayTime() const { return m_defaultDelay; }
    void setDefaultDelayTime(float t) { m_defaultDelay = t; }
    std::shared_ptr<QZCue> cachedCue() const { return m_cachedcue.lock(); }
    void setCachedCue(const std::shared_ptr<QZCue> &cue) const { m_cachedcue = cue; }
    std::shared_ptr<QZChannelsSetup> channelsSetup() const;
    std::shared_ptr<QZChannelsSetup> altChannelsSetup() const;

    // Kinds of list.
    virtual float numberForInitialCue() const { return 1; }
    virtual std::shared_ptr<QZCue> createCueWithDocumentChannelsSetupUptimeDowntime(QZCueDocumentInterface *document,
                                                                                    QZChannelsSetup *setup,
                                                                                    float up, float down) const;
    virtual bool classMatchesCue(const QZCue &cue) const;
    virtual bool classMatchesCueForMerge(const QZCue &cue) const;

    // Positions.
    const std::shared_ptr<QZCue> &cueAtIndex(qsizetype index) const { return m_cues[size_t(index)]; }
    std::shared_ptr<QZCue> findCueAtIndex(qint64 index) const;
    // kNotFound when the cue (by identity) is not in the list.
    qint64 indexOfCue(const QZCue *cue) const;

    // Lookup by number and text; numbers of 0 or less find nothing.
    std::shared_ptr<QZCue> cueForCueNumberCreateChannelsSetup(float number, bool create, QZChannelsSetup *setup);
    std::shared_ptr<QZCue> existingCueForCueNumber(float number) const;
    std::shared_ptr<QZCue> cueForNumberStringCreateChannelsSetup(const QString &text, bool create,
                                                                 QZChannelsSetup *setup);
    std::shared_ptr<QZCue> existingCueForNumberString(const QString &text) const;
    std::shared_ptr<QZCue> cueForDescriptionString(const QString &text) const;

    // The operator's cue sets: "a>b" ranges and "a&b&c" names.
    QList<std::shared_ptr<QZCue>> arrayOfCuesWithString(const QString &text) const;
    QList<std::shared_ptr<QZCue>> arrayOfCuesFromTo(const QString &from, const QString &to) const;
    QList<std::shared_ptr<QZCue>> arrayOfCuesFromArrayOfStrings(const QStringList &names) const;
    QStringList arrayOfCueNamesWithStringAllowCurrent(const QString &text, const QZCue *current) const;
    QStringList arrayOfCueNamesWithString(const QString &text) const
    {
        return arrayOfCueNamesWithStringAllowCurrent(text, nullptr);
    }
    QStringList arrayOfCueNamesFromTo(const QString &from, const QString &to) const;
    bool atLeastOneCueExistsInNames(const QStringList &names) const;

    // Navigation (wrapping at the ends).
    std::shared_ptr<QZCue> initialCue();
    std::shared_ptr<QZCue> nextCueLinkFx(const QZCue *cue, bool link, bool fx) const;
    std::shared_ptr<QZCue> prevCue(const QZCue *cue) const;
    std::shared_ptr<QZCue> cueAfterCueNamed(const QString &name) const;
    float numberForNextCueAfter(const QZCue *cue) const;

    // Editing.
    bool addCue(const std::shared_ptr<QZCue> &cue);
    std::shared_ptr<QZCue> addNewCueAfter(const QZCue *cue);
    void willRemoveCue(const QZCue *cue);
    std::shared_ptr<QZCue> deleteCue(const std::shared_ptr<QZCue> &cue);
    void replaceCueWithCue(const std::shared_ptr<QZCue> &oldCue, const std::shared_ptr<QZCue> &newCue);
    void sortCues();

    // Patch changes, forwarded to every cue.
    void setupWithQZChannelsSetup(QZChannelsSetup *setup);
    void updateForChannelsSetup();
    void insertChannelAtIndex(qint64 index);
    void deleteChannelAtIndex(qint64 index);

    // List-wide operations.
    void clearLevels();
    void mergeCuesHTPFromCuesTakeNonIntensity(const QZCueList &other, bool takeNonIntensity);
    void markDifferencesWithPreviousForCue(QZCue &cue);
    void markDifferencesInAllCues();
    QList<std::shared_ptr<QZCuePartRef>> cuePartsList() const;
    // Whether cuePartsList() would give rows of these cues and parts, in this
    // order (a window keeps its rows then), without making them.
    bool holdsCuePartsList(const QList<std::shared_ptr<QZCuePartRef>> &rows) const;
    QString csvString() const;
    QString csvCueSheetString() const;
    void effectNameChangedTo(const QString &oldName, const QString &newName);
    void printQChannels() const;

    // ---- persistence ----
    // The show file's list element: the default times (lists that have them),
    // then every entry but the placeholder numbered 0.
    virtual QString xmlIdentString() const { return QStringLiteral("cues"); }
    std::shared_ptr<CTXMLObject> xmlObject() const;
    // The list's element with its default times and no cue (each cue
    // numbered other than 0 adds its own element to it).
    std::shared_ptr<CTXMLObject> xmlObjectWithoutCues() const;
    // A new list read from its element; the patch comes through the owner.
    static std::shared_ptr<QZCueList> cueListWithXMLObjectChannelsOwner(const CTXMLObject &element,
                                                                        QZChannelsSetup *setup, QZCueDocumentInterface *owner);
    // Reads every entry element into the list; merging when the entries come
    // from another show, which brings in the import preferences.
    virtual void addCuesFromXMLObjectMerging(const CTXMLObject &element, bool merging);
    // A cue-text parser bound to this list (and the owner's patch), patching
    // not allowed. It refers to the list without owning it: use it while the
    // list lives.
    virtual std::shared_ptr<QZCueListParser> parserForClass();
    virtual bool shouldSaveXML() const { return true; }
    // Written to the ASCII export when its preference is on and it saves at all.
    bool shouldSaveAscii() const;

protected:
    // This list behind a pointer that owns nothing: parsers made while the
    // list reads itself refer to it without taking a share of it.
    std::shared_ptr<QZCueList> unownedSelf() { return std::shared_ptr<QZCueList>(std::shared_ptr<QZCueList>(), this); }
    // parserForClass configured for an entry's "ascii" text.
    std::shared_ptr<QZCueListParser> configuredParser(bool merging);
    // The entry named by the element's "number"; nullptr for none or 0 or less.
    std::shared_ptr<QZCue> entryForElement(const CTXMLObject &element);
    void readMarkedFromElement(QZCue &entry, const CTXMLObject &element, bool merging) const;
    // The entry's typed levels from the element's "exact_levels": opened as
    // written; merged, only those of the channel range taken, translated as
    // the levels beside them are.
    void readExactLevelsFromElement(QZCue &entry, const CTXMLObject &element, bool merging) const;
    void readWhatFromElement(QZCue &entry, const CTXMLObject &element) const;
    // Any entry besides the placeholder numbered 0.
    bool hasEntriesToSave() const;
    // The preference that puts the list in the ASCII export.
    virtual QString asciiEnabledKey() const { return QStringLiteral("ascii_cues_enabled"); }
    // The list's own default times, when the element has them.
    void readDefaultTimes(const CTXMLObject &element, bool withDelay);

    // Fills a list made by copy() of a subclass.
    void copyCuesInto(QZCueList &list) const;

    float m_defaultup = 5;
    float m_defaultdown = 5;
    float m_defaultDelay = 6;

private:
    // Every change of the array's order or membership goes through here.
    void cuesChanged() { m_index.cuesChanged(); }

    Cues m_cues;
    mutable QZCueListIndex m_index;
    mutable std::weak_ptr<QZCue> m_cachedcue;
    QZCueDocumentInterface *m_owner = nullptr;
};

} // namespace tessaline
