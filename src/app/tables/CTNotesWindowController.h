#pragma once

#include "platform/CTAttributedString.h"

#include <QString>

#include <functional>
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
    QZCueDocument &document() const { return m_doc; }

    CTNotes &notes() const;
    std::shared_ptr<CTNote> currentNote() const;
    // The current page's text (a text page only); false for an image page.
    bool setCurrentNoteText(const CTAttributedString &text);
    void addNote();
    // False (nothing added) when the file cannot be read or holds no image.
    bool addImageFromFile(const QString &path);
    // Asks first ("OK", "Save", "Cancel"); answers whether the page went.
    // "Save" asks for a file through the save handler, and the page goes
    // once it is saved there.
    bool deleteNote();
    // Asks for a file for the current page; deleteAfter: the page goes once
    // written (the window opens its save panel).
    void setSaveRequestHandler(std::function<void(bool deleteAfter)> handler) { m_saveRequest = std::move(handler); }
    // The name a saved page is offered under: "<show>-note-<n>.rtf" for text,
    // ".pdf" or ".png" for an image; empty for a page without content.
    QString fileNameForCurrentNote() const;
    // Writes the current page (text as RTF, an image as its PDF or PNG
    // bytes); with deleteAfter the page then goes. False when nothing was
    // written (the page then stays).
    bool saveCurrentNoteToFile(const QString &path, bool deleteAfter = false);
    void nextNote();
    void previousNote();
    // The window opened or closed (kept with the notes for the next opening).
    void setWindowShowing(bool showing);

private:
    void changed();

    QZCueDocument &m_doc;
    std::function<void(bool)> m_saveRequest;
};

} // namespace tessaline
