#pragma once

#include "remote/QZHTTPForms.h"

#include <QString>

namespace tessaline {

class QZHTTPResponse;

// What answers the sharing server's requests: each operation writes the whole
// answer into the response (the "file handle"); the server sends it and closes
// the connection. Only the plain GET is required; respondsTo() tells which of
// the others an answerer implements.
// Main thread.
class QZNetSharingDelegate
{
public:
    enum class Operation { GET, GETArgs, POST, PUT };

    virtual ~QZNetSharingDelegate() = default;
    virtual bool respondsTo(Operation operation) const { return operation == Operation::GET; }

    virtual void writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &path) = 0;
    virtual void writeSharingDataToFileHandleForGETRequestArgs(QZHTTPResponse &, const QString &, const QZHTTPArgs &) {}
    // args is null when the request carried no form.
    virtual void writeSharingDataToFileHandleForPOSTRequestArgs(QZHTTPResponse &, const QString &, const QZHTTPArgs *) {}
    virtual void writeSharingDataToFileHandleForPUTRequestDataString(QZHTTPResponse &, const QString &, const QString &) {}
};

} // namespace tessaline
