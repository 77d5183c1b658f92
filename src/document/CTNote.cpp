/*
 * Holds one page of notes as rich text or as image bytes and moves it between RTF, keyed archives
 * and XML. setText and setImageWithData switch between the two kinds, and each resets the fields
 * of the other, so m_text is unset exactly while m_isImage is true. RTF that was read is kept
 * beside the parsed text; writing prefers it, and both setters drop it.
 */
#include "document/CTNote.h"

#include "foundation/CTBase64Codec.h"
#include "platform/CTRTFCodec.h"
#include "platform/CTUserDefaults.h"
#include "platform/KeyedArchive.h"

#include <QBuffer>
#include <QImage>

namespace tessaline {

namespace {
// The text an image page carries for readers that cannot show images.
const QString kImageNoteWarning = QStringLiteral("This note is an image; it shows in the notes window.");

// This key also names the text child in the XML, so changing it affects both file forms.
const QString kTextKey = QStringLiteral("text");
const QString kImageKey = QStringLiteral("img");

// Rich text from RTF; a text that is not RTF is taken as plain text.
CTAttributedString textFromRTF(const QString &rtf)
{
    if (auto rich = CTRTFCodec::attributedStringFromRTF(rtf))
        return *rich;
    return CTAttributedString(rtf.isNull() ? QString() : rtf);
}
} // namespace

CTNote::CTNote() : m_text(emptyText()) {}

CTNote::CTNote(const CTAttributedString &text) : m_text(text)
{
    checkTextColor();
}

std::shared_ptr<CTNote> CTNote::ctNote()
{
    return std::make_shared<CTNote>();
}

std::shared_ptr<CTNote> CTNote::ctNoteWithAttributedString(const CTAttributedString &text)
{
    return std::make_shared<CTNote>(text);
}

std::shared_ptr<CTNote> CTNote::ctNoteWithImageData(const QByteArray &data)
{
    auto note = std::make_shared<CTNote>();
    note->setImageWithData(data);
    return note;
}

std::shared_ptr<CTNote> CTNote::ctNoteWithXMLObject(const CTXMLObject &element)
{
    // The image children are tried before the text, because xmlobject writes a warning text beside
    // an image; taking the text first would turn an image page into that warning.
    for (const char *kind : {"pdf", "png"}) {
        if (const auto child = element.oneChildWithIdent(QString::fromLatin1(kind))) {
            const auto bytes = CTBase64Codec::decodeBase64String(child->data());
            // An image that does not decode, or decodes to nothing, gives no page at all instead
            // of falling back to the text beside it.
            return bytes && !bytes->isEmpty() ? ctNoteWithImageData(*bytes) : nullptr;
        }
    }
    if (const auto text = element.oneChildWithIdent(kTextKey)) {
        auto note = std::make_shared<CTNote>();
        note->setTextFromRTF(text->data());
        return note;
    }
    return nullptr;
}

// The text is set first so that an archive with neither key still gives a valid text page.
CTNote::CTNote(const KeyedUnarchiver &coder) : m_text(emptyText())
{
    if (coder.containsValueForKey(kImageKey))
        setImageWithData(coder.decodeDataForKey(kImageKey));
    else if (coder.containsValueForKey(kTextKey))
        setTextFromRTF(coder.decodeStringForKey(kTextKey));
}

void CTNote::encodeWithCoder(KeyedArchiver &coder) const
{
    if (m_isImage)
        coder.encodeDataForKey(m_imageData, kImageKey);
    else if (m_text)
        coder.encodeStringForKey(rtfText(), kTextKey);
}

void CTNote::setTextFromRTF(const QString &rtf)
{
    // setText clears m_rtfAsRead, so the RTF as read has to be stored after it. The colour check
    // changes m_text alone and therefore does not alter what is written back.
    setText(textFromRTF(rtf));
    checkTextColor();
    // Null in m_rtfAsRead means that nothing was kept, so a null input is stored as a string that
    // is not null.
    m_rtfAsRead = rtf.isNull() ? QStringLiteral("") : rtf;
}

QString CTNote::rtfText() const
{
    // Tests for null and not for empty: an empty RTF that was read still counts as read.
    return m_rtfAsRead.isNull() ? CTRTFCodec::rtfFromAttributedString(m_text.value_or(CTAttributedString()))
                                : m_rtfAsRead;
}

CTAttributedString CTNote::emptyText()
{
    // A text page's attributes live on its text; an empty text carries none, so
    // the typing attributes of the notes window give a new page its font.
    return CTAttributedString();
}

void CTNote::setText(const CTAttributedString &text)
{
    m_text = text;
    // rtfText prefers the kept RTF, so leaving it here would write the old text in place of the
    // new one.
    m_rtfAsRead = QString();
    m_isImage = false;
    m_imageKind = ImageKind::None;
    m_imageData.clear();
}

void CTNote::setImageWithData(const QByteArray &data)
{
    // The old content goes before the new bytes are examined, so data that are no image leave kind
    // None and no bytes, not the previous picture.
    m_text.reset();
    m_rtfAsRead = QString();
    m_isImage = true;
    m_imageData.clear();
    m_imageKind = ImageKind::None;
    if (data.startsWith("%PDF")) {
        m_imageKind = ImageKind::PDF;
        m_imageData = data;
        return;
    }
    if (data.startsWith("\x89PNG\r\n\x1a\n")) {
        // Already PNG: kept byte for byte.
        m_imageKind = ImageKind::Bitmap;
        m_imageData = data;
        return;
    }
    // Other bitmap formats become PNG here, which lets addPDFDataToXMLRoot write the bytes of a
    // Bitmap page as "png" without looking at them.
    QImage image;
    if (!data.isEmpty() && image.loadFromData(data)) {
        // The buffer writes directly into m_imageData, so a failed save must clear whatever it has
        // left there.
        QBuffer buffer(&m_imageData);
        buffer.open(QIODevice::WriteOnly);
        // Compression factor 0.9 of the platform: Qt's quality scale, high compression.
        if (image.save(&buffer, "PNG", 10))
            m_imageKind = ImageKind::Bitmap;
        else
            m_imageData.clear();
    }
}

QByteArray CTNote::imgData(ImageKind *kind) const
{
    if (kind)
        *kind = m_imageKind;
    return m_imageData;
}

void CTNote::checkTextColor()
{
    if (!m_text)
        return;
    if (m_text->isEmpty()) {
        m_text = emptyText();
        return;
    }
    const auto &runs = m_text->runs();
    if (runs.isEmpty() || runs.first().attributes.hasForeground())
        return;
    // Built apart and assigned at the end, because the loop still reads the runs and the string of
    // m_text.
    CTAttributedString fixed;
    qsizetype start = 0;
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const auto &run = runs.at(r);
        // The start is the sum of the lengths before: runs of 5 and 3 characters are cut at 0 and
        // 5.
        fixed.append(m_text->string().mid(start, run.length),
                     r == 0 ? CTTextAttributes::textColorOnly() : run.attributes);
        start += run.length;
    }
    m_text = fixed;
}

