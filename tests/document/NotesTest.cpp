/*
 * Checks the notes from their RTF text up to whole sets of pages. The codec tests turn attributed
 * text into RTF and back; the page tests then store text and image pages as show-file XML or as a
 * keyed archive and read them again. Both readers must cope with absent pages, colours and current
 * indexes, and a set of notes read back has at least one page. One test switches a shared user
 * default and removes it again before it ends.
 */
#include "document/CTNote.h"
#include "document/CTNotes.h"
#include "platform/CTRTFCodec.h"
#include "platform/CTUserDefaults.h"
#include "platform/KeyedArchive.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

// The callers dereference the result unchecked, so the text given here must be well-formed XML.
CTXMLObject::Ptr parse(const QString &text)
{
    return CTXMLObject::rootWithString(text);
}

// A small one-colour image in a file format.
QByteArray encodedImage(QSize size, Qt::GlobalColor color, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Saving fails when Qt has no writer for the format. The empty result lets the caller's
    // assertion stop the test there, before any page is made from it.
    return image.save(&buffer, format) ? bytes : QByteArray();
}

std::shared_ptr<CTNote> textNote(const QString &text)
{
    return CTNote::ctNoteWithAttributedString(CTAttributedString(text, CTTextAttributes::textColorOnly()));
}

} // namespace

// The text holds what RTF has to escape: braces and a backslash, which are its own syntax, a tab,
// a line break, and characters outside ASCII.
TEST(CTRTFCodec, RoundTripOfRunsAndSpecialCharacters)
{
    CTAttributedString text;
    CTTextAttributes bold = CTTextAttributes::fontWithTextColor(QStringLiteral("Helvetica"), 12, true);
    CTTextAttributes red;
    red.fontFamily = QStringLiteral("Courier");
    // RTF counts font sizes in half points, so 10.5 is stored as 21 and comes back exactly.
    red.fontSize = 10.5;
    red.italic = true;
    red.underlineStyle = 1;
    red.foreground = CTTextAttributes::Foreground::Color;
    red.color = CTColor::colorWithCalibratedRed(1, 0, 0);
    text.append(QStringLiteral("Warning:\t{go} \\ now\n"), bold);
    text.append(QStringLiteral("caf\u00e9 \u2014 \u65e5"), red);
    text.append(QStringLiteral(" plain"), CTTextAttributes());
    const QString rtf = CTRTFCodec::rtfFromAttributedString(text);
    const auto back = CTRTFCodec::attributedStringFromRTF(rtf);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->string(), text.string());
    // Neighbouring runs must neither merge nor split, as the checks below go by run index.
    ASSERT_EQ(back->runs().size(), 3);
    EXPECT_EQ(back->runs().at(0).attributes, bold);
    EXPECT_EQ(back->runs().at(1).attributes.fontFamily, QStringLiteral("Courier"));
    EXPECT_EQ(back->runs().at(1).attributes.fontSize, 10.5);
    EXPECT_TRUE(back->runs().at(1).attributes.italic);
    EXPECT_EQ(back->runs().at(1).attributes.underlineStyle, 1);
    EXPECT_EQ(back->runs().at(1).attributes.foreground, CTTextAttributes::Foreground::Color);
    EXPECT_DOUBLE_EQ(back->runs().at(1).attributes.color.redComponent(), 1.0);
    // A run written without a colour comes back without one; the reader must not fill in the text
    // colour here. The note pages do that themselves.
    EXPECT_FALSE(back->runs().at(2).attributes.hasForeground());
    // Writing the text just read gives the same RTF, so anything the reader dropped or changed
    // that the writer puts out would show here.
    EXPECT_EQ(CTRTFCodec::rtfFromAttributedString(*back), rtf);
}

