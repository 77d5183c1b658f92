#include "app/integration/QZCloudClient.h"

#include "app/integration/QZCloudCallbackDelegate.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"
#include "foundation/CTUUID.h"
#include "platform/MainThread.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace tessaline {

namespace {

// Shown later on the main thread, never inside a network callback.
void postAlert(const QString &message)
{
    postToMainThread([message] { AlertPresenter::tell(message); });
}

} // namespace

QZCloudClient::QZCloudClient()
    : m_openURL([](const QUrl &url) {
        // Without a browser the sign-in cannot go on unseen: say so, with
        // the address the operator can open elsewhere.
        if (!QDesktopServices::openUrl(url))
            postAlert(QStringLiteral("No web browser could be opened for the sign-in. Open this address in a "
                                     "browser to go on: %1")
                          .arg(url.toString()));
    })
{
    // One connection for the client's life, on the manager: a connection
    // made per reply is freed by whichever thread next tidies the reply's
    // connections, the manager's own network thread included.
    m_finished = QObject::connect(&m_network, &QNetworkAccessManager::finished, &m_network, [this](QNetworkReply *reply) {
        const auto it = m_pending.find(reply);
        if (it == m_pending.end())
            return;
        const Done done = std::move(it.value());
        m_pending.erase(it);
        reply->deleteLater();
        const QByteArray body = reply->readAll();
        const bool ok = reply->error() == QNetworkReply::NoError;
        done(ok, body, ok ? QString() : reply->errorString());
    });
}

QZCloudClient::~QZCloudClient()
{
    // Requests still under way end with the client, telling nobody.
    QObject::disconnect(m_finished);
    // The token and the sign-in state go with the client.
    m_accessToken.fill(QLatin1Char('\0'));
    m_accessToken.clear();
    m_securityid.clear();
    m_fileName.clear();
}

QString QZCloudClient::newSecurityID()
{
    return CTUUID::generateUUIDString();
}

void QZCloudClient::openSignIn(QUrl page, const QString &responseType, const char *clientID, const char *redirectURI)
{
    m_securityid = newSecurityID();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("response_type"), responseType);
    query.addQueryItem(QStringLiteral("client_id"), QLatin1String(clientID));
    query.addQueryItem(QStringLiteral("state"), m_securityid);
    query.addQueryItem(QStringLiteral("redirect_uri"), QLatin1String(redirectURI));
    page.setQuery(query);
    m_openURL(page);
}

void QZCloudClient::authorizeWithCallbackDelegate(QZCloudCallbackDelegate *delegate)
{
    m_callbackDelegate = delegate;
    if (hasAccessToken()) {
        tellDelegate();
        return;
    }
    openAuthorization();
}

void QZCloudClient::removeCallbackIfNecessary(const QZCloudCallbackDelegate *delegate)
{
    if (m_callbackDelegate == delegate)
        m_callbackDelegate = nullptr;
}

void QZCloudClient::tellDelegate()
{
    if (m_callbackDelegate)
        m_callbackDelegate->gotAccessToken(*this);
}

QNetworkRequest QZCloudClient::authorizedRequest(const QUrl &url) const
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Authorization", "Bearer " + m_accessToken.toUtf8());
    return request;
}

void QZCloudClient::send(QNetworkReply *reply,
                         std::function<void(bool ok, const QByteArray &body, const QString &error)> done)
{
    m_pending.insert(reply, std::move(done));
}

void QZCloudClient::uploadFinished(bool ok, const QByteArray &body, const QString &error, const char *successKey)
{
    if (!ok) {
        CTLog::log(QStringLiteral("Upload error: %1").arg(error));
    } else if (QJsonDocument::fromJson(body).object().contains(QLatin1String(successKey))) {
        postUploadSuccess();
        return;
    } else {
        CTLog::log(QStringLiteral("Upload incomplete: \n%1").arg(QString::fromUtf8(body)));
    }
    // The next upload signs in again.
    m_accessToken.clear();
    postUploadFailure();
}

void QZCloudClient::postUploadSuccess()
{
    postAlert(QStringLiteral("Upload Complete!"));
}

void QZCloudClient::postUploadFailure()
{
    postAlert(QStringLiteral("Upload Error!"));
}

void QZCloudClient::postAuthorizationFailure()
{
    postAlert(QStringLiteral("Authorization Error!"));
}

} // namespace tessaline
