// A peer decides where its request's head ends and how long its body is, and
// how the bytes are cut into reads. Wherever the cuts fall (several, chosen
// by the input), the parser must end in the same state with the same head
// and body, know the head is complete once it is (and never forget it), take
// exactly the announced body, and the same-site check must read any head.
#include "remote/QZHTTPRequestParser.h"
#include "remote/QZNetSharingController.h"
#include "remote/QZNetSharingDelegate.h"

#include <QByteArray>
#include <QHostAddress>

#include <cstdint>
#include <cstdlib>

using namespace tessaline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4 || size > 64 * 1024)
        return 0;
    // Three cut sizes, taken in turn.
    const qsizetype steps[3] = {1 + data[0] % 7, 1 + data[1] % 61, 1 + data[2] % 509};
    const bool put = data[3] & 1;
    QByteArray bytes(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));
    if (put)
        bytes.prepend("PUT /x HTTP/1.1\r\n");
    QZHTTPRequestParser::Limits limits;
    limits.maxHeaderBytes = 1024;
    limits.maxBodyBytes = 4096;

    QZHTTPRequestParser whole(limits);
    whole.feed(bytes);
    QZHTTPRequestParser pieces(limits);
    bool headSeen = false;
    int turn = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype n = qMin(steps[turn++ % 3], bytes.size() - at);
        pieces.feed(QByteArrayView(bytes).sliced(at, n));
        at += n;
        if (headSeen && !pieces.headIsComplete())
            std::abort();
        headSeen = pieces.headIsComplete();
    }
    if (whole.state() != pieces.state() || whole.errorStatus() != pieces.errorStatus()
        || (whole.state() != QZHTTPRequestParser::State::Failed && whole.headIsComplete() != pieces.headIsComplete()))
        std::abort();
    if (whole.state() != QZHTTPRequestParser::State::Complete)
        return 0;
    const QZHTTPRequest &a = whole.request();
    const QZHTTPRequest &b = pieces.request();
    if (!whole.headIsComplete() || a.method != b.method || a.target != b.target || a.headers != b.headers
        || a.body != b.body || a.body.size() > limits.maxBodyBytes + 16)
        std::abort();
    const QByteArray length = a.header("content-length");
    if (!length.isEmpty() && a.body.size() != length.toLongLong())
        std::abort();

    QZNetSharingController server(nullptr, 0);
    server.mayRunCommands(a, QHostAddress(QHostAddress::LocalHost));
    return 0;
}
