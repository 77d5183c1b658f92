/*
 * Turns the bytes of a cue text into a string. UTF-8 is tried first, its result is kept when only
 * a few bytes are damaged, and otherwise the same bytes are read again as Windows-1252.
 */
#include "cues/AsciiTextDecoding.h"

#include "foundation/CTReadNotes.h"
#include "foundation/Utf8Faults.h"

#include <QStringDecoder>

namespace tessaline {

namespace {

// 0x80-0x9F; the five bytes Windows leaves undefined keep their code points.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString stringWithWindows1252Data(const QByteArray &data)
{
    // One byte gives exactly one UTF-16 unit, so the size is final and the loop fills every place.
    // Byte 0x80 takes entry 0 of the table, 0x20AC, the euro sign.
    QString text(data.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : data) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = QChar(b >= 0x80 && b <= 0x9F ? kHighControls[b - 0x80] : char16_t(b));
    }
    return text;
}

QString asciiTextWithData(const QByteArray &data, bool *utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(data);
    // Stays false for damaged UTF-8 too, even though that text is kept.
    const bool ok = !decoder.hasError();
    if (utf8)
        *utf8 = ok;
    if (ok)
        return text;
    // UTF-8 with a few damaged bytes keeps its other characters.
    const Utf8Faults faults = Utf8Faults::ofData(data);
    if (faults.isDamagedUtf8()) {
        CTReadNotes::note(faults.noteForDamagedUtf8(), faults.firstFaultLine);
        return text;
    }
    CTReadNotes::note(faults.noteForSingleByteEncoding(QStringLiteral("Windows-1252")), faults.firstFaultLine);
    return stringWithWindows1252Data(data);
}

} // namespace tessaline
