#pragma once

#include "platform/CTAttributedString.h"

#include <QString>

#include <memory>

namespace tessaline {

class CTNote;
class CTNotes;
class QZCueDocument;

// The notes of a show, one page at a time: text pages are edited, pages are
// added (text or an image file), deleted after asking, and browsed with
// wrap-around. Every change marks the show changed; the notes are kept with
// the show. Opening the notes makes them (one empty page) when the show has
// none. Holds the document unretained. Main thread.
class CTNotesWindowController
{
public:
    explicit CTNotesWindowController(QZCueDocument &document);

    CTNotes &notes() const;
    std::shared_ptr<CTNote> currentNote() const;
    // The current page's text (a text page only); false for an image page.
    bool setCurrentNoteText(const CTAttributedString &text);
    void addNote();
    // False (nothing added) when the file cannot be read or holds no image.
    bool addImageFromFile(const QString &path);
    // Asks first; answers whether the page went.
    bool deleteNote();
    void nextNote();
    void previousNote();
    // The window opened or closed (kept with the notes for the next opening).
    void setWindowShowing(bool showing);

private:
    void changed();

    QZCueDocument &m_doc;
};

} // namespace tessaline
