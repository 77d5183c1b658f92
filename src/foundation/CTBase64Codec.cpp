/*
 * Converts bytes to line-wrapped Base64 text and back, working in groups of three bytes to four
 * characters. Encoding pads a short last group; decoding drops characters outside the alphabet,
 * which is how the line feeds the encoder inserts disappear again.
 */
#include "foundation/CTBase64Codec.h"

namespace tessaline {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
// One past the largest six-bit value, so padding can't be confused with data.
constexpr unsigned char kPadValue = 64;
constexpr unsigned char kSkip = 255;

int decodeValue(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    if (c == u'=')
        return kPadValue;
    return kSkip;
}

} // namespace

QString CTBase64Codec::encodeDataAsBase64(const QByteArray &data)
{
    // Empty data gives empty text, which the decoder answers with nullopt, so callers must handle
    // that case themselves.
    if (data.isEmpty())
        return QStringLiteral("");
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype size = data.size();
    // Rounds up, so 4 bytes make 2 groups and 8 characters.
    const qsizetype groups = (size + 2) / 3;
    QByteArray out;
    out.reserve(groups * 4 + groups * 4 / kLineLength + 1);
    int lineCount = 0;
    auto put = [&](char c) {
        out.append(c);
        // The feed follows the 76th character at once, so 57 bytes give one full line that ends in
        // a line feed with nothing after it.
        if (++lineCount == kLineLength) {
            out.append('\n');
            lineCount = 0;
        }
    };
    for (qsizetype i = 0; i < size; i += 3) {
        const qsizetype left = size - i;
        const unsigned b1 = bytes[i];
        // Missing bytes count as zero, which keeps the spare low bits clear: the single byte 0x4D
        // gives 19 and 16, hence "TQ==".
        const unsigned b2 = left > 1 ? bytes[i + 1] : 0;
        const unsigned b3 = left > 2 ? bytes[i + 2] : 0;
        put(kAlphabet[b1 >> 2]);
        put(kAlphabet[((b1 & 0x03) << 4) | (b2 >> 4)]);
        put(left > 1 ? kAlphabet[((b2 & 0x0f) << 2) | (b3 >> 6)] : kPad);
        put(left > 2 ? kAlphabet[b3 & 0x3f] : kPad);
    }
    return QString::fromLatin1(out);
}

std::optional<QByteArray> CTBase64Codec::decodeBase64String(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QByteArray out;
    out.reserve(text.size() / 4 * 3 + 3);
    unsigned group[4];
    int filled = 0;
    for (const QChar character : text) {
        const int value = decodeValue(character.unicode());
        // Skipped characters don't take a place in the group, whereas "=" does.
        if (value == kSkip)
            continue;
        group[filled++] = unsigned(value);
        if (filled < 4)
            continue;
        filled = 0;
        const auto [a, b, c, d] = group;
        out.append(char(((a << 2) | (b >> 4)) & 0xff));
        // Padding in third place means one byte, whatever the fourth is: "TQ==" gives (19 << 2) |
        // (16 >> 4) = 77, or 0x4D.
        if (c != kPadValue) {
            out.append(char(((b << 4) | (c >> 2)) & 0xff));
            if (d != kPadValue)
                out.append(char(((c << 6) | d) & 0xff));
        }
    }
    // A count of significant characters that is not a multiple of four.
    if (filled != 0)
        return std::nullopt;
    // Text holding nothing but skipped characters ends here as an empty array, not as nullopt.
    return out;
}

} // namespace tessaline
