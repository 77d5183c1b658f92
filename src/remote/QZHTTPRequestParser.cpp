/*
 * Builds one request out of bytes that arrive in pieces. feed() collects them in m_buffer until a
 * blank line ends the head; parseHead() then checks the head and settles how the body will end,
 * and takeBody() waits for that end. finish() decodes the arguments and marks the request
 * complete. A broken rule goes through fail(), which stores the status to answer with and drops
 * the buffer. While the state is Incomplete, each call goes on from the scan positions the
 * previous one left.
 */
#include "remote/QZHTTPRequestParser.h"

namespace tessaline {

QByteArray QZHTTPRequest::header(QByteArrayView name) const
{
    // The comparison is exact and parseHead() stores names in lower case, so asking for
    // "Content-Type" finds nothing.
    for (const auto &h : headers)
        if (h.first == name)
            return h.second;
    return {};
}

namespace {

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    // A header name with another character, such as a dot or a blank, makes parseHead() refuse the
    // whole request.
    for (const char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

// A decimal count without sign or blanks; -1 when it is not one or too large.
qsizetype parseLength(QByteArrayView text)
{
    // Fifteen digits stay far below the 64-bit limit, so the multiplication below cannot overflow.
    if (text.isEmpty() || text.size() > 15)
        return -1;
    qsizetype value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The end of the head (the index after its blank line) and its length
// without that blank line; -1 while it has not come.
qsizetype headEnd(const QByteArray &buffer, qsizetype from, qsizetype &headLength)
{
    const qsizetype crlf = buffer.indexOf("\r\n\r\n", from);
    const qsizetype lf = buffer.indexOf("\n\n", from);
    // The earlier of the two blank lines wins. For "GET / HTTP/1.1\r\n\r\n" the head length is 14
    // and the result 18, where the body begins.
    if (crlf >= 0 && (lf < 0 || crlf < lf)) {
        headLength = crlf;
        return crlf + 4;
    }
    if (lf >= 0) {
        headLength = lf;
        return lf + 2;
    }
    return -1;
}

} // namespace

QZHTTPRequestParser::State QZHTTPRequestParser::fail(int status)
{
    m_state = State::Failed;
    m_errorStatus = status;
    m_buffer.clear();
    return m_state;
}

QZHTTPRequestParser::State QZHTTPRequestParser::feed(QByteArrayView bytes)
{
    if (m_state != State::Incomplete || bytes.isEmpty())
        return m_state;
    m_started = true;
    m_buffer.append(bytes);
    if (!m_headDone) {
        qsizetype headLength = 0;
        const qsizetype end = headEnd(m_buffer, m_scanFrom, headLength);
        if (end < 0) {
            // Bytes already searched are not searched again (a blank line
            // spans at most four bytes).
            m_scanFrom = qMax<qsizetype>(0, m_buffer.size() - 3);
            // The blank line may still come, but not within the limit.
            return m_buffer.size() > m_limits.maxHeaderBytes + 3 ? fail(431) : m_state;
        }
        // The head and its blank line may come in one piece, so the limit is checked here too and
        // not only while waiting.
        if (headLength > m_limits.maxHeaderBytes)
            return fail(431);
        // parseHead() leaves the state at Incomplete when the head is good, since the body is
        // still to be taken; another state means it failed.
        if (parseHead(QByteArrayView(m_buffer).first(headLength)) != State::Incomplete)
            return m_state;
        m_buffer.remove(0, end);
        m_headDone = true;
    }
    return takeBody();
}

QZHTTPRequestParser::State QZHTTPRequestParser::parseHead(QByteArrayView head)
{
    // The lines are copies, so nothing in the request points into m_buffer, which is cut and
    // cleared later.
    QList<QByteArray> lines = head.toByteArray().split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // Request line: method, target and version, one blank between each.
    const QList<QByteArray> words = lines.first().split(' ');
    // A doubled blank gives a fourth, empty word and is refused with 400.
    if (words.size() != 3 || !isToken(words[0]) || words[1].isEmpty() || !words[2].startsWith("HTTP/1."))
        return fail(400);
    m_request.method = words[0];
    m_request.target = words[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // A colon at 0 means an empty name. A continuation line that starts with a blank fails as
        // well, as a blank is no token character.
        if (colon <= 0 || !isToken(QByteArrayView(line).first(colon)))
            return fail(400);
        m_request.headers.append({line.first(colon).toLower(), line.mid(colon + 1).trimmed()});
    }

    // The path, decoded once; the query as it came.
    QByteArray target = m_request.target;
    if (target.startsWith("http://") || target.startsWith("https://")) {
        const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
        target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    if (!target.startsWith('/'))
        return fail(400);
    const qsizetype question = target.indexOf('?');
    const QByteArray rawPath = question < 0 ? target : target.first(question);
    if (question >= 0)
        m_request.query = target.mid(question + 1);
    const qsizetype hash = m_request.query.indexOf('#');
    if (hash >= 0)
        m_request.query.truncate(hash);
    // The query is split off before decoding, so an escaped "%3F" in the path becomes a question
    // mark there and does not start a query.
    const std::optional<QString> path = percentDecode(rawPath);
    if (!path)
        return fail(400);
    m_request.path = *path;

    for (const auto &h : m_request.headers) {
        if (h.first == "transfer-encoding")
            return fail(501);
        if (h.first == "content-length") {
            const qsizetype length = parseLength(h.second);
            // Repeated lengths are accepted only when they agree; otherwise the end of the body
            // would be ambiguous.
            if (length < 0 || (m_contentLength >= 0 && m_contentLength != length))
                return fail(400);
            m_contentLength = length;
        }
    }
    // With the default limit of 1048576, an announced 1048577 is refused here. An absent length is
    // -1 and passes.
    if (m_contentLength > m_limits.maxBodyBytes)
        return fail(413);
    m_untilMarker = m_contentLength < 0 && m_request.method == "PUT";
    return m_state;
}

QZHTTPRequestParser::State QZHTTPRequestParser::takeBody()
{
    if (m_untilMarker) {
        // The body ends with the first marker; only bytes that came since the
        // last look (and the marker's length before them) are searched.
        const QByteArrayView marker(kEndDataMarker);
        // The marker has 9 bytes, so up to 8 of them may have come earlier: after a look at 100
        // bytes the next search starts at 92.
        const qsizetype at = m_buffer.indexOf(marker, qMax<qsizetype>(0, m_markerScanFrom - marker.size() + 1));
        m_markerScanFrom = m_buffer.size();
        if (at >= 0) {
            // The marker itself stays at the end of the body.
            m_request.body = m_buffer.first(at + marker.size());
            finish();
        } else if (m_buffer.size() > m_limits.maxBodyBytes) {
            return fail(413);
        }
        return m_state;
    }
    // Without an announced length the body is empty, so such a GET is complete as soon as its head
    // is.
    const qsizetype length = m_contentLength < 0 ? 0 : m_contentLength;
    if (m_buffer.size() < length)
        return m_state;
    m_request.body = m_buffer.first(length);
    finish();
    return m_state;
}

void QZHTTPRequestParser::finish()
{
    m_buffer.clear();
    const bool takesArgs = m_request.method == "GET" || m_request.method == "POST";
    if (takesArgs && m_request.query.contains('='))
        m_request.queryArgs = dictFromArgString(m_request.query);
    if (m_request.method == "POST") {
        const QByteArray type = m_request.header("content-type");
        // The lowered copy serves only for searching. The boundary is cut from the original at the
        // same position, because its case matters when it is matched against the body.
        const QByteArray lower = type.toLower();
        if (lower.startsWith("multipart/form-data")) {
            const qsizetype at = lower.indexOf("boundary=");
            if (at >= 0) {
                QByteArray boundary = type.mid(at + 9);
                const qsizetype semi = boundary.indexOf(';');
                if (semi >= 0)
                    boundary.truncate(semi);
                boundary = boundary.trimmed();
                if (boundary.size() >= 2 && boundary.startsWith('"') && boundary.endsWith('"'))
                    boundary = boundary.mid(1, boundary.size() - 2);
                m_request.formArgs = multipartFormArgs(m_request.body, boundary);
            }
        } else if (m_request.body.contains('=')) {
            m_request.formArgs = dictFromArgString(m_request.body);
        }
    }
    m_state = State::Complete;
}

} // namespace tessaline
