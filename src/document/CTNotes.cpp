/*
 * Keeps the ordered pages of the notes, the index of the current one and the state of the window,
 * and converts them to and from XML and keyed archives. The editing methods work relative to the
 * index: addNote inserts behind it, while nextNote and prevNote move it round the list. Both
 * readers end with ensureValidPages, since a file may hold no usable page or an index that does
 * not fit. The plain setters check nothing, so currentNote tests the range itself.
 */
#include "document/CTNotes.h"

#include "document/CTNote.h"
#include "document/MainScreenFrames.h"
#include "platform/KeyedArchive.h"

#include <algorithm>
#include <vector>

namespace tessaline {

// Leaves the list without a page, unlike ctnotes() and the two readers.
CTNotes::CTNotes() = default;
CTNotes::~CTNotes() = default;

std::shared_ptr<CTNotes> CTNotes::ctnotes()
{
    auto notes = std::make_shared<CTNotes>();
    notes->m_notes.append(CTNote::ctNote());
    return notes;
}

std::shared_ptr<CTNotes> CTNotes::notesWithXMLObject(const CTXMLObject &element)
{
    auto notes = std::make_shared<CTNotes>();
    const auto x = element.oneChildWithIdent(QStringLiteral("frame_x"));
    const auto y = element.oneChildWithIdent(QStringLiteral("frame_y"));
    const auto w = element.oneChildWithIdent(QStringLiteral("frame_w"));
    const auto h = element.oneChildWithIdent(QStringLiteral("frame_h"));
    // A frame with a part missing is ignored as a whole. The y coordinate is flipped here and
    // again in xmlobject, whereas the keyed archive stores m_wframe as it is.
    if (x && y && w && h)
        notes->m_wframe = flipFrameYInMainScreen(QRectF(x->cgfloatData(), y->cgfloatData(), w->cgfloatData(),
                                                        h->cgfloatData()));
    if (const auto showing = element.oneChildWithIdent(QStringLiteral("show_window")))
        notes->m_wshowing = showing->boolData();
    const auto pages = element.allChildrenWithIdent(QStringLiteral("note"));
    if (!pages.isEmpty()) {
        // From -1 the pages land at 0, 1, 2 in file order, because addNote moves the index along.
        // If no element gives a page, the index stays at -1 until ensureValidPages corrects it.
        notes->m_currentindex = -1;
        for (const auto &page : pages)
            if (auto note = CTNote::ctNoteWithXMLObject(*page))
                notes->addNote(note);
    }
    // Read after the pages, as addNote would otherwise overwrite it. Skipped pages can leave the
    // stored index too large, hence the check that follows.
    if (const auto current = element.oneChildWithIdent(QStringLiteral("current")))
        notes->m_currentindex = current->integerData();
    notes->ensureValidPages();
    return notes;
}

void CTNotes::ensureValidPages()
{
    if (m_notes.isEmpty())
        m_notes.append(CTNote::ctNote());
    // With three pages, 0 to 2 stand, while -1 and 3 both become 0.
    if (m_currentindex < 0 || m_currentindex >= m_notes.size())
        m_currentindex = 0;
}

CTNotes::CTNotes(const KeyedUnarchiver &coder)
    : m_currentindex(qint32(coder.decodeIntegerForKey(QStringLiteral("current")))),
      m_wframe(coder.decodeDoubleForKey(QStringLiteral("frame_x")), coder.decodeDoubleForKey(QStringLiteral("frame_y")),
               coder.decodeDoubleForKey(QStringLiteral("frame_w")), coder.decodeDoubleForKey(QStringLiteral("frame_h"))),
      m_wshowing(coder.decodeBoolForKey(QStringLiteral("show_window")))
{
    for (const KeyedUnarchiver &page : coder.nestedArchivesForKey(QStringLiteral("notes")))
        m_notes.append(std::make_shared<CTNote>(page));
    ensureValidPages();
}

void CTNotes::encodeWithCoder(KeyedArchiver &coder) const
{
    // Wraps a page so that the array holds objects with encodeWithCoder and not shared pointers. A
    // bare pointer is enough, because m_notes owns the pages and does not change during the call.
    struct Page
    {
        const CTNote *note;
        void encodeWithCoder(KeyedArchiver &nested) const { note->encodeWithCoder(nested); }
    };
    std::vector<Page> pages;
    for (const auto &note : m_notes)
        pages.push_back({note.get()});
    coder.encodeArrayOfObjectsForKey(pages, QStringLiteral("notes"));
    coder.encodeDoubleForKey(m_wframe.x(), QStringLiteral("frame_x"));
    coder.encodeDoubleForKey(m_wframe.y(), QStringLiteral("frame_y"));
    coder.encodeDoubleForKey(m_wframe.width(), QStringLiteral("frame_w"));
    coder.encodeDoubleForKey(m_wframe.height(), QStringLiteral("frame_h"));
    coder.encodeBoolForKey(m_wshowing, QStringLiteral("show_window"));
    coder.encodeIntegerForKey(qint32(m_currentindex), QStringLiteral("current"));
}

CTXMLObject::Ptr CTNotes::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QString::fromLatin1(kElement));
    const QRectF frame = flipFrameYInMainScreen(m_wframe);
    element->addChildWithIdentFloatData(QStringLiteral("frame_x"), float(frame.x()));
    element->addChildWithIdentFloatData(QStringLiteral("frame_y"), float(frame.y()));
    element->addChildWithIdentFloatData(QStringLiteral("frame_w"), float(frame.width()));
    element->addChildWithIdentFloatData(QStringLiteral("frame_h"), float(frame.height()));
    element->addChildWithIdentIntegerData(QStringLiteral("current"), m_currentindex);
    // Written only when true; the reader leaves the flag false when the element is absent.
    if (m_wshowing)
        element->addChildWithIdentBoolData(QStringLiteral("show_window"), true);
    for (const auto &note : m_notes)
        element->adoptChild(note->xmlobject());
    return element;
}

std::shared_ptr<CTNote> CTNotes::currentNote() const
{
    return m_currentindex >= 0 && m_currentindex < m_notes.size() ? m_notes.at(m_currentindex) : nullptr;
}

void CTNotes::addNote(const std::shared_ptr<CTNote> &note)
{
    if (!note)
        return;
    // The clamp also catches an index outside the list: with three pages, index 1 inserts at 2,
    // while 2 and 9 both append at 3.
    m_currentindex = std::clamp<qint64>(m_currentindex + 1, 0, m_notes.size());
    m_notes.insert(m_currentindex, note);
}

void CTNotes::deleteNote(const std::shared_ptr<CTNote> &note)
{
    // Compares pointers, so another page with the same text stays. If the current page goes, the
    // unchanged index then points at the page that followed it.
    m_notes.removeAll(note);
    if (m_notes.isEmpty()) {
        m_notes.append(CTNote::ctNote());
        m_currentindex = 0;
    } else if (m_currentindex >= m_notes.size()) {
        // Reached when the index has fallen off the end: deleting the last of three pages at index
        // 2 gives 1.
        m_currentindex = m_notes.size() - 1;
    }
}

void CTNotes::nextNote()
{
    if (m_notes.isEmpty())
        return;
    // Wraps round: index 2 of three pages goes to 0.
    m_currentindex = m_currentindex + 1 >= m_notes.size() ? 0 : m_currentindex + 1;
}

void CTNotes::prevNote()
{
    if (m_notes.isEmpty())
        return;
    // A negative index also goes to the last page.
    m_currentindex = m_currentindex <= 0 ? m_notes.size() - 1 : m_currentindex - 1;
}

} // namespace tessaline
