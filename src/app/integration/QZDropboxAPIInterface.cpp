/*
 * Runs the Dropbox end of a show upload, from sign-in page to file post. The sign-in address is
 * opened first; the answer arrives later as a redirect passed to handleURL, which checks the state
 * value against the security ID of the pending sign-in. When they match, the token is stored and
 * the delegate is told, and the delegate can then start the upload with that token. The security
 * ID is cleared on each way out of handleURL once the scheme has matched, so one sign-in accepts
 * one answer.
 */
#include "app/integration/QZDropboxAPIInterface.h"

#include "app/integration/IntegrationStrings.h"
#include "foundation/CTLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tessaline {

void QZDropboxAPIInterface::openAuthorization()
{
    openSignIn(QUrl(addressOrOverride(QLatin1String(kAuthorizeBase), kAuthorizeVariable) + QStringLiteral("/1/oauth2/authorize")),
               QStringLiteral("token"), kAppKey, kRedirectURI);
}

void QZDropboxAPIInterface::handleURL(const QUrl &url)
{
    if (url.scheme() != QLatin1String(kRedirectScheme))
        return;
    const QString fragment = url.fragment(QUrl::FullyDecoded);
    if (fragment.isEmpty()) {
        clearSecurityID();
        return;
    }
    QString token;
    bool stateSeen = false;
    bool stateMatched = false;
    for (const QString &piece : fragment.split(QLatin1Char('&'))) {
        if (piece.startsWith(QLatin1String("error")))
            break;
        // Takes what follows the first "=", so a value that holds the sign itself stays whole:
        // "access_token=ab=cd" gives "ab=cd".
        const QString value = piece.section(QLatin1Char('='), 1);
        if (piece.startsWith(QLatin1String("access_token")))
            token = value;
        else if (piece.startsWith(QLatin1String("state"))) {
            stateSeen = true;
            // An empty security ID matches nothing; otherwise a redirect with an empty state would
            // pass while no sign-in is pending.
            stateMatched = !securityid().isEmpty() && value == securityid();
            if (!stateMatched)
                break;
        }
    }
    // A token is taken only from the sign-in this console started.
    if ((stateSeen || !token.isEmpty()) && !stateMatched) {
        CTLog::log(QLatin1String(kSecurityMismatch));
        clearSecurityID();
        return;
    }
    if (!token.isEmpty()) {
        // The token must be stored before the delegate is told, because an upload started from
        // there builds an authorized request.
        setAccessToken(token);
        tellDelegate();
    }
    clearSecurityID();
}

void QZDropboxAPIInterface::uploadContentFileName(const QByteArray &data, const QString &name)
{
    setFileName(name);
    QNetworkRequest request = authorizedRequest(
        QUrl(addressOrOverride(QLatin1String(kContentBase), kContentVariable) + QStringLiteral("/2/files/upload")));
    // Built as JSON, so no file name can change the request's other fields.
    const QJsonObject argument{{QStringLiteral("path"), QLatin1Char('/') + name},
                               {QStringLiteral("mode"), QStringLiteral("add")},
                               {QStringLiteral("autorename"), true},
                               {QStringLiteral("mute"), false}};
    // Compact form keeps the JSON on one line, as a header value must be. For the name
    // "Demo.qzcues" the path field reads "/Demo.qzcues".
    request.setRawHeader("Dropbox-API-Arg", QJsonDocument(argument).toJson(QJsonDocument::Compact));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    setFileName(QString());
    send(network().post(request, data), [this](bool ok, const QByteArray &answer, const QString &error) {
        uploadFinished(ok, answer, error, "rev");
    });
}

} // namespace tessaline
