/*
 * Walks the bytes once, counting well-formed multi-byte sequences and faulty bytes and keeping the
 * line of the first fault, then words the outcome for the operator.
 */
#include "foundation/Utf8Faults.h"

namespace tessaline {

Utf8Faults Utf8Faults::ofData(const QByteArray &bytes)
{
    Utf8Faults result;
    qint64 line = 1;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    auto fault = [&] {
        ++result.faultyBytes;
        if (result.firstFaultLine == 0)
            result.firstFaultLine = line;
    };
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            line += b == '\n';
            ++i;
            continue;
        }
        int length = 0;
        // The smallest code that needs this many bytes. C0 80 decodes to 0, below 0x80, so this
        // overlong form is a fault.
        char32_t lowest = 0;
        if ((b & 0xE0) == 0xC0) {
            length = 2;
            lowest = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3;
            lowest = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4;
            lowest = 0x10000;
        }
        bool ok = length > 0 && i + length <= n;
        // The shifted mask keeps the lead byte's payload bits: E2 82 AC starts with 2, then
        // becomes 0x82 and finally 0x20AC.
        char32_t code = length > 0 ? char32_t(b & (0x7F >> length)) : 0;
        for (int k = 1; ok && k < length; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        ok = ok && code >= lowest && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (ok) {
            ++result.multibyteSequences;
            i += length;
        } else {
            // One byte is passed over, not the whole supposed sequence, so a newline or a new lead
            // byte right behind the fault is still read.
            fault();
            ++i;
        }
    }
    return result;
}

QString Utf8Faults::noteForDamagedUtf8() const
{
    return QStringLiteral("%1 byte(s) that are not UTF-8 (the first on this line) were each replaced by \u201c\uFFFD\u201d; "
                          "the rest of the file was read as UTF-8.")
        .arg(faultyBytes);
}

QString Utf8Faults::noteForSingleByteEncoding(const QString &encoding) const
{
    return QStringLiteral("The file is not UTF-8 (the first such byte is on this line): it was read as %1, "
                          "and accented letters may differ from what was written.")
        .arg(encoding);
}

} // namespace tessaline
