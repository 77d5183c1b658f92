#include "app/tables/CTNotesWindowController.h"

#include "document/CTNote.h"
#include "document/CTNotes.h"
#include "document/QZCueDocument.h"
#include "foundation/AlertPresenter.h"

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
    if (!data.startsWith("%PDF") && QImage::fromData(data).isNull())
        return false;
    notes().addNote(CTNote::ctNoteWithImageData(data));
    changed();
    return true;
}

bool CTNotesWindowController::deleteNote()
{
    AlertRequest request;
    request.messageText = QStringLiteral("Delete this page of the notes?");
    request.informativeText = QStringLiteral("Its text or image goes with it.");
    request.buttonTitles = {QStringLiteral("OK"), QStringLiteral("Cancel")};
    if (AlertPresenter::current()->runModal(request) != 0)
        return false;
    notes().deleteNote(currentNote());
    changed();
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
