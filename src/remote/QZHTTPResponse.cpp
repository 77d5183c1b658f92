/*
 * Fills in an answer and turns it into the bytes for the connection. The setters replace status,
 * content type and body together but keep headers added earlier; toBytes() then joins everything
 * without changing the object.
 */
#include "remote/QZHTTPResponse.h"

namespace tessaline {

void QZHTTPResponse::setHTML(const QString &page)
{
    m_status = 200;
    m_contentType = kHTMLContentType;
    m_body = page.toUtf8();
}

void QZHTTPResponse::setHTMLData(const QByteArray &page)
{
    m_status = 200;
    m_contentType = kHTMLContentType;
    m_body = page;
}

void QZHTTPResponse::setText(int status, const QString &text)
{
    // The type is reset to HTML here, so a caller that wants plain text must call setContentType()
    // afterwards.
    m_status = status;
    m_contentType = kHTMLContentType;
    m_body = text.toUtf8();
}

QByteArray QZHTTPResponse::reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QByteArray QZHTTPResponse::toBytes() const
{
    // An answer whose status nobody set goes out as 500, not as an invalid status 0.
    const int status = m_status ? m_status : 500;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!m_contentType.isEmpty())
        out += "Content-Type: " + m_contentType + "\r\n";
    for (const auto &h : m_headers)
        out += h.first + ": " + h.second + "\r\n";
    // The length counts the body's UTF-8 bytes, not its characters.
    out += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n";
    out += m_body;
    return out;
}

} // namespace tessaline
