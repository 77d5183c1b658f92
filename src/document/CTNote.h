#pragma once

#include "foundation/CTXMLObject.h"
#include "platform/CTAttributedString.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace tessaline {

class KeyedArchiver;
class KeyedUnarchiver;

// One page of a show's notes: rich text, or an image kept as the PDF or PNG
// bytes it came with. A text page read from a show file keeps its RTF as read
// until it is edited, so that it is written back unchanged.
// A value owned by its notes. Main thread.
class CTNote
{
public:
    enum class ImageKind { None = 0, PDF = 1, Bitmap = 2 };

    // An empty text page.
    CTNote();
    // A text page (its colour checked).
    explicit CTNote(const CTAttributedString &text);
    static std::shared_ptr<CTNote> ctNote();
    static std::shared_ptr<CTNote> ctNoteWithAttributedString(const CTAttributedString &text);
    // An image page; bytes that are neither PDF nor a readable bitmap make an
    // image page without data.
    static std::shared_ptr<CTNote> ctNoteWithImageData(const QByteArray &data);
    // A page from a "note" element; nullptr when it holds no usable page.
    static std::shared_ptr<CTNote> ctNoteWithXMLObject(const CTXMLObject &element);

    // Keyed coding: "img" (the image bytes) for an image page, else "text"
    // (the text as RTF). Decoding takes "img" first, then "text" (its colour
    // checked), else gives an empty text page.
    explicit CTNote(const KeyedUnarchiver &coder);
    void encodeWithCoder(KeyedArchiver &coder) const;

    // The empty text of a new page: "Helvetica" 12 points, the system text colour.
    static CTAttributedString emptyText();

    bool canBeUpdated() const { return m_text.has_value(); }
    const std::optional<CTAttributedString> &text() const { return m_text; }
    void setText(const CTAttributedString &text);
    bool hasImage() const { return m_isImage; }
    void setImageWithData(const QByteArray &data);
    // The image bytes and their kind (PNG for bitmaps); empty and None without.
    QByteArray imgData(ImageKind *kind) const;
    ImageKind imageDataType() const { return m_imageKind; }

    // An empty text becomes the empty default text; a text whose first run has
    // no colour gets the system text colour over that run.
    void checkTextColor();

    CTXMLObject::Ptr xmlobject() const;
    void addPDFDataToXMLRoot(CTXMLObject &element) const;

private:
    // A text page from its RTF, kept as read so that it is written back unchanged.
    void setTextFromRTF(const QString &rtf);
    // The RTF the page is written with.
    QString rtfText() const;

    std::optional<CTAttributedString> m_text;
    QString m_rtfAsRead; // null once edited
    bool m_isImage = false;
    ImageKind m_imageKind = ImageKind::None;
    QByteArray m_imageData;
};

} // namespace tessaline
