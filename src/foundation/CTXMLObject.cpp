/*
 * Builds, edits, searches, reads and writes a tree of named elements. Parents share ownership of
 * their children, while children point back with a plain pointer, so an edit that drops a child
 * clears that pointer if it still leads here. Reading runs a fresh CTXMLParser inside
 * parsedSafely; writing goes through CTXMLTextWriter and, for files, writeBytesToFile. The queries
 * and getChild use the m_currentchild cursors stored in the elements, so a walk changes the tree's
 * state and must not overlap another.
 */
#include "foundation/CTXMLObject.h"

#include "foundation/BasicErrorAlert.h"
#include "foundation/CTXMLParser.h"
#include "foundation/CTXMLTextWriter.h"
#include "foundation/CTXMLTreeIterator.h"
#include "platform/CTNumberText.h"
#include "platform/CTRTFCodec.h"
#include "platform/MainThread.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtDebug>

#include <exception>
#include <vector>

namespace tessaline {

namespace {

constexpr QLatin1StringView kYes{"y"};
constexpr QLatin1StringView kNo{"n"};
constexpr QLatin1StringView kPlainTextMime{"text/plain"};

QString emptyText()
{
    return QString(QLatin1StringView(""));
}

// Wraps instead of clamping: 2147483648 gives "-2147483648" and 4294967296 gives "0", so only
// values in the signed 32-bit range read back unchanged.
QString intText(qint64 value)
{
    // "%i" reads the low 32 bits as a signed int.
    return stringWithFormat("%i", static_cast<qint32>(static_cast<quint32>(value)));
}

// Six decimals are kept: 0.5 becomes "0.500000", and 0.0000001 becomes "0.000000".
QString floatText(float value)
{
    return stringWithFormat("%f", double(value));
}

// Runs one parse; out of memory on a monstrous text gives no tree, and the
// program goes on.
template <typename Parse>
CTXMLObject::Ptr parsedSafely(Parse parse)
{
    try {
        CTXMLParser parser;
        return parse(parser);
    } catch (const std::exception &) {
        qWarning("Exception parsing xml\n");
        return nullptr;
    }
}

} // namespace

CTXMLObject::CTXMLObject()
    : m_ident(emptyText())
{
}

CTXMLObject::CTXMLObject(CTXMLObject *parent)
    : m_ident(emptyText())
    , m_parent(parent)
{
}

CTXMLObject::CTXMLObject(const QString &ident)
    : m_ident(ident)
{
}

// Sets the back reference only. The parent's list does not learn of the element, so the caller
// must still pass it to adoptChild, or use addChildWithIdent, which does both.
CTXMLObject::CTXMLObject(CTXMLObject *parent, const QString &ident)
    : m_ident(ident)
    , m_parent(parent)
{
}

CTXMLObject::~CTXMLObject()
{
    if (m_children.isEmpty())
        return;
    // Children that outlive us must not point back here. Tear the subtree down
    // without recursion so that a deep tree cannot exhaust the stack.
    std::vector<Ptr> pending;
    pending.reserve(size_t(m_children.size()));
    for (Ptr &child : m_children) {
        // A child that another element has adopted since then points there, and that link must
        // stay.
        if (child->m_parent == this)
            child->m_parent = nullptr;
        pending.push_back(std::move(child));
    }
    m_children.clear();
    while (!pending.empty()) {
        Ptr element = std::move(pending.back());
        pending.pop_back();
        // Someone else still holds this element, so it lives on with its subtree intact; a back
        // reference to its dying parent was cleared before it was queued.
        if (element.use_count() != 1)
            continue;
        for (Ptr &child : element->m_children) {
            if (child->m_parent == element.get())
                child->m_parent = nullptr;
            pending.push_back(std::move(child));
        }
        // Moving left null entries behind, which the destructor would dereference. With the list
        // empty, the element's own destructor returns at its first test and never recurses.
        element->m_children.clear();
    }
}

CTXMLObject::Ptr CTXMLObject::objectWithIdent(const QString &ident)
{
    return std::make_shared<CTXMLObject>(ident);
}

CTXMLObject::Ptr CTXMLObject::objectWithParentIdent(CTXMLObject *parent, const QString &ident)
{
    return std::make_shared<CTXMLObject>(parent, ident);
}

CTXMLObject::Ptr CTXMLObject::rootWithData(const QByteArray &bytes)
{
    return parsedSafely([&](CTXMLParser &parser) { return parser.rootWithData(bytes); });
}

CTXMLObject::Ptr CTXMLObject::wellFormedRootWithData(const QByteArray &bytes, QString *problem)
{
    return parsedSafely([&](CTXMLParser &parser) -> Ptr {
        // The parser can return a tree and still have noted a problem, for instance an element
        // left open at the end of the text. rootWithData hands out such a tree; here it is dropped
        // when the parser reports it as not well formed.
        Ptr root = parser.rootWithData(bytes);
        if (problem)
            *problem = parser.isWellFormed() ? QString()
                                             : QStringLiteral("line %1: %2").arg(parser.problemLine()).arg(parser.problem());
        return parser.isWellFormed() ? root : nullptr;
    });
}

CTXMLObject::Ptr CTXMLObject::rootWithString(const QString &text)
{
    return parsedSafely([&](CTXMLParser &parser) { return parser.parseString(text); });
}

CTXMLObject::Ptr CTXMLObject::rootFromFilename(const QString &path)
{
    QFile file(path);
    QByteArray bytes;
    // A file that cannot be opened leaves bytes empty, which the parser turns down, so the caller
    // gets nullptr just as for an empty file.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    return rootWithData(bytes);
}

CTXMLObject::Ptr CTXMLObject::rootFromPasteboard(const QMimeData *pasteboard)
{
    if (pasteboard == nullptr || !pasteboard->hasFormat(kPlainTextMime))
        return nullptr;
    const QByteArray bytes = pasteboard->data(kPlainTextMime);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    // Decoding is strict here, without the Mac OS Roman fallback of rootWithData, and even a space
    // before "<?xml" makes the text count as something else.
    if (decoder.hasError() || !text.startsWith(QLatin1StringView("<?xml")))
        return nullptr;
    return rootWithString(text);
}

// Builders.

CTXMLObject::Ptr CTXMLObject::addChildWithIdent(const QString &ident)
{
    // The other add methods all end up here, so the list entry and the back reference are made
    // together.
    Ptr child = std::make_shared<CTXMLObject>(this, ident);
    m_children.append(child);
    return child;
}

CTXMLObject::Ptr CTXMLObject::addAttributeChildWithIdent(const QString &ident)
{
    Ptr child = addChildWithIdent(ident);
    child->m_isAttribute = true;
    return child;
}

CTXMLObject::Ptr CTXMLObject::addChildWithIdentData(const QString &ident, const QString &data)
{
    Ptr child = addChildWithIdent(ident);
    child->m_data = data;
    return child;
}

CTXMLObject::Ptr CTXMLObject::addChildWithIdentIfNonNullData(const QString &ident, const QString &data)
{
    return data.isNull() ? nullptr : addChildWithIdentData(ident, data);
}

CTXMLObject::Ptr CTXMLObject::addAttributeChildWithIdentData(const QString &ident, const QString &data)
{
    Ptr child = addChildWithIdentData(ident, data);
    child->m_isAttribute = true;
    return child;
}

CTXMLObject::Ptr CTXMLObject::addAttributeChildWithIdentIfNonNullData(const QString &ident, const QString &data)
{
    return data.isNull() ? nullptr : addAttributeChildWithIdentData(ident, data);
}

CTXMLObject::Ptr CTXMLObject::addAttributeChildWithIdentIntegerData(const QString &ident, qint64 value)
{
    return addAttributeChildWithIdentData(ident, intText(value));
}

CTXMLObject::Ptr CTXMLObject::addAttributeChildWithIdentFloatData(const QString &ident, float value)
{
    return addAttributeChildWithIdentData(ident, floatText(value));
}

CTXMLObject::Ptr CTXMLObject::addAttributeChildWithIdentIfTrueBOOLData(const QString &ident, bool value)
{
    // False is expressed by the missing child, whereas addChildWithIdentBoolData writes "n".
    return value ? addAttributeChildWithIdentData(ident, kYes) : nullptr;
}

CTXMLObject::Ptr CTXMLObject::addChildWithIdentBoolData(const QString &ident, bool value)
{
    return addChildWithIdentData(ident, value ? QString(kYes) : QString(kNo));
}

CTXMLObject::Ptr CTXMLObject::addChildWithIdentIfTrueBOOLData(const QString &ident, bool value)
{
    return value ? addChildWithIdentData(ident, kYes) : nullptr;
}

CTXMLObject::Ptr CTXMLObject::addChildWithIdentIntData(const QString &ident, int value)
{
    return addChildWithIdentData(ident, stringWithFormat("%i", value));
}

CTXMLObject::Ptr CTXMLObject::addChildWithIdentIntegerData(const QString &ident, qint64 value)
{
    return addChildWithIdentData(ident, intText(value));
}

CTXMLObject::Ptr CTXMLObject::addChildWithIdentFloatData(const QString &ident, float value)
{
    return addChildWithIdentData(ident, floatText(value));
}

// The own text.

void CTXMLObject::setIntegerData(qint64 value)
{
    m_data = intText(value);
}

void CTXMLObject::setFloatData(float value)
{
    m_data = floatText(value);
}

bool CTXMLObject::boolData() const
{
    // Exactly "y" is true; "Y", "yes", "1" and a null text are all false.
    return m_data == kYes;
}

int CTXMLObject::intData() const
{
    return intValue(m_data);
}

qint64 CTXMLObject::integerData() const
{
    return integerValue(m_data);
}

float CTXMLObject::floatData() const
{
    return floatValue(m_data);
}

double CTXMLObject::cgfloatData() const
{
    return doubleValue(m_data);
}

CTAttributedString CTXMLObject::attributedData() const
{
    if (auto rich = CTRTFCodec::attributedStringFromRTF(m_data))
        return *rich;
    return CTAttributedString(m_data.isNull() ? QString() : m_data);
}

void CTXMLObject::setAttributedData(const CTAttributedString &text)
{
    m_data = CTRTFCodec::rtfFromAttributedString(text);
}

// Tree edits.

void CTXMLObject::adoptChild(const Ptr &child)
{
    if (!child)
        return;
    // The element stays in the list of any former parent. When that parent drops it later, the
    // link set here survives, because a parent clears a back reference only if it points to
    // itself.
    child->m_parent = this;
    m_children.append(child);
}

void CTXMLObject::removeChild(const Ptr &child)
{
    if (!child)
        return;
    // Entries are matched by pointer, not by ident. Pass a pointer of your own rather than a
    // reference into children(), since child is read again after its entry has gone.
    if (m_children.removeAll(child) > 0 && child->m_parent == this)
        child->m_parent = nullptr;
}

void CTXMLObject::removeChildrenWithIdent(const QString &ident)
{
    m_children.removeIf([&](const Ptr &child) {
        if (child->m_ident != ident)
            return false;
        if (child->m_parent == this)
            child->m_parent = nullptr;
        return true;
    });
}

void CTXMLObject::resetChildern()
{
    for (const Ptr &child : std::as_const(m_children)) {
        if (child->m_parent == this)
            child->m_parent = nullptr;
    }
    m_children.clear();
    // The cursor counts entries of the list just emptied, so it returns to zero and a later walk
    // starts with the first new child.
    m_currentchild = 0;
}

bool CTXMLObject::replaceChildWithIdentWithXMLObject(const QString &ident, const Ptr &replacement)
{
    if (!replacement)
        return false;
    for (Ptr &child : m_children) {
        // Only the first match is exchanged, at its place in the order. The replacement keeps its
        // own ident, which need not equal the one searched for.
        if (child->m_ident == ident) {
            // The old child is unlinked before the assignment below, which may release its last
            // reference.
            if (child->m_parent == this)
                child->m_parent = nullptr;
            child = replacement;
            replacement->m_parent = this;
            return true;
        }
    }
    return false;
}

// Lookups.

CTXMLObject::Ptr CTXMLObject::childAtIndex(qsizetype index) const
{
    if (index < 0 || index >= m_children.size())
        return nullptr;
    return m_children.at(index);
}

CTXMLObject::Ptr CTXMLObject::oneChildWithIdent(const QString &ident) const
{
    for (const Ptr &child : m_children) {
        if (child->m_ident == ident)
            return child;
    }
    return nullptr;
}

QList<CTXMLObject::Ptr> CTXMLObject::allChildrenWithIdent(const QString &ident) const
{
    QList<Ptr> found;
    for (const Ptr &child : m_children) {
        if (child->m_ident == ident)
            found.append(child);
    }
    return found;
}

QString CTXMLObject::dataOfOneChildWithIdent(const QString &ident) const
{
    const Ptr child = oneChildWithIdent(ident);
    // A null result can mean either no such child or a child without data.
    return child ? child->m_data : QString();
}

bool CTXMLObject::compareIdent(const QString &ident) const
{
    // Qt treats null and empty strings as equal, so without the first test a null argument would
    // match an element whose ident is empty.
    return !ident.isNull() && ident == m_ident;
}

bool CTXMLObject::dataContainsNLCR() const
{
    return m_data.contains(u'\n') || m_data.contains(u'\r');
}

QHash<QString, CTXMLObject::ChildValue> CTXMLObject::childrensDictionary() const
{
    QList<Ptr> none;
    return childrensDictionarySeparatingInto(QString(), none);
}

QHash<QString, CTXMLObject::ChildValue> CTXMLObject::childrensDictionarySeparatingInto(const QString &ident,
                                                                                        QList<Ptr> &separated) const
{
    QHash<QString, ChildValue> dictionary;
    // A child with neither children nor text is left out, and among children of the same ident the
    // last one wins, because insert overwrites. To keep repeated children, name their ident, which
    // is tested first, and collect them in separated.
    for (const Ptr &child : m_children) {
        if (!ident.isNull() && child->m_ident == ident) {
            separated.append(child);
        } else if (!child->m_children.isEmpty()) {
            dictionary.insert(child->m_ident, child);
        } else if (!child->m_data.isNull()) {
            dictionary.insert(child->m_ident, child->m_data);
        }
    }
    return dictionary;
}

QString CTXMLObject::getPedigree() const
{
    std::vector<const CTXMLObject *> line;
    // Climbs to the topmost ancestor, so the path begins at the root of the tree even when asked
    // of a deep element: a cue in cues in qzcues gives "<qzcues><cues><cue>".
    for (const CTXMLObject *e = this; e != nullptr; e = e->m_parent)
        line.push_back(e);
    QString pedigree;
    for (auto it = line.rbegin(); it != line.rend(); ++it) {
        pedigree.append(u'<');
        pedigree.append((*it)->m_ident);
        pedigree.append(u'>');
    }
    return pedigree;
}

QList<CTXMLObject::Ptr> CTXMLObject::allForQuery(const QString &query)
{
    QList<Ptr> found;
    CTXMLTreeIterator walk(*this);
    while (const Ptr element = walk.next()) {
        const QString pedigree = element->getPedigree();
        if (pedigree == query) {
            found.append(element);
            // Deeper paths are longer than the query, so nothing below a match can match; moving
            // its cursor to the end makes the walk pass over its children.
            element->jumpToEnd();
        } else if (!query.contains(pedigree)) {
            // A path not contained in the query cannot lead to a match. For the query "<a><b>",
            // the element "<a>" is entered, but "<a><c>" is passed over with everything below it.
            element->jumpToEnd();
        }
    }
    walk.finished();
    return found;
}

CTXMLObject::Ptr CTXMLObject::oneForQuery(const QString &query)
{
    Ptr found;
    CTXMLTreeIterator walk(*this);
    while (const Ptr element = walk.next()) {
        const QString pedigree = element->getPedigree();
        if (pedigree == query) {
            found = element;
            break;
        }
        if (!query.contains(pedigree))
            element->jumpToEnd();
    }
    // Reached after the break as well, so the walk is ended even when elements remain unvisited.
    walk.finished();
    return found;
}

// Walking.

void CTXMLObject::resetCurrent()
{
    std::vector<CTXMLObject *> pending{this};
    while (!pending.empty()) {
        CTXMLObject *element = pending.back();
        pending.pop_back();
        element->m_currentchild = 0;
        for (const Ptr &child : std::as_const(element->m_children))
            pending.push_back(child.get());
    }
}

CTXMLObject::Ptr CTXMLObject::getChild()
{
    // When this element's children are used up the walk climbs to the parent.
    for (CTXMLObject *element = this; element != nullptr; element = element->m_parent) {
        // Say a holds b and c, and b holds d. a gives b, b gives d, and d, having no children,
        // climbs: b is used up and reset to zero, then a gives c. Asking c climbs past a, returns
        // nullptr and leaves the cursors on that path at zero for the next walk.
        if (element->m_currentchild < quint64(element->m_children.size()))
            return element->m_children.at(qsizetype(element->m_currentchild++));
        element->m_currentchild = 0;
    }
    return nullptr;
}

// Writing.

QString &CTXMLObject::addXMLStringToStringWithDocType(QString &out, const QString &docType) const
{
    CTXMLTextWriter::appendTo(out, *this, true, docType);
    return out;
}

QString &CTXMLObject::addXMLStringToMutableString(QString &out) const
{
    CTXMLTextWriter::appendTo(out, *this, false, QString());
    return out;
}

QString CTXMLObject::stringWithDocType(const QString &docType) const
{
    QString out;
    return addXMLStringToStringWithDocType(out, docType);
}

QString CTXMLObject::xmlString() const
{
    QString out;
    return addXMLStringToMutableString(out);
}

QByteArray CTXMLObject::nsdataWithDocType(const QString &docType) const
{
    return CTXMLTextWriter::utf8(*this, true, docType);
}

bool CTXMLObject::writeToFileWithDocType(const QString &path, const QString &docType) const
{
    return writeBytesToFile(path, nsdataWithDocType(docType));
}

bool CTXMLObject::writeXMLStringToFile(const QString &path) const
{
    return writeBytesToFile(path, CTXMLTextWriter::utf8(*this, false, QString()));
}

bool CTXMLObject::writeBytesToFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes beside the target and renames over it only when every
    // byte is down, so a failed write leaves the old file whole.
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    // commit, which puts the new file in place, runs only if every byte was accepted; a short
    // write counts as a failure.
    if (written)
        written = file.write(bytes) == bytes.size() && file.commit();
    if (written)
        return true;
    // The error is read before cancelWriting, which sets an error of its own on the file.
    CTError error;
    error.domain = QStringLiteral("QSaveFile");
    error.code = file.error();
    error.localizedDescription = QStringLiteral("The file \u201c%1\u201d could not be saved.").arg(path);
    error.localizedFailureReason = file.errorString();
    if (file.isOpen())
        file.cancelWriting();
    showBasicErrorAlertMessage(error, QString());
    return false;
}

