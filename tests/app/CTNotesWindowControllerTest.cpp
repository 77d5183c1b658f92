/*
 * Takes a show's notes through their whole life: styled text carried into a text document and
 * back, then pages added, browsed, deleted and saved to files. The controller works on the notes
 * held by its QZCueDocument, so an edit through it marks the show as changed. Its calls act on the
 * current page, which adding, browsing and deleting move, so the order of calls in a test decides
 * which page is checked. Deleting asks through the shared AlertPresenter, and the answer decides
 * whether the page goes, is saved first or stays.
 */
#include "app/tables/CTNotesWindowController.h"
#include "app/tables/RichTextConversion.h"
#include "document/CTNote.h"
#include "document/CTNotes.h"
#include "document/QZCueDocument.h"
#include "foundation/AlertPresenter.h"
#include "platform/CTRTFCodec.h"

#include "app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextDocument>

using namespace tessaline;

TEST(RichTextConversion, RunsSurviveATextDocument)
{
    CTAttributedString text(QStringLiteral("Storm "), CTTextAttributes::fontWithTextColor(QStringLiteral("Helvetica"), 12));
    CTTextAttributes red = CTTextAttributes::fontWithTextColor(QStringLiteral("Helvetica"), 18, true);
    red.foreground = CTTextAttributes::Foreground::Color;
    red.color = CTColor::colorWithCalibratedRed(1, 0, 0, 1);
    red.italic = true;
    // The line break sits inside the second run on purpose: a QTextDocument splits text into
    // blocks there, and the way back must give one newline again or the strings differ.
    text.append(QStringLiteral("warning\nnext line"), red);
    QTextDocument document;
    fillTextDocument(document, text);
    EXPECT_EQ(document.toPlainText(), text.string());
    const CTAttributedString back = attributedStringFromTextDocument(document);
    EXPECT_EQ(back.string(), text.string());
    const CTTextAttributes *first = back.attributesAtIndex(0);
    // "Storm " fills indexes 0 to 5, so index 7 is the second letter of "warning", well inside the
    // red run.
    const CTTextAttributes *bold = back.attributesAtIndex(7);
    ASSERT_TRUE(first && bold);
    EXPECT_EQ(first->fontFamily, QStringLiteral("Helvetica"));
    // The first run asks for the text colour, not a fixed one, and must not come back as a fixed
    // colour.
    EXPECT_EQ(first->foreground, CTTextAttributes::Foreground::TextColor);
    EXPECT_FALSE(first->bold);
    EXPECT_TRUE(bold->bold);
    EXPECT_TRUE(bold->italic);
    EXPECT_EQ(bold->fontSize, 18);
    EXPECT_EQ(bold->foreground, CTTextAttributes::Foreground::Color);
    EXPECT_NEAR(bold->color.redComponent(), 1, 0.01);
}

TEST(CTNotesWindowController, PagesAreAddedBrowsedAndDeletedWithTheShowMarkedChanged)
{
    QZCueDocument doc;
    ASSERT_EQ(doc.notes(), nullptr);
    // Building the controller gives a show without notes its notes, with one page ready to edit.
    CTNotesWindowController notes(doc);
    ASSERT_NE(doc.notes(), nullptr);
    ASSERT_EQ(notes.notes().notes().size(), 1);
    EXPECT_TRUE(notes.setCurrentNoteText(CTAttributedString(QStringLiteral("page one"))));
    EXPECT_TRUE(doc.isDocumentEdited());

    notes.addNote();
    notes.setCurrentNoteText(CTAttributedString(QStringLiteral("page two")));
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("plot.png"));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(png));
    EXPECT_TRUE(notes.addImageFromFile(png));
    EXPECT_FALSE(notes.addImageFromFile(dir.filePath(QStringLiteral("missing.png"))));
    // Two text pages and the picture make three; the file that could not be loaded added no page.
    ASSERT_EQ(notes.notes().notes().size(), 3);
    EXPECT_TRUE(notes.currentNote()->hasImage());
    // A picture page refuses text, so its image cannot be overwritten by typing.
    EXPECT_FALSE(notes.setCurrentNoteText(CTAttributedString(QStringLiteral("no"))));

    // Wrapping both ways.
    notes.nextNote();
    // The picture, page 3 of 3, was current, so going forward lands on page 1, and going back
    // returns to page 3.
    EXPECT_EQ(notes.currentNote()->text()->string(), QStringLiteral("page one"));
    notes.previousNote();
    EXPECT_TRUE(notes.currentNote()->hasImage());

    // The headless alert answers its first button: OK deletes.
    EXPECT_TRUE(notes.deleteNote());
    EXPECT_TRUE(notes.deleteNote());
    // Only one page is left by now. Deleting it still succeeds, but the count stays at one and the
    // page that remains takes text, so there is a current page to edit afterwards.
    EXPECT_TRUE(notes.deleteNote());
    ASSERT_EQ(notes.notes().notes().size(), 1);
    EXPECT_TRUE(notes.currentNote()->canBeUpdated());
}

