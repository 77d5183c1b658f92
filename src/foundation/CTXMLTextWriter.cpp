/*
 * Serialises a CTXMLObject tree to XML text, either appended to a QString or returned as UTF-8
 * bytes. One set of templates walks the tree and decides the layout, and a sink type passed to it
 * decides what happens to each piece: the counters add up lengths, the other sinks write. Both
 * document entry points run the walk twice, first with a counter to reserve the buffer and then
 * with the writing sink. A counter must therefore agree with its writing sink on the size of each
 * piece, and the tree must not change between the passes.
 */
#include "foundation/CTXMLTextWriter.h"

#include "foundation/CTXMLObject.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessaline {

namespace {

// The entity that stands for a character, or an empty view for every other one.
inline QLatin1StringView entityFor(char16_t c)
{
    switch (c) {
    case u'&': return QLatin1StringView("&amp;");
    case u'<': return QLatin1StringView("&lt;");
    case u'>': return QLatin1StringView("&gt;");
    case u'\'': return QLatin1StringView("&apos;");
    case u'"': return QLatin1StringView("&quot;");
    default: return QLatin1StringView();
    }
}

// Bytes an ASCII character takes once escaped; the five that need it are the
// only ones not worth 1.
struct AsciiCost
{
    quint8 bytes[128];
    constexpr AsciiCost() : bytes()
    {
        for (int c = 0; c < 128; ++c)
            bytes[c] = 1;
        // These costs are the lengths of the strings in entityFor(), ampersand and semicolon
        // included: "&amp;" is 5 and "&quot;" is 6. Change both together, or the counted sizes no
        // longer match what is written.
        bytes[int('&')] = 5;
        bytes[int('<')] = 4;
        bytes[int('>')] = 4;
        bytes[int('\'')] = 6;
        bytes[int('"')] = 6;
    }
};
constexpr AsciiCost kEscapedCost;

// A show's texts are nearly all ASCII with nothing to escape (the levels of
// every cue): eight characters at a time are checked at once and, when all
// are such, counted or narrowed to bytes together.
constexpr qsizetype kBlock = 8;

#if defined(__SSE2__)
// Works on eight 16-bit lanes at once. A lane of bad becomes all ones when its character is 0x80
// or above or, with Escape, equals one of the five special characters. The block is plain only if
// no lane was marked.
template <bool Escape>
inline bool isPlainBlock(__m128i v)
{
    // No bit above the seventh: ASCII.
    __m128i bad = _mm_andnot_si128(_mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))),
                                                   _mm_setzero_si128()),
                                   _mm_set1_epi16(-1));
    if (Escape) {
        for (const char special : {'&', '<', '>', '\'', '"'})
            bad = _mm_or_si128(bad, _mm_cmpeq_epi16(v, _mm_set1_epi16(short(special))));
    }
    return _mm_movemask_epi8(bad) == 0;
}

// Whether the block at p is plain; if so, writes it as bytes at dst.
template <bool Escape>
inline bool writePlainBlock(const char16_t *p, char *dst)
{
    // The unaligned load is needed because p can stand at any character of the text, not just at a
    // 16-byte boundary.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    if (!isPlainBlock<Escape>(v))
        return false;
    // Packing saturates to 8 bits, which loses nothing here because the test above has limited
    // each lane to values below 0x80. Just the low eight bytes are stored, so dst needs room for
    // eight, not sixteen.
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst), _mm_packus_epi16(v, v));
    return true;
}

