/*
 * Turns the text of paths, queries and posted forms into Unicode strings and name-value maps. The
 * two public decoders share one escape loop and differ only in how they treat "+"; the resulting
 * bytes then pass a strict UTF-8 step. URL-encoded arguments are split first and decoded piece by
 * piece, so an escaped "&" or "=" stays part of its key or value. Multipart names and values have
 * no escapes removed and go straight to the UTF-8 step.
 */
#include "remote/QZHTTPForms.h"

#include <QStringDecoder>

namespace tessaline {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<QString> utf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // The decoding runs when its result is turned into a QString, so the error flag can be asked
    // only after that.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> decode(QByteArrayView text, bool plusIsSpace)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size())
                return std::nullopt;
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // An escape yields one byte, not one character: "%C3%A9" appends 0xC3 (12 * 16 + 3)
            // and 0xA9, which utf8() then joins into a single letter.
            out.append(char(hi * 16 + lo));
            i += 2;
        } else {
            out.append(plusIsSpace && c == '+' ? ' ' : c);
        }
    }
    return utf8(out);
}

} // namespace

std::optional<QString> percentDecode(QByteArrayView text)
{
    return decode(text, false);
}

std::optional<QString> formDecode(QByteArrayView text)
{
    return decode(text, true);
}

QZHTTPArgs dictFromArgString(QByteArrayView text)
{
    QZHTTPArgs args;
    qsizetype start = 0;
    // With "a=1&" the second round starts at 4, the size, and sees an empty piece, which has no
    // "=" and is skipped; start then becomes 5 and ends the loop.
    while (start <= text.size()) {
        qsizetype end = text.indexOf('&', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView piece = text.sliced(start, end - start);
        // The first "=" splits the piece, so "a=b=c" gives the key "a" and the value "b=c".
        const qsizetype eq = piece.indexOf('=');
        if (eq >= 0) {
            const std::optional<QString> key = formDecode(piece.first(eq));
            if (key)
                args.insert(*key, formDecode(piece.sliced(eq + 1)).value_or(QString()));
        }
        start = end + 1;
    }
    return args;
}

std::optional<QZHTTPArgs> multipartFormArgs(QByteArrayView body, QByteArrayView boundary)
{
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = QByteArray("--") + boundary.toByteArray();
    qsizetype at = body.indexOf(delimiter);
    if (at < 0)
        return std::nullopt;
    QZHTTPArgs args;
    while (at >= 0) {
        qsizetype partStart = at + delimiter.size();
        if (body.sliced(partStart).startsWith("--"))
            break; // the closing delimiter
        const qsizetype next = body.indexOf(delimiter, partStart);
        if (next < 0)
            break; // a part without its end is not taken
        QByteArrayView part = body.sliced(partStart, next - partStart);
        if (part.startsWith("\r\n"))
            part = part.sliced(2);
        else if (part.startsWith("\n"))
            part = part.sliced(1);
        // The line break before the next delimiter belongs to that delimiter. Only one is cut, so
        // line ends of the value itself survive.
        if (part.endsWith("\r\n"))
            part.chop(2);
        else if (part.endsWith("\n"))
            part.chop(1);
        qsizetype headEnd = part.indexOf("\r\n\r\n");
        qsizetype bodyStart = headEnd + 4;
        if (headEnd < 0) {
            headEnd = part.indexOf("\n\n");
            bodyStart = headEnd + 2;
        }
        if (headEnd >= 0) {
            const QByteArray head = part.first(headEnd).toByteArray();
            const qsizetype nameAt = head.indexOf("name=");
            // Lowering ASCII letters keeps the length, so this position can be compared with
            // nameAt, found in the unchanged head.
            const qsizetype dispositionAt = head.toLower().indexOf("content-disposition:");
            if (dispositionAt >= 0 && nameAt > dispositionAt) {
                QByteArray name = head.mid(nameAt + 5);
                const qsizetype lineEnd = name.indexOf('\n');
                if (lineEnd >= 0)
                    name.truncate(lineEnd);
                name = name.trimmed();
                if (name.startsWith('"')) {
                    const qsizetype close = name.indexOf('"', 1);
                    name = close > 0 ? name.mid(1, close - 1) : name.mid(1);
                } else {
                    const qsizetype semi = name.indexOf(';');
                    if (semi >= 0)
                        name.truncate(semi);
                }
                const std::optional<QString> key = utf8(name);
                if (key && !key->isEmpty())
                    args.insert(*key, utf8(part.sliced(bodyStart).toByteArray()).value_or(QString()));
            }
        }
        at = next;
    }
    return args;
}

} // namespace tessaline
