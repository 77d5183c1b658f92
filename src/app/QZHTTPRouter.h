#pragma once

#include "remote/QZNetSharingDelegate.h"

#include <QString>

#include <functional>
#include <vector>

namespace tessaline {

class QZNetSharingWindow;

// Routes each request of the sharing server to the window that its path
// names ("/<window title>/<page>"), the front-most window first, and serves
// the gateway page for "/" that lists the windows. The path arrives decoded
// once and is not decoded again, so a title holding "%" still matches.
// Main thread.
class QZHTTPRouter : public QZNetSharingDelegate
{
public:
    using Windows = std::function<std::vector<QZNetSharingWindow *>()>;

    QZHTTPRouter(Windows windows, std::function<QString()> netSharingAddress);

    bool respondsTo(Operation) const override { return true; }
    void writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &path) override;
    void writeSharingDataToFileHandleForGETRequestArgs(QZHTTPResponse &handle, const QString &path,
                                                       const QZHTTPArgs &args) override;
    void writeSharingDataToFileHandleForPOSTRequestArgs(QZHTTPResponse &handle, const QString &path,
                                                        const QZHTTPArgs *args) override;
    void writeSharingDataToFileHandleForPUTRequestDataString(QZHTTPResponse &handle, const QString &name,
                                                             const QString &data) override;

    QByteArray sharingGatewayHTMLData() const;
    // The window a request names, or none.
    QZNetSharingWindow *windowForPath(const QString &path, Operation operation) const;

private:
    Windows m_windows;
    std::function<QString()> m_address;
};

} // namespace tessaline