template <bool Escape>
inline bool isPlain(const char16_t *p)
{
    return isPlainBlock<Escape>(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
}
#else
template <bool Escape>
inline bool isPlain(const char16_t *p)
{
    // The range check comes first because the cost table has only 128 entries; a larger character
    // must not reach the lookup.
    for (qsizetype i = 0; i < kBlock; ++i)
        if (p[i] >= 0x80 || (Escape && kEscapedCost.bytes[p[i]] != 1))
            return false;
    return true;
}

template <bool Escape>
inline bool writePlainBlock(const char16_t *p, char *dst)
{
    if (!isPlain<Escape>(p))
        return false;
    for (qsizetype i = 0; i < kBlock; ++i)
        dst[i] = char(p[i]);
    return true;
}
#endif

inline bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Length of the text as UTF-8 as QString::toUtf8() makes it (a lone surrogate
// becomes "?"), escaped or not.
template <bool Escape>
qsizetype utf8Size(QStringView s)
{
    qsizetype n = 0;
    const char16_t *p = s.utf16();
    const char16_t *const end = p + s.size();
    while (p < end) {
        // The length check keeps the block read inside the text. When a block is not plain, one
        // character is taken singly and the block test is tried again from the next one.
        if (end - p >= kBlock && isPlain<Escape>(p)) {
            p += kBlock;
            n += kBlock;
            continue;
        }
        const char16_t c = *p++;
        if (c < 0x80) {
            n += Escape ? kEscapedCost.bytes[c] : 1;
        } else if (c < 0x800) {
            n += 2;
        } else if (isHighSurrogate(c) && p < end && isLowSurrogate(*p)) {
            // A surrogate pair takes two UTF-16 units but is one character of four bytes, so the
            // second unit is consumed here as well.
            ++p;
            n += 4;
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            n += 1;
        } else {
            n += 3;
        }
    }
    return n;
}

// Writes utf8Size<Escape>(s) bytes at dst and returns the end.
template <bool Escape>
char *writeUtf8(QStringView s, char *dst)
{
    const char16_t *p = s.utf16();
    const char16_t *const end = p + s.size();
    while (p < end) {
        // A refused block leaves dst untouched, so the single-character path can write there. For
        // "&abcdefgh" the first block fails, "&amp;" is written alone, and the remaining eight
        // letters then go out in one step. The branches below must mirror those of utf8Size().
        if (end - p >= kBlock && writePlainBlock<Escape>(p, dst)) {
            p += kBlock;
            dst += kBlock;
            continue;
        }
        const char16_t c = *p++;
        if (c < 0x80) {
            if (!Escape || kEscapedCost.bytes[c] == 1) {
                *dst++ = char(c);
            } else {
                const QLatin1StringView entity = entityFor(c);
                std::memcpy(dst, entity.data(), size_t(entity.size()));
                dst += entity.size();
            }
        } else if (c < 0x800) {
            *dst++ = char(0xC0 | (c >> 6));
            *dst++ = char(0x80 | (c & 0x3F));
        } else if (isHighSurrogate(c) && p < end && isLowSurrogate(*p)) {
            // Each half carries ten bits above an offset of 0x10000. For 0xD83D 0xDE00 this gives
            // 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
            const char32_t u = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
            *dst++ = char(0xF0 | (u >> 18));
            *dst++ = char(0x80 | ((u >> 12) & 0x3F));
            *dst++ = char(0x80 | ((u >> 6) & 0x3F));
            *dst++ = char(0x80 | (u & 0x3F));
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            *dst++ = '?';
        } else {
            *dst++ = char(0xE0 | (c >> 12));
            *dst++ = char(0x80 | ((c >> 6) & 0x3F));
            *dst++ = char(0x80 | (c & 0x3F));
        }
    }
    return dst;
}

// Output targets of the writer: ASCII pieces, plain text and escaped text.

struct Utf16Sink
{
    QString &out;
    void ascii(QLatin1StringView s) { out.append(s); }
    void text(QStringView s) { out.append(s); }
    void escapedText(QStringView s)
    {
        const char16_t *run = s.utf16();
        const char16_t *p = run;
        const char16_t *const end = p + s.size();
        for (; p < end; ++p) {
            // '>' has the highest code of the five special characters, so letters and everything
            // else above it skip the entity lookup.
            if (*p > u'>')
                continue;
            const QLatin1StringView entity = entityFor(*p);
            if (entity.isEmpty())
                continue;
            // Unescaped stretches are appended whole, not character by character. For "a<b" this
            // appends "a", then "&lt;", and the final append after the loop adds "b".
            out.append(QStringView(run, p - run));
            out.append(entity);
            run = p + 1;
        }
        out.append(QStringView(run, end - run));
    }
};

// Counts UTF-16 units, not bytes. Entities are pure ASCII, so their byte cost is also their unit
// count, and a character from 0x80 up counts 1, each half of a surrogate pair included.
struct Utf16Counter
{
    qsizetype size = 0;
    void ascii(QLatin1StringView s) { size += s.size(); }
    void text(QStringView s) { size += s.size(); }
    void escapedText(QStringView s)
    {
        for (const QChar c : s)
            size += c.unicode() < 0x80 ? kEscapedCost.bytes[c.unicode()] : 1;
    }
};

struct Utf8Sink
{
    QByteArray &out;
    void ascii(QLatin1StringView s) { out.append(s.data(), s.size()); }
    void text(QStringView s) { put<false>(s); }
    void escapedText(QStringView s) { put<true>(s); }

    // Writes straight into the free room of the buffer, which the counting
    // pass made large enough; should it ever not be, the buffer grows first.
    template <bool Escape>
    void put(QStringView s)
    {
        const qsizetype size = out.size();
        // The worst case per unit is 6 bytes for "&quot;" or 3 unescaped; a surrogate pair needs
        // only 4 for two units. The exact size is computed only when this cheap bound does not
        // fit. Ten plain letters with 20 bytes free ask for 60 at first, then turn out to need 10,
        // and nothing grows.
        qsizetype need = s.size() * (Escape ? 6 : 3);
        if (need > out.capacity() - size) {
            need = utf8Size<Escape>(s);
            if (need > out.capacity() - size)
                out.reserve(qMax(size + need, 2 * out.capacity()));
        }
        // Taken after any reserve(), which may move the buffer. The bytes go beyond the current
        // size but within the capacity, and resize() then makes them part of the array.
        char *const start = out.data() + size;
        char *const end = writeUtf8<Escape>(s, start);
        out.resize(size + (end - start));
    }
};

struct Utf8Counter
{
    qsizetype size = 0;
    void ascii(QLatin1StringView s) { size += s.size(); }
    void text(QStringView s) { size += utf8Size<false>(s); }
    void escapedText(QStringView s) { size += utf8Size<true>(s); }
};

template <typename Sink>
void writeElement(Sink &sink, const CTXMLObject &element);

// A child is written as if by itself with a null doc type: it gets a prolog
// only when it has no parent.
template <typename Sink>
void writeChild(Sink &sink, const CTXMLObject &child)
{
    if (child.parent() == nullptr) {
        sink.ascii(CTXMLObject::XMLProlog);
        sink.ascii(QLatin1StringView("\n"));
    }
    writeElement(sink, child);
}

template <typename Sink>
void writeElement(Sink &sink, const CTXMLObject &element)
{
    const QList<CTXMLObject::Ptr> &children = element.children();
    // An element with an empty name writes no tags, and its own data is not written either; only
    // its children appear, at the level where it stood.
    if (element.ident().isEmpty()) {
        for (const CTXMLObject::Ptr &child : children)
            writeChild(sink, *child);
        return;
    }
    sink.ascii(QLatin1StringView("<"));
    sink.escapedText(element.ident());
    qsizetype attributes = 0;
    for (const CTXMLObject::Ptr &child : children) {
        // An attribute with null data is left out, while one with empty data is written as
        // name="". The one left out is not counted, so the test below fails and the element takes
        // the long form with a separate closing tag.
        if (child->isAttribute() && !child->data().isNull()) {
            sink.ascii(QLatin1StringView(" "));
            sink.escapedText(child->ident());
            sink.ascii(QLatin1StringView("=\""));
            sink.escapedText(child->data());
            sink.ascii(QLatin1StringView("\""));
            ++attributes;
        }
    }
    const QString &data = element.data();
    // Equal counts mean that each child was written as an attribute, so there are no child
    // elements and the element may fit on one line. Null data gives <a x="1" />, empty data gives
    // <a x="1"></a>, and data holding a line feed falls through to the long form.
    if (attributes == children.size()) {
        if (data.isNull()) {
            sink.ascii(QLatin1StringView(" />\n"));
            return;
        }
        if (!data.contains(u'\n')) {
            sink.ascii(QLatin1StringView(">"));
            sink.escapedText(data);
            sink.ascii(QLatin1StringView("</"));
            sink.escapedText(element.ident());
            sink.ascii(QLatin1StringView(">\n"));
            return;
        }
    }
    sink.ascii(QLatin1StringView(">\n"));
    if (!data.isEmpty()) {
        sink.escapedText(data);
        sink.ascii(QLatin1StringView("\n"));
    }
    for (const CTXMLObject::Ptr &child : children) {
        if (!child->isAttribute())
            writeChild(sink, *child);
    }
    sink.ascii(QLatin1StringView("</"));
    sink.escapedText(element.ident());
    sink.ascii(QLatin1StringView(">\n"));
}

template <typename Sink>
void writeDocument(Sink &sink, const CTXMLObject &element, bool withProlog, const QString &docType)
{
    // The prolog belongs to a whole document, so an element that has a parent goes without it even
    // when it is asked for. The doc type is written as given, unescaped, since it is markup
    // itself.
    if (withProlog && element.parent() == nullptr && docType != CTXMLObject::NoPrologDocType) {
        sink.ascii(CTXMLObject::XMLProlog);
        sink.ascii(QLatin1StringView("\n"));
        if (!docType.isNull()) {
            sink.text(docType);
            sink.ascii(QLatin1StringView("\n"));
        }
    }
    writeElement(sink, element);
}

} // namespace

void CTXMLTextWriter::appendTo(QString &out, const CTXMLObject &element, bool withProlog, const QString &docType)
{
    Utf16Counter counter;
    writeDocument(counter, element, withProlog, docType);
    // The count covers only the new text, so the length already in out is added.
    out.reserve(out.size() + counter.size);
    Utf16Sink sink{out};
    writeDocument(sink, element, withProlog, docType);
}

QByteArray CTXMLTextWriter::utf8(const CTXMLObject &element, bool withProlog, const QString &docType)
{
    Utf8Counter counter;
    writeDocument(counter, element, withProlog, docType);
    QByteArray out;
    out.reserve(counter.size);
    Utf8Sink sink{out};
    writeDocument(sink, element, withProlog, docType);
    return out;
}

// Appends without a counting pass. The text must not be a view into out, because the sink keeps
// pointers into it while out may be reallocated.
void CTXMLTextWriter::appendEscaped(QString &out, QStringView text)
{
    Utf16Sink sink{out};
    sink.escapedText(text);
}

} // namespace tessaline
