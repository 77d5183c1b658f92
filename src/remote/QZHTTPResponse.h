#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tessaline {

// One answer: a status, its content type and further headers, and the body
// that the page writers append to. Written out with a proper status line,
// Content-Length and "Connection: close" (every connection carries one
// request).
// Plain value; any thread.
class QZHTTPResponse
{
public:
    static constexpr const char *kHTMLContentType = "text/html; charset=UTF-8";
    static constexpr const char *kJPEGContentType = "image/jpeg";

    // 0 until someone answers.
    int status() const { return m_status; }
    bool isAnswered() const { return m_status != 0; }
    void setStatus(int status) { m_status = status; }
    const QByteArray &contentType() const { return m_contentType; }
    void setContentType(const QByteArray &type) { m_contentType = type; }
    void addHeader(const QByteArray &name, const QByteArray &value) { m_headers.append({name, value}); }
    void writeData(const QByteArray &bytes) { m_body.append(bytes); }
    const QByteArray &body() const { return m_body; }

    // Status 200, an HTML page.
    void setHTML(const QString &page);
    // Status 200, an HTML page already in UTF-8.
    void setHTMLData(const QByteArray &page);
    // A status with a short UTF-8 text as an HTML body (replaces any body).
    void setText(int status, const QString &text);

    QByteArray toBytes() const;
    static QByteArray reasonPhrase(int status);

private:
    int m_status = 0;
    QByteArray m_contentType;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QByteArray m_body;
};

} // namespace tessaline
