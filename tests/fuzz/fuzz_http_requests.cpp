// Raw request bytes from any peer on the network: fed whole and in pieces cut
// where the input says, the parser must end in one state with the same
// request, stay within its limits, and never crash or grow without bound.
// A complete request then goes through the server's answer path.
#include "remote/QZHTTPRequestParser.h"
#include "remote/QZHTTPResponse.h"
#include "remote/QZNetSharingController.h"
#include "remote/QZNetSharingDelegate.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

using namespace tessaline;

namespace {

struct EchoDelegate : QZNetSharingDelegate
{
    bool respondsTo(Operation) const override { return true; }
    void writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &path) override
    {
        handle.setHTML(path);
    }
    void writeSharingDataToFileHandleForPOSTRequestArgs(QZHTTPResponse &handle, const QString &,
                                                        const QZHTTPArgs *args) override
    {
        handle.setHTML(args ? args->keys().join(u',') : QString());
    }
    void writeSharingDataToFileHandleForPUTRequestDataString(QZHTTPResponse &handle, const QString &name,
                                                             const QString &data) override
    {
        handle.setHTML(name + data);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    // The first byte chooses the piece size of the second feeding.
    const qsizetype step = 1 + data[0] % 17;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QZHTTPRequestParser::Limits limits;
    limits.maxHeaderBytes = 2048;
    limits.maxBodyBytes = 8192;

    QZHTTPRequestParser whole(limits);
    whole.feed(bytes);
    QZHTTPRequestParser pieces(limits);
    for (qsizetype at = 0; at < bytes.size(); at += step)
        pieces.feed(QByteArrayView(bytes).sliced(at, qMin(step, bytes.size() - at)));

    if (whole.state() != pieces.state() || whole.errorStatus() != pieces.errorStatus())
        std::abort();
    if (whole.state() != QZHTTPRequestParser::State::Complete)
        return 0;
    const QZHTTPRequest &a = whole.request();
    const QZHTTPRequest &b = pieces.request();
    if (a.method != b.method || a.path != b.path || a.body != b.body || a.formArgs != b.formArgs
        || a.queryArgs != b.queryArgs || a.body.size() > limits.maxBodyBytes + 16)
        std::abort();

    EchoDelegate delegate;
    QZNetSharingController server(&delegate, 0);
    QZHTTPResponse response;
    server.answerRequest(a, response);
    if (!response.isAnswered() || !response.toBytes().startsWith("HTTP/1.1 "))
        std::abort();
    return 0;
}
