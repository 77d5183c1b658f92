#pragma once

#include "remote/QZHTTPRequest.h"

#include <QByteArray>

namespace tessaline {

// Reads one request from bytes as they arrive, in pieces of any size (one
// byte at a time included). The request line and headers, and the body, each
// have a size limit: a larger announced body is refused as soon as its header
// is read, before any of it arrives. A PUT without a Content-Length ends at
// the first "\ENDDATA\" marker (as companion clients
// send it); bytes after it are not read. Chunked bodies are
// refused. Once complete or failed, further bytes are ignored.
// One connection's; main thread (any single thread).
class QZHTTPRequestParser
{
public:
    struct Limits
    {
        qsizetype maxHeaderBytes = 16 * 1024;
        qsizetype maxBodyBytes = 1024 * 1024;
    };
    enum class State { Incomplete, Complete, Failed };

    static constexpr const char *kEndDataMarker = "\\ENDDATA\\";

    QZHTTPRequestParser() = default;
    explicit QZHTTPRequestParser(Limits limits) : m_limits(limits) {}

    State feed(QByteArrayView bytes);
    State state() const { return m_state; }
    // The status to answer a failed request with (400, 413, 431, 501).
    int errorStatus() const { return m_errorStatus; }
    const QZHTTPRequest &request() const { return m_request; }
    // Whether any byte has come.
    bool hasStarted() const { return m_started; }
    // Whether the request line and headers have all come (the body may not).
    bool headIsComplete() const { return m_headDone || m_state == State::Complete; }

private:
    State fail(int status);
    State parseHead(QByteArrayView head);
    State takeBody();
    void finish();

    Limits m_limits;
    State m_state = State::Incomplete;
    int m_errorStatus = 0;
    bool m_started = false;
    bool m_headDone = false;
    qsizetype m_contentLength = -1; // -1: none announced
    bool m_untilMarker = false;
    qsizetype m_scanFrom = 0;
    qsizetype m_markerScanFrom = 0;
    QByteArray m_buffer;
    QZHTTPRequest m_request;
};

} // namespace tessaline
