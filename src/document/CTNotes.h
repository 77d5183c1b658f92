#pragma once

#include "foundation/CTXMLObject.h"

#include <QList>
#include <QRectF>

#include <memory>

namespace tessaline {

class CTNote;
class KeyedArchiver;
class KeyedUnarchiver;

// A show's notes: ordered pages (text or image), the page shown, and the notes
// window's frame and whether it was open. Read from a file or after a deletion
// it always holds at least one page.
// Owns its pages. Main thread.
class CTNotes
{
public:
    static constexpr const char *kElement = "CTNotes";

    CTNotes();
    ~CTNotes();
    // Notes holding one empty text page.
    static std::shared_ptr<CTNotes> ctnotes();
    static std::shared_ptr<CTNotes> notesWithXMLObject(const CTXMLObject &element);

    CTXMLObject::Ptr xmlobject() const;

    // Keyed coding: "notes" (the pages), "frame_x", "frame_y", "frame_w",
    // "frame_h" (doubles), "show_window" and "current" (32-bit). Decoding
    // keeps the reading rules of a file: at least one page, and a current
    // index outside the pages becomes 0.
    explicit CTNotes(const KeyedUnarchiver &coder);
    void encodeWithCoder(KeyedArchiver &coder) const;

    QRectF windowFrame() const { return m_wframe; }
    void setWindowFrame(const QRectF &frame) { m_wframe = frame; }
    bool windowShowing() const { return m_wshowing; }
    void setWindowShowing(bool showing) { m_wshowing = showing; }
    const QList<std::shared_ptr<CTNote>> &notes() const { return m_notes; }
    void setNotes(QList<std::shared_ptr<CTNote>> notes) { m_notes = std::move(notes); }
    qint64 indexOfCurrentNote() const { return m_currentindex; }
    void setCurrentIndex(qint64 index) { m_currentindex = index; }

    // The page at the current index; nullptr when the index is outside the pages.
    std::shared_ptr<CTNote> currentNote() const;
    // Inserts after the current page and makes it current.
    void addNote(const std::shared_ptr<CTNote> &note);
    void deleteNote(const std::shared_ptr<CTNote> &note);
    void nextNote();
    void prevNote();

private:
    // One empty text page when there is none; a current index outside the pages becomes 0.
    void ensureValidPages();

    QList<std::shared_ptr<CTNote>> m_notes;
    qint64 m_currentindex = 0;
    QRectF m_wframe;
    bool m_wshowing = false;
};

} // namespace tessaline
