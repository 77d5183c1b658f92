#pragma once

#include "app/tables/CTNotesWindowController.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QPushButton;
class QScrollArea;
class QTextEdit;

namespace tessaline {

class CTNote;
class NotePageRenderer;
class QZCueDocument;

// The notes window's content: the current page (rich text to edit, or an
// image), with previous and next, add, add image, delete, save the page to
// a file and print it. A PDF page is drawn by a child process at the size
// it is shown (see NotePageRenderer): the page says so while it is drawn,
// and says why when it cannot be shown.
// Owns its controller; the document is not owned. Main thread.
class CTNotesWindow : public QWidget
{
    Q_OBJECT
public:
    explicit CTNotesWindow(QZCueDocument &document, QWidget *parent = nullptr);
    ~CTNotesWindow() override;

    CTNotesWindowController &controller() { return m_controller; }
    QTextEdit *textView() const { return m_text; }
    // The picture of an image page (a PDF's first page, drawn), or the text
    // that stands for it while it is drawn or when it cannot be shown.
    QLabel *imageView() const { return m_image; }
    QPushButton *buttonNamed(const QString &name) const;
    // Shows the current page.
    void updateForCurrentNote();
    // Asks for a file and writes the current page there (then deletes it
    // when deleteAfter).
    void saveCurrentNoteWithPanel(bool deleteAfter);
    // Prints the page as shown: its text, or its picture scaled to the page
    // (a PDF's drawn for the paper first, so printed may be called later);
    // a PDF page that cannot be drawn prints the reason.
    void printCurrentNote(std::shared_ptr<QPrinter> printer, std::function<void()> printed = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Asks for the current PDF page at the width the image view has now.
    void drawPdfPage(const QByteArray &data);

    CTNotesWindowController m_controller;
    QTextEdit *m_text;
    QScrollArea *m_imageArea;
    QLabel *m_image;
    NotePageRenderer *m_pageRenderer;
    NotePageRenderer *m_printRenderer;
    QTimer m_resized; // a page drawn again once the view has kept its new size
    int m_drawnForWidth = 0;
    std::weak_ptr<const CTNote> m_pdfNoteShown; // the PDF page shown or being drawn
    bool m_showing = false;
};

} // namespace tessaline
