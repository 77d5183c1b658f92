#pragma once

#include "app/tables/CTNotesWindowController.h"

#include <QWidget>

class QLabel;
class QPrinter;
class QPushButton;
class QScrollArea;
class QTextEdit;

namespace tessaline {

class QZCueDocument;

// The notes window's content: the current page (rich text to edit, or an
// image), with previous and next, add, add image, delete, save the page to
// a file and print it.
// Owns its controller; the document is not owned. Main thread.
class CTNotesWindow : public QWidget
{
    Q_OBJECT
public:
    explicit CTNotesWindow(QZCueDocument &document, QWidget *parent = nullptr);
    ~CTNotesWindow() override;

    CTNotesWindowController &controller() { return m_controller; }
    QTextEdit *textView() const { return m_text; }
    // The picture of an image page (a PDF's first page, rendered).
    QLabel *imageView() const { return m_image; }
    QPushButton *buttonNamed(const QString &name) const;
    // Shows the current page.
    void updateForCurrentNote();
    // Asks for a file and writes the current page there (then deletes it
    // when deleteAfter).
    void saveCurrentNoteWithPanel(bool deleteAfter);
    // Prints the page as shown: its text, or its picture scaled to the page.
    void printCurrentNote(QPrinter &printer) const;

private:
    CTNotesWindowController m_controller;
    QTextEdit *m_text;
    QScrollArea *m_imageArea;
    QLabel *m_image;
    bool m_showing = false;
};

} // namespace tessaline