// The reader skips groups and control words it doesn't use, and answers nothing only when the RTF
// header is absent. Broken RTF still gives a text: escapes cut off at the end, a colour number too
// large for 64 bits, and 5000 open braces, which would strain a reader that recurses without a
// limit.
TEST(CTRTFCodec, TolerantReaderOfForeignRTF)
{
    const QString cocoa = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639\n\\cocoatextscaling0\\cocoaplatform0"
        "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n{\\colortbl;\\red255\\green255\\blue255;}\n"
        "{\\*\\expandedcolortbl;;}\n{\\info{\\title secret}}\n\\pard\\tx560\\pardirnatural\\partightenfactor0\n\n"
        "\\f0\\fs24 \\cf0 Line one\\\nLine \\'e9 two\\par\\uc1\\u8212? end}");
    const auto text = CTRTFCodec::attributedStringFromRTF(cocoa);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), QStringLiteral("Line one\nLine \u00e9 two\n\u2014 end"));
    const auto *first = text->attributesAtIndex(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->fontFamily, QStringLiteral("Helvetica"));
    // \fs24 is 24 half points, so 12 points.
    EXPECT_EQ(first->fontSize, 12.0);
    // \cf0 names the default entry of the colour table, which is read as the system text colour
    // and not as a fixed colour.
    EXPECT_EQ(first->foreground, CTTextAttributes::Foreground::TextColor);

    EXPECT_FALSE(CTRTFCodec::attributedStringFromRTF(QStringLiteral("plain text")));
    // Unbalanced, deep and cut texts end without harm.
    for (const QString &bad : {QStringLiteral("{\\rtf1 {{{{{ text"), QStringLiteral("{\\rtf1}}}}} more"),
                               QStringLiteral("{\\rtf1\\u"), QStringLiteral("{\\rtf1\\'"),
                               QStringLiteral("{\\rtf1\\cf99999999999999999999 x}"),
                               QStringLiteral("{\\rtf1") + QString(5000, u'{')})
        EXPECT_TRUE(CTRTFCodec::attributedStringFromRTF(bad)) << bad.left(30).toStdString();
}

// ctnotes() starts with one page, and each added page becomes the current one, so two adds leave
// index 2.
TEST(CTNotes, PagesNavigationAndDeletion)
{
    auto notes = CTNotes::ctnotes();
    ASSERT_EQ(notes->notes().size(), 1);
    notes->addNote(textNote(QStringLiteral("two")));
    notes->addNote(textNote(QStringLiteral("three")));
    EXPECT_EQ(notes->indexOfCurrentNote(), 2);
    // Navigation wraps at both ends: next goes from 2 to 0, previous from 0 to 2.
    notes->nextNote();
    EXPECT_EQ(notes->indexOfCurrentNote(), 0);
    notes->prevNote();
    EXPECT_EQ(notes->indexOfCurrentNote(), 2);
    // Deleting the last page while it is current moves the index to the page before it.
    notes->deleteNote(notes->currentNote());
    EXPECT_EQ(notes->indexOfCurrentNote(), 1);
    // Two pages are left, the first one and "two". The second call deletes the only page still
    // there, and an empty text page that can be edited takes its place.
    notes->deleteNote(notes->notes().at(0));
    notes->deleteNote(notes->notes().at(0));
    ASSERT_EQ(notes->notes().size(), 1); // never empty
    EXPECT_TRUE(notes->currentNote()->canBeUpdated());
    EXPECT_TRUE(notes->currentNote()->text()->isEmpty());
}

TEST(CTNotes, XMLReadingRules)
{
    const auto notes = CTNotes::notesWithXMLObject(*parse(QStringLiteral(
        "<CTNotes>\n<frame_x>10</frame_x>\n<frame_y>20</frame_y>\n<frame_w>300</frame_w>\n<current>5</current>\n"
        "<show_window>y</show_window>\n<note>\n<text>{\\rtf1 first}</text>\n</note>\n<note>\n<other />\n</note>\n"
        "<note>\n<text>plain second</text>\n</note>\n</CTNotes>\n")));
    // Of the three note elements the middle one holds neither text nor image and is dropped.
    ASSERT_EQ(notes->notes().size(), 2);
    EXPECT_EQ(notes->indexOfCurrentNote(), 0); // 5 is out of range
    EXPECT_EQ(notes->windowFrame(), QRectF());  // three of four frame values
    EXPECT_TRUE(notes->windowShowing());
    EXPECT_EQ(notes->notes().at(0)->text()->string(), QStringLiteral("first"));
    // The codec refuses text without an RTF header, but the page reader then takes it as plain
    // text.
    EXPECT_EQ(notes->notes().at(1)->text()->string(), QStringLiteral("plain second"));
    // A text page without a colour shows in the system's text colour.
    EXPECT_EQ(notes->notes().at(1)->text()->attributesAtIndex(0)->foreground,
              CTTextAttributes::Foreground::TextColor);

    // A negative current index is treated like one that is too high, and notes without pages get
    // one empty page.
    const auto empty = CTNotes::notesWithXMLObject(*parse(QStringLiteral("<CTNotes>\n<current>-3</current>\n</CTNotes>\n")));
    EXPECT_EQ(empty->notes().size(), 1);
    EXPECT_EQ(empty->indexOfCurrentNote(), 0);
}

