#pragma once

#include "platform/CTAttributedString.h"
#include "platform/CTError.h"

#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <memory>
#include <variant>

class QMimeData;

namespace tessaline {

// One element of the program's XML tree: a name, a text, an attribute flag and
// the ordered children. Every persistent model class writes itself into such a
// tree and reads itself back from one. The writer emits no indentation, one
// element per line, and attributes only for children flagged as attributes.
//
// Owns: its children (shared, since callers keep elements they looked up) and
// its texts. Touches: the parent, a back reference that is never owned; when an
// element goes away or drops a child, the children it held forget it.
// Threads: a tree belongs to one thread at a time, no locks. The walking cursor
// lives in the elements, so only one walk (iterator or query) runs on a tree
// at a time.
class CTXMLObject
{
public:
    using Ptr = std::shared_ptr<CTXMLObject>;
    // A value of childrensDictionary(): the child itself when it has children,
    // else its text.
    using ChildValue = std::variant<QString, Ptr>;

    // A doc type that suppresses the prolog line.
    static constexpr QLatin1StringView NoPrologDocType{"NO_PROLOG"};
    static constexpr QLatin1StringView XMLProlog{"<?xml version=\"1.0\" encoding=\"utf-8\"?>"};

    CTXMLObject();
    explicit CTXMLObject(CTXMLObject *parent);
    explicit CTXMLObject(const QString &ident);
    CTXMLObject(CTXMLObject *parent, const QString &ident);
    ~CTXMLObject();
    CTXMLObject(const CTXMLObject &) = delete;
    CTXMLObject &operator=(const CTXMLObject &) = delete;

    static Ptr objectWithIdent(const QString &ident);
    static Ptr objectWithParentIdent(CTXMLObject *parent, const QString &ident);

    // Readers; nullptr when the text is not a document the parser accepts.
    static Ptr rootWithData(const QByteArray &bytes);
    // As rootWithData, but only for well-formed text: else nullptr, with the
    // first fault in problem as "line N: what" (empty when the text is empty
    // or the parse failed without one).
    static Ptr wellFormedRootWithData(const QByteArray &bytes, QString *problem);
    static Ptr rootWithString(const QString &text);
    static Ptr rootFromFilename(const QString &path);
    // The plain text of a clipboard's contents, when it is UTF-8 beginning "<?xml".
    static Ptr rootFromPasteboard(const QMimeData *pasteboard);

    // Fields.
    const QString &ident() const { return m_ident; }
    void setIdent(const QString &ident) { m_ident = ident; }
    // A null text stands for "no data", distinct from the empty text.
    const QString &data() const { return m_data; }
    bool isAttribute() const { return m_isAttribute; }
    void setIsAttribute(bool isAttribute) { m_isAttribute = isAttribute; }
    CTXMLObject *parent() const { return m_parent; }
    void setParent(CTXMLObject *parent) { m_parent = parent; }
    const QList<Ptr> &children() const { return m_children; }

    // Builders: each appends a child and returns it; the IfNonNull and IfTrue
    // forms add nothing and return nullptr for a null text or false.
    Ptr addChildWithIdent(const QString &ident);
    Ptr addAttributeChildWithIdent(const QString &ident);
    Ptr addChildWithIdentData(const QString &ident, const QString &data);
    Ptr addChildWithIdentIfNonNullData(const QString &ident, const QString &data);
    Ptr addAttributeChildWithIdentData(const QString &ident, const QString &data);
    Ptr addAttributeChildWithIdentIfNonNullData(const QString &ident, const QString &data);
    Ptr addAttributeChildWithIdentIntegerData(const QString &ident, qint64 value);
    Ptr addAttributeChildWithIdentFloatData(const QString &ident, float value);
    Ptr addAttributeChildWithIdentIfTrueBOOLData(const QString &ident, bool value);
    Ptr addChildWithIdentBoolData(const QString &ident, bool value);
    Ptr addChildWithIdentIfTrueBOOLData(const QString &ident, bool value);
    Ptr addChildWithIdentIntData(const QString &ident, int value);
    Ptr addChildWithIdentIntegerData(const QString &ident, qint64 value);
    Ptr addChildWithIdentFloatData(const QString &ident, float value);

    // The own text.
    void setData(const QString &data) { m_data = data; }
    void setIntegerData(qint64 value);
    void setFloatData(float value);
    bool boolData() const;
    int intData() const;
    qint64 integerData() const;
    float floatData() const;
    double cgfloatData() const;
    // The text read as RTF; text that is not RTF comes back as plain rich text.
    CTAttributedString attributedData() const;
    // Stores the RTF of the whole rich text as the element's text.
    void setAttributedData(const CTAttributedString &text);

    // Tree edits.
    void adoptChild(const Ptr &child);
    void removeChild(const Ptr &child);
    // Removes every child with the ident in one pass over the children.
    void removeChildrenWithIdent(const QString &ident);
    void resetChildern();
    bool replaceChildWithIdentWithXMLObject(const QString &ident, const Ptr &replacement);

    // Lookups.
    Ptr childAtIndex(qsizetype index) const;
    qsizetype numberOfChildren() const { return m_children.size(); }
    Ptr oneChildWithIdent(const QString &ident) const;
    QList<Ptr> allChildrenWithIdent(const QString &ident) const;
    QString dataOfOneChildWithIdent(const QString &ident) const;
    bool compareIdent(const QString &ident) const;
    bool dataContainsNLCR() const;
    QHash<QString, ChildValue> childrensDictionary() const;
    QHash<QString, ChildValue> childrensDictionarySeparatingInto(const QString &ident, QList<Ptr> &separated) const;
    QString getPedigree() const;
    // Path queries such as "<qzcues><cues><cue>", asked of the element the path
    // begins with; matches come back in document order.
    QList<Ptr> allForQuery(const QString &query);
    Ptr oneForQuery(const QString &query);

    // Walking (CTXMLTreeIterator drives these).
    void resetCurrent();
    void jumpToEnd() { m_currentchild = quint64(m_children.size()); }
    Ptr getChild();

    // Writing. A null doc type writes the plain prolog on a root; NoPrologDocType
    // none; any other text the prolog followed by that line.
    QString &addXMLStringToStringWithDocType(QString &out, const QString &docType) const;
    QString &addXMLStringToMutableString(QString &out) const;
    QString stringWithDocType(const QString &docType) const;
    QString xmlString() const;
    QByteArray nsdataWithDocType(const QString &docType) const;
    // Atomic writes (the old file stays whole when a write fails); failures are
    // reported through showBasicErrorAlertMessage.
    bool writeToFileWithDocType(const QString &path, const QString &docType) const;
    bool writeXMLStringToFile(const QString &path) const;
    bool copyToSystemClipboardWithDocType(const QString &docType) const;
    static QString &makeSafeXMLStringFrom(QString &text);
    QString safeIdent() const;
    QString safeData() const;
    static void showBasicErrorAlertMessage(const CTError &error, const QString &message);
    // Writes the bytes atomically, reporting a failure as the writes above do.
    static bool writeBytesToFile(const QString &path, const QByteArray &bytes);

private:

    quint64 m_currentchild = 0;
    bool m_isAttribute = false;
    QList<Ptr> m_children;
    QString m_ident;
    QString m_data;
    CTXMLObject *m_parent = nullptr;
};

} // namespace tessaline
