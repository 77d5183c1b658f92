/*
 * Picks the cloud client that a redirect URL belongs to by its scheme and passes the parsed URL
 * on.
 */
#include "app/integration/QZURLHandler.h"

#include "app/integration/QZBoxAPIInterface.h"
#include "app/integration/QZDropboxAPIInterface.h"
#include "foundation/CTLog.h"

#include <QUrl>

namespace tessaline {

void QZURLHandler::handleURL(const QString &text)
{
    const QUrl url(text);
    // As written: QUrl would lower-case it, and schemes compare exactly.
    const QString scheme = text.section(QLatin1Char(':'), 0, 0);
    if (scheme == QLatin1String(QZBoxAPIInterface::kRedirectScheme)) {
        // A redirect that finds no client is dropped, since no sign-in of this run is waiting for
        // it.
        if (QZBoxAPIInterface *box = QZBoxAPIInterface::existingSharedInterface())
            box->handleURL(url);
    } else if (scheme == QLatin1String(QZDropboxAPIInterface::kRedirectScheme)) {
        if (QZDropboxAPIInterface *dropbox = QZDropboxAPIInterface::existingSharedInterface())
            dropbox->handleURL(url);
    } else if (scheme != QLatin1String(kOwnScheme)) {
        // Text without a colon counts as a scheme in full and is logged here.
        CTLog::log(QStringLiteral("Unknown scheme: %1\n").arg(scheme));
    }
}

} // namespace tessaline