// A PDF page is stored with its bytes unchanged, but a bitmap is stored as PNG whatever format it
// came in. Data that is neither gets no image child, and its page is read back as text.
TEST(CTNotes, ImagePagesKeepTheirBytesAndWarningText)
{
    const QByteArray jpeg = encodedImage(QSize(4, 3), Qt::red, "JPEG");
    ASSERT_FALSE(jpeg.isEmpty());

    // Made directly, the notes start without a page, unlike those from ctnotes(), so the three
    // adds give exactly three pages.
    auto notes = std::make_shared<CTNotes>();
    notes->addNote(CTNote::ctNoteWithImageData(QByteArray("%PDF-1.3\nfake pdf")));
    notes->addNote(CTNote::ctNoteWithImageData(jpeg));
    notes->addNote(CTNote::ctNoteWithImageData(QByteArray("neither")));
    notes->setWindowFrame(QRectF(1, 2, 3, 4));
    const auto element = notes->xmlobject();
    const auto pages = element->allChildrenWithIdent(QStringLiteral("note"));
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages.at(0)->oneChildWithIdent(QStringLiteral("pdf")));
    EXPECT_TRUE(pages.at(1)->oneChildWithIdent(QStringLiteral("png")));
    EXPECT_FALSE(pages.at(2)->oneChildWithIdent(QStringLiteral("png")));
    EXPECT_FALSE(pages.at(0)->dataOfOneChildWithIdent(QStringLiteral("ptext")).isEmpty());
    // An image page also carries its warning as RTF and as plain text, beside the image child.
    EXPECT_TRUE(pages.at(0)->dataOfOneChildWithIdent(QStringLiteral("text")).startsWith(QLatin1String("{\\rtf")));

    const auto back = CTNotes::notesWithXMLObject(*element);
    // An image without data comes back as its warning text.
    ASSERT_EQ(back->notes().size(), 3);
    EXPECT_TRUE(back->notes().at(2)->canBeUpdated());
    // Left unset because imgData() fills it in; each check of it follows such a call.
    CTNote::ImageKind kind;
    EXPECT_EQ(back->notes().at(0)->imgData(&kind), QByteArray("%PDF-1.3\nfake pdf"));
    EXPECT_EQ(kind, CTNote::ImageKind::PDF);
    const QByteArray png = back->notes().at(1)->imgData(&kind);
    EXPECT_EQ(kind, CTNote::ImageKind::Bitmap);
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    // The JPEG came back as PNG, so its bytes can't be compared with the original; the signature
    // and the image size are checked instead.
    EXPECT_EQ(QImage::fromData(png).size(), QSize(4, 3));
    EXPECT_EQ(back->windowFrame(), QRectF(1, 2, 3, 4)); // mirrored out and back
}

// The default is looked up when the XML is made, not when the note is: the same note gives four
// children with it set and one without.
TEST(CTNotes, PlainTextCopiesWhenAsked)
{
    auto &defaults = CTUserDefaults::standardUserDefaults();
    // The standard defaults are shared by the whole process; left set, this would add children to
    // pages written by later tests.
    defaults.setBoolForKey(true, QStringLiteral("qzx_include_plain_text"));
    const auto note = CTNote::ctNoteWithAttributedString(
        CTAttributedString(QStringLiteral("Hello"), CTTextAttributes::fontWithTextColor(QStringLiteral("Helvetica"), 13)));
    const auto element = note->xmlobject();
    QStringList names;
    for (const auto &child : element->children())
        names << child->ident();
    EXPECT_EQ(names, (QStringList{"text", "ptext", "pfont", "pfont_size"}));
    // The size is written with six decimals, so 13 becomes 13.000000.
    EXPECT_EQ(element->dataOfOneChildWithIdent(QStringLiteral("pfont_size")), QStringLiteral("13.000000"));
    defaults.removeObjectForKey(QStringLiteral("qzx_include_plain_text"));
    EXPECT_EQ(note->xmlobject()->numberOfChildren(), 1);
}

