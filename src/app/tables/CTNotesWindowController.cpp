/*
 * Edits the notes of a show page by page and writes single pages to files. The methods reach the
 * pages through notes(), which has the document create them first, so there is something to refer
 * to even in a show without notes. Adding, rewriting and deleting pages end in changed(), while
 * browsing does not call it. Deleting with a save takes two calls: deleteNote() runs the save
 * handler with true, and saveCurrentNoteToFile() with deleteAfter set then removes the page.
 */
#include "app/tables/CTNotesWindowController.h"

#include "document/CTNote.h"
#include "document/CTNotes.h"
#include "document/QZCueDocument.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"
#include "platform/CTRTFCodec.h"

#include <QFile>
#include <QImage>

namespace tessaline {

CTNotesWindowController::CTNotesWindowController(QZCueDocument &document) : m_doc(document)
{
    m_doc.createNotes();
}

CTNotes &CTNotesWindowController::notes() const
{
    m_doc.createNotes();
    return *m_doc.notes();
}

std::shared_ptr<CTNote> CTNotesWindowController::currentNote() const
{
    return notes().currentNote();
}

void CTNotesWindowController::changed()
{
    m_doc.updateChangeCount(CTDocument::ChangeKind::Done);
}

bool CTNotesWindowController::setCurrentNoteText(const CTAttributedString &text)
{
    const auto note = currentNote();
    if (!note || !note->canBeUpdated())
        return false;
    // Text equal to what the page already holds counts as accepted but skips changed(), so an
    // editor handing back the same content does not mark the show as changed.
    if (note->text() && *note->text() == text)
        return true;
    note->setText(text);
    changed();
    return true;
}

void CTNotesWindowController::addNote()
{
    notes().addNote(CTNote::ctNote());
    changed();
}

bool CTNotesWindowController::addImageFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    // Data beginning with %PDF is taken on that prefix alone; other data has to decode as an
    // image. The decoded picture is only a test: the page is made from the file's own bytes.
    if (!data.startsWith("%PDF") && QImage::fromData(data).isNull())
        return false;
    notes().addNote(CTNote::ctNoteWithImageData(data));
    changed();
    return true;
}

bool CTNotesWindowController::deleteNote()
{
    switch (AlertPresenter::ask(QStringLiteral("Delete this page of the notes?"),
                                QStringLiteral("Its text or image goes with it. Save keeps a copy in a file first."),
                                {QStringLiteral("OK"), QStringLiteral("Save"), QStringLiteral("Cancel")})) {
    case 0:
        notes().deleteNote(currentNote());
        changed();
        return true;
    case 1:
        // The page goes only once the file holds it; a cancelled panel keeps it.
        if (m_saveRequest)
            m_saveRequest(true);
        // Nothing has been deleted at this point, so the answer is false even if the handler leads
        // to a save.
        return false;
    default:
        return false;
    }
}

QString CTNotesWindowController::fileNameForCurrentNote() const
{
    const auto note = currentNote();
    if (!note)
        return QString();
    const char *extension = nullptr;
    if (!note->hasImage())
        extension = note->text() ? "rtf" : nullptr;
    else if (note->imageDataType() == CTNote::ImageKind::PDF)
        extension = "pdf";
    else if (note->imageDataType() == CTNote::ImageKind::Bitmap)
        extension = "png";
    if (!extension)
        return QString();
    // The show's name without its file's extension: "rtB-note-2.pdf", not "rtB.qzcues-note-2.pdf".
    return QStringLiteral("%1-note-%2.%3")
        .arg(m_doc.nameForAuxWindowTitle())
        .arg(notes().indexOfCurrentNote() + 1)
        .arg(QLatin1String(extension));
}

bool CTNotesWindowController::saveCurrentNoteToFile(const QString &path, bool deleteAfter)
{
    const auto note = currentNote();
    if (!note)
        return false;
    QByteArray bytes;
    if (note->hasImage()) {
        CTNote::ImageKind kind = CTNote::ImageKind::None;
        bytes = note->imgData(&kind);
        // Leaving here, before the file is opened, matters because opening with Truncate would
        // empty a file that already exists at the path.
        if (kind == CTNote::ImageKind::None)
            return false;
    } else if (note->text()) {
        bytes = CTRTFCodec::rtfFromAttributedString(*note->text()).toUtf8();
    } else {
        return false;
    }
    QFile file(path);
    // A short write counts as a failure just as a failed open does, and the return comes before
    // the deletion below, so the page stays in the notes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        CTLog::reportStatusLevel(QStringLiteral("The notes page could not be written to %1.").arg(path),
                                 StatusLevelError);
        return false;
    }
    file.close();
    if (deleteAfter) {
        notes().deleteNote(note);
        changed();
    }
    return true;
}

void CTNotesWindowController::nextNote()
{
    notes().nextNote();
}

void CTNotesWindowController::previousNote()
{
    notes().prevNote();
}

void CTNotesWindowController::setWindowShowing(bool showing)
{
    notes().setWindowShowing(showing);
}

} // namespace tessaline
