#include "app/tables/CTNotesWindowController.h"
#include "app/tables/RichTextConversion.h"
#include "document/CTNote.h"
#include "document/CTNotes.h"
#include "document/QZCueDocument.h"
#include "foundation/AlertPresenter.h"

#include <gtest/gtest.h>

#include <QBuffer>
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
    text.append(QStringLiteral("warning\nnext line"), red);
    QTextDocument document;
    fillTextDocument(document, text);
    EXPECT_EQ(document.toPlainText(), text.string());
    const CTAttributedString back = attributedStringFromTextDocument(document);
    EXPECT_EQ(back.string(), text.string());
    const CTTextAttributes *first = back.attributesAtIndex(0);
    const CTTextAttributes *bold = back.attributesAtIndex(7);
    ASSERT_TRUE(first && bold);
    EXPECT_EQ(first->fontFamily, QStringLiteral("Helvetica"));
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
    ASSERT_EQ(notes.notes().notes().size(), 3);
    EXPECT_TRUE(notes.currentNote()->hasImage());
    EXPECT_FALSE(notes.setCurrentNoteText(CTAttributedString(QStringLiteral("no"))));

    // Wrapping both ways.
    notes.nextNote();
    EXPECT_EQ(notes.currentNote()->text()->string(), QStringLiteral("page one"));
    notes.previousNote();
    EXPECT_TRUE(notes.currentNote()->hasImage());

    // The headless alert answers its first button: OK deletes.
    EXPECT_TRUE(notes.deleteNote());
    EXPECT_TRUE(notes.deleteNote());
    EXPECT_TRUE(notes.deleteNote());
    ASSERT_EQ(notes.notes().notes().size(), 1);
    EXPECT_TRUE(notes.currentNote()->canBeUpdated());
}