// Covers one page of each kind, text, PDF and bitmap, together with the state around them: current
// index, window frame and whether the window shows.
TEST(CTNotes, KeyedArchiveKeepsPagesFrameAndState)
{
    CTAttributedString rich;
    rich.append(QStringLiteral("Cue 5: "), CTTextAttributes::fontWithTextColor(QStringLiteral("Helvetica"), 14, true));
    CTTextAttributes red = CTTextAttributes::fontWithTextColor(QStringLiteral("Courier"), 10);
    red.foreground = CTTextAttributes::Foreground::Color;
    red.color = CTColor::colorWithCalibratedRed(1, 0, 0);
    rich.append(QStringLiteral("{fog} \u2014 slow"), red);
    const QByteArray png = encodedImage(QSize(5, 2), Qt::blue, "PNG");
    ASSERT_FALSE(png.isEmpty());

    auto notes = CTNotes::ctnotes();
    notes->currentNote()->setText(rich);
    notes->addNote(CTNote::ctNoteWithImageData(QByteArray("%PDF-1.4 fake")));
    notes->addNote(CTNote::ctNoteWithImageData(png));
    // The adds left the last page current. Index 1 is neither that nor the 0 used as a fallback,
    // so the check below shows that the index was really stored.
    notes->setCurrentIndex(1);
    notes->setWindowFrame(QRectF(10.25, 20.5, 300, 400));
    notes->setWindowShowing(true);

    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(*notes);
    const auto back = KeyedUnarchiver::unarchivedObjectOfClassFromData<CTNotes>(data);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->notes().size(), 3);
    EXPECT_EQ(back->indexOfCurrentNote(), 1);
    EXPECT_EQ(back->windowFrame(), QRectF(10.25, 20.5, 300, 400));
    EXPECT_TRUE(back->windowShowing());
    ASSERT_TRUE(back->notes().at(0)->text());
    EXPECT_EQ(*back->notes().at(0)->text(), rich);
    CTNote::ImageKind kind;
    EXPECT_EQ(back->notes().at(1)->imgData(&kind), QByteArray("%PDF-1.4 fake"));
    EXPECT_EQ(kind, CTNote::ImageKind::PDF);
    EXPECT_FALSE(back->notes().at(1)->canBeUpdated());
    // PNG data comes back byte for byte, as no conversion is needed.
    EXPECT_EQ(back->notes().at(2)->imgData(&kind), png);
    EXPECT_EQ(kind, CTNote::ImageKind::Bitmap);
    // Archived again, the same bytes.
    EXPECT_EQ(KeyedArchiver::archivedDataWithRootObject(*back), data);
    // A text page read from a show file keeps its RTF as read through an archive.
    const auto read = CTNote::ctNoteWithXMLObject(*parse(QStringLiteral("<note>\n<text>{\\rtf1 as read }</text>\n</note>\n")));
    KeyedArchiver archiver;
    // The page is encoded straight into the archiver and decoded from its map, without a
    // surrounding set of notes. The RTF is compared character by character, including the space
    // before its closing brace.
    read->encodeWithCoder(archiver);
    EXPECT_EQ(CTNote(KeyedUnarchiver(archiver.map())).xmlobject()->dataOfOneChildWithIdent(QStringLiteral("text")),
              QStringLiteral("{\\rtf1 as read }"));
}

TEST(CTNotes, KeyedDecodingOfSparseArchives)
{
    // A page with neither key is an empty text page; "img" wins over "text".
    KeyedArchiver neither;
    const CTNote empty{KeyedUnarchiver(neither.map())};
    ASSERT_TRUE(empty.text());
    EXPECT_TRUE(empty.text()->isEmpty());
    KeyedArchiver both;
    both.encodeStringForKey(QStringLiteral("{\\rtf1 text}"), QStringLiteral("text"));
    both.encodeDataForKey(QByteArray("%PDF-1.3 x"), QStringLiteral("img"));
    // The text was encoded first and the image still decides the kind of page.
    EXPECT_EQ(CTNote(KeyedUnarchiver(both.map())).imageDataType(), CTNote::ImageKind::PDF);
    // A text without colour gets the system text colour.
    KeyedArchiver plain;
    plain.encodeStringForKey(QStringLiteral("{\\rtf1 dark}"), QStringLiteral("text"));
    const CTNote checked{KeyedUnarchiver(plain.map())};
    EXPECT_EQ(checked.text()->attributesAtIndex(0)->foreground, CTTextAttributes::Foreground::TextColor);

    // Notes without pages get one empty page; a current index outside them becomes 0.
    KeyedArchiver sparse;
    // Index 7 comes without any pages, so two rules meet: the empty page is added, and the index
    // must then be valid for a list of one.
    sparse.encodeIntegerForKey(7, QStringLiteral("current"));
    const CTNotes notes{KeyedUnarchiver(sparse.map())};
    ASSERT_EQ(notes.notes().size(), 1);
    EXPECT_EQ(notes.indexOfCurrentNote(), 0);
    EXPECT_TRUE(notes.currentNote()->canBeUpdated());
    // Data that can't be read as an archive gives a null result, not notes with one empty page, so
    // a caller can tell failure from a sparse archive.
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObjectOfClassFromData<CTNotes>(QByteArray("not an archive")));
}