bool CTXMLObject::copyToSystemClipboardWithDocType(const QString &docType) const
{
    // The clipboard belongs to the GUI application object; a program running without one gets
    // false.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return false;
    auto mime = std::make_unique<QMimeData>();
    mime->setData(kPlainTextMime, nsdataWithDocType(docType));
    // The clipboard takes ownership of the data, hence release.
    clipboard->setMimeData(mime.release());
    return true;
}

QString &CTXMLObject::makeSafeXMLStringFrom(QString &text)
{
    qsizetype i = 0;
    // The characters that XML needs escaped (the two quotes, &, < and >) all have codes up to that
    // of ">". A text entirely above it, such as "cue", is returned untouched; "a b" goes to the
    // writer because of its space, and the writer decides what to change.
    while (i < text.size() && text.at(i).unicode() > u'>')
        ++i;
    if (i == text.size())
        return text;
    QString escaped;
    escaped.reserve(text.size() + 16);
    CTXMLTextWriter::appendEscaped(escaped, text);
    text = escaped;
    return text;
}

QString CTXMLObject::safeIdent() const
{
    QString copy = m_ident;
    return makeSafeXMLStringFrom(copy);
}

QString CTXMLObject::safeData() const
{
    QString copy = m_data;
    if (copy.isNull())
        return copy;
    return makeSafeXMLStringFrom(copy);
}

void CTXMLObject::showBasicErrorAlertMessage(const CTError &error, const QString &message)
{
    // Alerts belong to the main thread; elsewhere the error goes to the platform log.
    if (isMainThread() && QCoreApplication::instance() != nullptr) {
        // The namespace is spelled out because the static member of the same name hides the free
        // function in here.
        tessaline::showBasicErrorAlertMessage(&error, message);
        return;
    }
    qWarning("%s", qUtf8Printable(error.description()));
}

} // namespace tessaline
