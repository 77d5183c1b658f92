#pragma once

#include "patch/QZSubindexRef.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>

namespace tessaline {


// An ordered list of subindex references: the subindices a show uses, a mode's
// parameters, the program's standard vocabulary read from its resource file.
// Owns its references (shared with callers that looked them up).
// Any thread: every operation takes the list's own recursive lock, so the
// output thread may read while the main thread edits; references handed out
// are edited by their holder on the main thread only.
class QZSubindexList
{
    struct EmptyTag {};

public:
    using RefList = QList<std::shared_ptr<QZSubindexRef>>;
    using NameChanged = std::function<void(const QString &key, qint64 subindex)>;

    // A standard list: intensity only.
    QZSubindexList();
    explicit QZSubindexList(EmptyTag);
    static std::shared_ptr<QZSubindexList> subindexList();
    static std::shared_ptr<QZSubindexList> emptySubindexList();
    // A standard list to which every reference of this one is added.
    std::shared_ptr<QZSubindexList> copy() const;

    RefList references() const; // a snapshot
    qint64 count() const;
    bool hasSubchannels() const;

    std::shared_ptr<QZSubindexRef> subindexRefAtIndex(qint64 index) const;
    qint64 subindexAtIndex(qint64 index) const;
    QString keyAtIndex(qint64 index) const;

    bool containsSubindex(qint64 subindex) const;
    std::shared_ptr<QZSubindexRef> subindexRefForSubindex(qint64 subindex) const;
    QString titleForSubindex(qint64 subindex) const;
    void setKeyForSubindex(const QString &key, qint64 subindex);
    qint64 indexForSubindex(qint64 subindex) const;

    std::shared_ptr<QZSubindexRef> subindexRefForTitle(const QString &title) const;
    qint64 subindexForTitle(const QString &title) const;
    std::shared_ptr<QZSubindexRef> subindexRefForKey(const QString &key) const;
    std::shared_ptr<QZSubindexRef> subindexRefForGDTFAttributeName(const QString &name) const;
    // May add a custom subindex named after the attribute.
    qint64 subindexForGDTFAttributeName(const QString &name);
    qint64 nextAvailableCustomSubindex() const;

    void resetList();
    std::shared_ptr<QZSubindexRef> addSubindexRef(const QZSubindexRef &ref);
    std::shared_ptr<QZSubindexRef> addSubindexRefWithSubindexIndexKey(qint64 subindex, qint64 index,
                                                                     const QString &key);
    void addSubindicesFromSubindexList(const QZSubindexList &other);
    std::shared_ptr<QZSubindexRef> addNewSubindexRefWithSubindexKey(qint64 subindex, const QString &key);
    std::shared_ptr<QZSubindexRef> addNewSubindexRefWithSubindexKeyAttributeName(qint64 subindex,
                                                                                const QString &key,
                                                                                const QString &attributeName);
    void deleteSubindexRefAtIndex(qint64 index);
    void sort();
    void addObjectToReferences(std::shared_ptr<QZSubindexRef> ref);

    // "srefs"
    std::shared_ptr<CTXMLObject> xmlobject() const;
    void setupWithXMLObject(const CTXMLObject &xml);
    // The "$$subchannel" lines of the ASCII cue text.
    void addToAsciiString(QString &text) const;
    void printList() const;

    // The subindex editor's table: columns "schan", "sname", "attributeName".
    qint64 numberOfRows() const { return count(); }
    QVariant objectValueForColumnRow(const QString &column, qint64 row) const;
    // A new name is handed on so every subchannel of that subindex takes it.
    void setObjectValueForColumnRow(const QVariant &value, const QString &column, qint64 row,
                                    const NameChanged &nameChanged = {});

    // The program's standard list, read from its "subindices.qzsubindices" resource.
    static void initSharedSubindexList();
    static std::shared_ptr<QZSubindexList> sharedSubindexList();
    static void freeSharedSubindexList();
    static QString keyForStandardSubindex(qint64 subindex);
    static std::shared_ptr<QZSubindexRef> standardSubindexRefForGDTFAttributeName(const QString &name);
    static qint64 standardSubindexForGDTFAttributeName(const QString &name);
    static QString standardSubindexListPath();

    static std::shared_ptr<QZSubindexList> subindexListWithContentsOfFile(const QString &path);
    // "position", "color", "beam", "intensity", or several joined by "-".
    static std::shared_ptr<QZSubindexList> subindexListForMode(const QString &mode);
    static std::shared_ptr<QZSubindexList> subindexListForModes(const QString &modes);
    static void addToSubindexListForMode(QZSubindexList &list, const QString &mode);

    // The title of the frame subindex, from the preferences.
    static QString preferredFrameTitle();

private:
    std::shared_ptr<QZSubindexRef> findLocked(qint64 subindex) const;
    void sortLocked();

    mutable std::recursive_mutex m_lock;
    RefList m_references;
};

} // namespace tessaline
