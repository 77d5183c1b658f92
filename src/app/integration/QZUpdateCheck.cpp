/*
 * Fetches a version number from a web address and compares it with the local one. checkUpdate
 * starts the request and returns; the manager's finished signal later leads to finished, which
 * judges the answer and chooses the alert. m_reply marks the check in progress and allows one at a
 * time. m_checkUpdateForUser, set at the start, decides whether a failure or an unchanged version
 * is shown to the user.
 */
#include "app/integration/QZUpdateCheck.h"

#include "app/integration/IntegrationStrings.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"
#include "platform/CTNumberText.h"

#include <QDesktopServices>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

namespace tessaline {

QZUpdateCheck::QZUpdateCheck()
    : QZUpdateCheck(Options())
{
}

QZUpdateCheck::QZUpdateCheck(Options options)
    : m_options(std::move(options))
{
    if (!m_options.openURL)
        m_options.openURL = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    // One connection for the checker's life, on the manager: a connection
    // made per reply is freed by whichever thread next tidies the reply's
    // connections, the manager's own network thread included.
    m_finished = QObject::connect(&m_network, &QNetworkAccessManager::finished, &m_network, [this](QNetworkReply *reply) {
        // The manager reports its replies through this one signal, so only the reply of the
        // current check is acted on.
        if (reply == m_reply)
            finished();
    });
}

QZUpdateCheck::~QZUpdateCheck()
{
    // Must come before abort, which emits finished at once: the handler would otherwise run during
    // destruction, could show an alert, and would set m_reply to null before the deleteLater
    // below.
    QObject::disconnect(m_finished);
    if (m_reply) {
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void QZUpdateCheck::checkUpdate(bool forUser)
{
    if (m_reply)
        return; // one check at a time
    m_checkUpdateForUser = forUser;
    QNetworkRequest request(QUrl(overridableURL(QLatin1String(kUpdateURLKey), kUpdateURLVariable)));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A timeout aborts the request, which then arrives in finished as an error like other network
    // failures.
    request.setTransferTimeout(forUser ? kUserTimeoutMs : kLaunchTimeoutMs);
    if (m_options.ssl)
        request.setSslConfiguration(*m_options.ssl);
    m_reply = m_network.get(request);
}

// Gives no value for bytes that are not valid UTF-8. With "0.1" as the local version, "0.2" gives
// true and "0.1" gives false, since equal is not newer.
std::optional<bool> QZUpdateCheck::isNewerVersion(const QByteArray &answer, const QString &localVersion)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(answer);
    if (decoder.hasError())
        return std::nullopt;
    // Compared as single numbers: "5.10" reads as 5.1.
    return floatValue(text) > floatValue(localVersion);
}

void QZUpdateCheck::finished()
{
    QNetworkReply *reply = m_reply;
    // Cleared first, because an alert below may run its own event loop and a new check can then
    // start. The reply is released with deleteLater, as it must not be deleted inside its own
    // finished signal and is still read below.
    m_reply = nullptr;
    reply->deleteLater();
    const QByteArray data = reply->readAll();
    std::optional<bool> newer;
    if (reply->error() == QNetworkReply::NoError && !data.isEmpty())
        newer = isNewerVersion(data, m_options.localVersion);
    // An empty answer or one that is not text also ends here, even when the network reported no
    // error.
    if (!newer) {
        CTLog::log(QStringLiteral("Update check failed: %1").arg(reply->errorString()));
        if (m_checkUpdateForUser)
            postUpdateCheckFailure();
        return;
    }
    // A launch check that finds nothing newer ends without a message.
    if (*newer)
        postUpdateIsAvailable();
    else if (m_checkUpdateForUser)
        postSoftwareIsUpToDate();
}

void QZUpdateCheck::postUpdateIsAvailable()
{
    AlertRequest request;
    request.style = AlertRequest::Style::Informational;
    request.messageText = QStringLiteral("A Newer Version is Available.");
    request.informativeText = QStringLiteral("Would you like to open your browser to get the latest version?");
    if (!m_checkUpdateForUser)
        request.informativeText += QStringLiteral("\n\n(To skip checking for updates, use Preferences)");
    request.buttonTitles = {QStringLiteral("Yes"), QStringLiteral("No")};
    // The result is the index of the chosen button, so "Yes" must stay first in buttonTitles.
    if (AlertPresenter::current()->runModal(request) == 0)
        m_options.openURL(QUrl(integrationString(QLatin1String(kDownloadURLKey))));
}

void QZUpdateCheck::postSoftwareIsUpToDate()
{
    AlertPresenter::tell(QStringLiteral("Your software is up to date."));
}

void QZUpdateCheck::postUpdateCheckFailure()
{
    AlertPresenter::tell(QStringLiteral("Could not connect to check status."),
                         QStringLiteral("Be sure that you have an internet connection and try again."));
}

} // namespace tessaline