TEST(CTNotesWindowController, APageIsSavedToAFileAndReadBack)
{
    QZCueDocument doc;
    CTNotesWindowController notes(doc);
    CTTextAttributes bold = CTTextAttributes::fontWithTextColor(QStringLiteral("Helvetica"), 14, true);
    notes.setCurrentNoteText(CTAttributedString(QStringLiteral("Fly cue: check the batten"), bold));
    // The number in the name is the page's position counted from 1, and the extension follows the
    // kind of page: rtf here, png for the picture on page 2 below.
    EXPECT_EQ(notes.fileNameForCurrentNote(), doc.displayName() + QStringLiteral("-note-1.rtf"));

    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("page.rtf"));
    ASSERT_TRUE(notes.saveCurrentNoteToFile(rtf));
    QFile file(rtf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto back = CTRTFCodec::attributedStringFromRTF(QString::fromUtf8(file.readAll()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->string(), QStringLiteral("Fly cue: check the batten"));
    EXPECT_TRUE(back->attributesAtIndex(0)->bold);
    // A location that cannot be written keeps nothing and says so.
    EXPECT_FALSE(notes.saveCurrentNoteToFile(dir.filePath(QStringLiteral("missing/page.rtf"))));

    // An image page is saved as the bytes it holds (bitmaps as PNG).
    const QString png = dir.filePath(QStringLiteral("plot.png"));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(png));
    ASSERT_TRUE(notes.addImageFromFile(png));
    EXPECT_EQ(notes.fileNameForCurrentNote(), doc.displayName() + QStringLiteral("-note-2.png"));
    const QString saved = dir.filePath(QStringLiteral("page.png"));
    ASSERT_TRUE(notes.saveCurrentNoteToFile(saved));
    // PNG loses nothing, so the colour can be compared exactly.
    EXPECT_EQ(QImage(saved).pixelColor(1, 1), QColor(Qt::red));
}

TEST(CTNotesWindowController, DeleteWithSaveKeepsThePageUntilItIsWritten)
{
    auto alerts = std::make_shared<test::ScriptedAlerts>();
    // The presenter is shared by the whole program, so the test puts the default back at its end;
    // otherwise later tests would get these scripted answers.
    AlertPresenter::setCurrent(alerts);
    QZCueDocument doc;
    CTNotesWindowController notes(doc);
    notes.setCurrentNoteText(CTAttributedString(QStringLiteral("keep me")));
    notes.addNote();
    notes.setCurrentNoteText(CTAttributedString(QStringLiteral("then go")));
    int requests = 0;
    notes.setSaveRequestHandler([&](bool deleteAfter) {
        EXPECT_TRUE(deleteAfter);
        ++requests;
    });

    alerts->answers = {1, 2}; // Save, then Cancel
    // False means that the page was not deleted: answering Save only calls the handler, with
    // deleteAfter true, and leaves the deletion to the save that follows.
    EXPECT_FALSE(notes.deleteNote());
    EXPECT_EQ(requests, 1);
    // Cancel neither deletes nor asks for a save, so the request count stays at 1 and both pages
    // remain.
    EXPECT_FALSE(notes.deleteNote());
    EXPECT_EQ(requests, 1);
    ASSERT_EQ(notes.notes().notes().size(), 2);

    // The panel confirmed: written, then gone.
    QTemporaryDir dir;
    // Passing true deletes the page once it is written. The second page was current, so the first
    // is the one left.
    ASSERT_TRUE(notes.saveCurrentNoteToFile(dir.filePath(QStringLiteral("go.rtf")), true));
    ASSERT_EQ(notes.notes().notes().size(), 1);
    EXPECT_EQ(notes.currentNote()->text()->string(), QStringLiteral("keep me"));
    AlertPresenter::setCurrent(nullptr);
}