void CTNote::addPDFDataToXMLRoot(CTXMLObject &element) const
{
    if (m_imageKind == ImageKind::PDF)
        element.addChildWithIdentData(QStringLiteral("pdf"), CTBase64Codec::encodeDataAsBase64(m_imageData));
    else if (m_imageKind == ImageKind::Bitmap)
        element.addChildWithIdentData(QStringLiteral("png"), CTBase64Codec::encodeDataAsBase64(m_imageData));
}

CTXMLObject::Ptr CTNote::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QStringLiteral("note"));
    if (m_isImage) {
        const CTAttributedString warning(kImageNoteWarning, CTTextAttributes::textColorOnly());
        element->addChildWithIdentData(QStringLiteral("text"), CTRTFCodec::rtfFromAttributedString(warning));
        element->addChildWithIdentData(QStringLiteral("ptext"), kImageNoteWarning);
        addPDFDataToXMLRoot(*element);
        return element;
    }
    const CTAttributedString text = m_text.value_or(CTAttributedString());
    element->addChildWithIdentData(kTextKey, rtfText());
    // The plain text and font are extras for other readers; ctNoteWithXMLObject does not look at
    // them. The font of the first character stands for the whole page.
    if (CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("qzx_include_plain_text")) &&
        !text.isEmpty()) {
        element->addChildWithIdentData(QStringLiteral("ptext"), text.string());
        if (const auto *first = text.attributesAtIndex(0); first && !first->fontFamily.isEmpty()) {
            element->addChildWithIdentData(QStringLiteral("pfont"), first->fontFamily);
            element->addChildWithIdentFloatData(QStringLiteral("pfont_size"), float(first->fontSize));
        }
    }
    return element;
}

} // namespace tessaline
