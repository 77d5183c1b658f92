/*
 * Finds the window that a request's path names and passes the request on to it, with the path
 * unchanged. The four write methods differ in the operation they look up and in their answer when
 * no window matches: 404 for both kinds of GET, 400 for POST and PUT. The window list is fetched
 * again for each lookup, so opened, closed or renamed windows count at once. The path "/" gets the
 * gateway page instead, except for PUT.
 */
#include "app/QZHTTPRouter.h"

#include "foundation/CTTextConversions.h"
#include "remote/QZHTTPForms.h"
#include "remote/QZHTTPResponse.h"
#include "remote/QZNetSharingController.h"
#include "remote/QZNetSharingWindow.h"

namespace tessaline {

namespace {

// The path without its first character and without the extension of its
// last component: "/Cues/window.html" names "Cues/window".
QString targetName(const QString &path)
{
    QString name = path.mid(1);
    const qsizetype slash = name.lastIndexOf(u'/');
    // A dot counts only after the last slash: "/v1.2/page" gives "v1.2/page" whole, because its
    // dot is at 2 and its slash at 4. Without a slash or a dot both are -1 and nothing is cut.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > slash)
        name.truncate(dot);
    return name;
}

void answerNotFound(QZHTTPResponse &handle)
{
    handle.setText(404, QString::fromLatin1(QZNetSharingController::kNotFound));
}

void answerBadRequest(QZHTTPResponse &handle)
{
    handle.setText(400, QString::fromLatin1(QZNetSharingController::kBadRequest));
}

} // namespace

QZHTTPRouter::QZHTTPRouter(Windows windows, std::function<QString()> netSharingAddress)
    : m_windows(std::move(windows))
    , m_address(std::move(netSharingAddress))
{
}

// The first match wins, so of two windows with the same title the one earlier in the list gets the
// request. Windows that do not support the operation are passed over and do not block a later one.
QZNetSharingWindow *QZHTTPRouter::windowForPath(const QString &path, Operation operation) const
{
    const QString target = targetName(path);
    for (QZNetSharingWindow *window : m_windows()) {
        if (!window->respondsTo(operation))
            continue;
        const QString title = window->sharingWindowTitle();
        // An empty title is a prefix of every target, so it would claim a path such as "//page".
        if (title.isEmpty())
            continue;
        // A page below the title; a GET with arguments may also name the
        // title alone ("/Show?cmdline=..."). The remote page sends its
        // commands to its show's pages, so both reach the show.
        const bool below = target.startsWith(title) && target.mid(title.size()).startsWith(u'/');
        // The raw path is compared too, because targetName takes the end of a dotted title for an
        // extension: "/Act 1.5" becomes "Act 1" and would miss the window "Act 1.5". The slash
        // that a page needs after the title keeps "/Show 2/window.html" away from the window
        // "Show".
        const bool named = target == title || path.mid(1) == title;
        if (below || (operation == Operation::GETArgs && named))
            return window;
    }
    return nullptr;
}

QByteArray QZHTTPRouter::sharingGatewayHTMLData() const
{
    QString page = QStringLiteral("<html><head><title>QZ HTTP</title></head><body><h2>Choose a window:<BR>");
    for (QZNetSharingWindow *window : m_windows()) {
        if (!window->respondsTo(Operation::GET))
            continue;
        const QString title = window->sharingWindowTitle();
        // The title is needed in two forms: percent-encoded inside the link, HTML-escaped as the
        // visible text.
        const QString encoded = urlEncodeAlphanumeric(title);
        page += QStringLiteral("<a href=\"") + encoded;
        if (window->hasMainPage())
            page += QStringLiteral("/window.html");
        page += QStringLiteral("\">") + title.toHtmlEscaped();
        // This closes the page link and opens a second one for the PDF, which the common closing
        // tag below then ends.
        if (window->hasPDF())
            page += QStringLiteral("(html)</a> or <a href=\"") + encoded + QStringLiteral("/image.pdf\">(pdf)");
        page += QStringLiteral("</a>");
        if (window->addsSharingLinks())
            window->addSharingLinksToStringNetsharingAddressWindowTitle(page, m_address(), QString());
        page += QStringLiteral("<BR>");
    }
    page += QStringLiteral("</body></html>");
    return page.toUtf8();
}

void QZHTTPRouter::writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &path)
{
    if (path == QLatin1String("/")) {
        handle.setStatus(200);
        handle.setContentType(QZHTTPResponse::kHTMLContentType);
        handle.writeData(sharingGatewayHTMLData());
    } else if (QZNetSharingWindow *window = windowForPath(path, Operation::GET)) {
        window->writeSharingDataToFileHandleForGETRequest(handle, path);
    } else {
        answerNotFound(handle);
    }
}

void QZHTTPRouter::writeSharingDataToFileHandleForGETRequestArgs(QZHTTPResponse &handle, const QString &path,
                                                                 const QZHTTPArgs &args)
{
    // The gateway page takes no arguments, so they are dropped here.
    if (path == QLatin1String("/"))
        writeSharingDataToFileHandleForGETRequest(handle, path);
    else if (QZNetSharingWindow *window = windowForPath(path, Operation::GETArgs))
        window->writeSharingDataToFileHandleForGETRequestArgs(handle, path, args);
    else
        answerNotFound(handle);
}

void QZHTTPRouter::writeSharingDataToFileHandleForPOSTRequestArgs(QZHTTPResponse &handle, const QString &path,
                                                                  const QZHTTPArgs *args)
{
    if (path == QLatin1String("/"))
        writeSharingDataToFileHandleForGETRequest(handle, path);
    else if (QZNetSharingWindow *window = windowForPath(path, Operation::POST))
        window->writeSharingDataToFileHandleForPOSTRequestArgs(handle, path, args);
    else
        answerBadRequest(handle);
}

void QZHTTPRouter::writeSharingDataToFileHandleForPUTRequestDataString(QZHTTPResponse &handle, const QString &name,
                                                                       const QString &data)
{
    // There is no gateway case: "/" leaves an empty target, which matches no window, and so gets
    // the 400.
    if (QZNetSharingWindow *window = windowForPath(name, Operation::PUT))
        window->writeSharingDataToFileHandleForPUTRequestDataString(handle, name, data);
    else
        answerBadRequest(handle);
}

} // namespace tessaline
