/*
 * Carries a Box upload from browser sign-in to the final answer as a chain of asynchronous steps.
 * openAuthorization opens the sign-in page, handleURL checks the redirect and takes its code, and
 * getAccessTokenWithCode trades that for a token and tells the delegate. uploadContentFileName
 * then lists the root folder to find a file of the same name, and uploadContentFileID posts the
 * bytes. The base class holds what the steps share: the sign-in state, the token and the file
 * name. The token must be set before an upload starts, because both upload requests carry it.
 */
#include "app/integration/QZBoxAPIInterface.h"

#include "app/integration/IntegrationStrings.h"
#include "foundation/CTLog.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tessaline {

namespace {

QString base(const char *fixed, const char *variable)
{
    return addressOrOverride(QLatin1String(fixed), variable);
}

// A file name inside a quoted header parameter: no quote or line break can
// end the parameter or the header early.
QByteArray quotedParameter(const QString &name)
{
    QByteArray text = name.toUtf8();
    text.replace('"', '_').replace('\r', '_').replace('\n', '_');
    return text;
}

} // namespace

// openSignIn also creates the state value that handleURL later compares with the redirect.
void QZBoxAPIInterface::openAuthorization()
{
    openSignIn(QUrl(base(kAuthorizeBase, kAuthorizeVariable) + QStringLiteral("/api/oauth2/authorize")),
               QStringLiteral("code"), kClientID, kRedirectURI);
}

// Dropping the state ends this sign-in attempt: a redirect that arrives later has nothing to
// match.
void QZBoxAPIInterface::failAuthorization()
{
    postAuthorizationFailure();
    clearSecurityID();
}

void QZBoxAPIInterface::handleURL(const QUrl &url)
{
    // Returns without touching the state, so a URL meant for something else does not disturb a
    // sign-in under way.
    if (url.scheme() != QLatin1String(kRedirectScheme))
        return;
    QString code;
    bool stateMatched = false;
    for (const QString &piece : url.query(QUrl::FullyDecoded).split(QLatin1Char('&'))) {
        // Takes everything after the first equals sign, so "code=ab=c" yields "ab=c".
        const QString value = piece.section(QLatin1Char('='), 1);
        if (piece.startsWith(QLatin1String("error"))) {
            failAuthorization();
            return;
        }
        if (piece.startsWith(QLatin1String("code")))
            code = value;
        else if (piece.startsWith(QLatin1String("state"))) {
            // The emptiness test matters when no sign-in is pending: without it, an empty state in
            // the redirect would equal the cleared one.
            stateMatched = !securityid().isEmpty() && value == securityid();
            if (!stateMatched)
                break;
        }
    }
    // A redirect must answer the sign-in this console started.
    if (!stateMatched) {
        CTLog::log(QLatin1String(kSecurityMismatch));
        failAuthorization();
        return;
    }
    if (code.isEmpty()) {
        failAuthorization();
        return;
    }
    // The state is used up before the exchange begins, so the same redirect delivered twice fails
    // the second time.
    clearSecurityID();
    getAccessTokenWithCode(code);
}

void QZBoxAPIInterface::getAccessTokenWithCode(const QString &code)
{
    if (code.isEmpty())
        return;
    const QByteArray body = "grant_type=authorization_code&code=" + QUrl::toPercentEncoding(code)
                            + "&client_id=" + kClientID + "&client_secret=" + kClientSecret
                            + "&redirect_uri=" + kRedirectURI;
    QNetworkRequest request(QUrl(base(kAPIBase, kAPIVariable) + QStringLiteral("/oauth2/token")));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(kTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    send(network().post(request, body), [this](bool ok, const QByteArray &answer, const QString &) {
        // A failed request, an answer that is not JSON and a missing access_token all end as an
        // empty token, so one check covers them.
        const QString token =
            ok ? QJsonDocument::fromJson(answer).object().value(QStringLiteral("access_token")).toString() : QString();
        if (token.isEmpty()) {
            postAuthorizationFailure();
            return;
        }
        // The token has to be stored first, since the delegate may start the upload from within
        // this call.
        setAccessToken(token);
        tellDelegate();
    });
}

void QZBoxAPIInterface::uploadContentFileName(const QByteArray &data, const QString &name)
{
    // Kept in the client because uploadContentFileID reads the name from there once the listing
    // has arrived.
    setFileName(name);
    // A file of the same name in the root folder gets a new version.
    QUrl url(base(kAPIBase, kAPIVariable) + QStringLiteral("/2.0/folders/0/items"));
    url.setQuery(QStringLiteral("limit=1000&fields=name"));
    // The bytes and the name are captured by value, as this method returns before the answer
    // comes.
    send(network().get(authorizedRequest(url)), [this, data, name](bool ok, const QByteArray &answer, const QString &) {
        QString fileID;
        if (ok) {
            const QJsonArray entries = QJsonDocument::fromJson(answer).object().value(QStringLiteral("entries")).toArray();
            for (const QJsonValue &entry : entries)
                if (entry.toObject().value(QStringLiteral("name")).toString() == name) {
                    // Going through QVariant accepts an id sent either as a string or as a number.
                    fileID = entry.toObject().value(QStringLiteral("id")).toVariant().toString();
                    break;
                }
        }
        uploadContentFileID(data, fileID);
    });
}

// An empty fileID means no match was found and posts to the address for new files; otherwise the
// id goes into the path and the post becomes a new version of that file.
void QZBoxAPIInterface::uploadContentFileID(const QByteArray &data, const QString &fileID)
{
    const QString path = fileID.isEmpty()
                             ? QStringLiteral("/api/2.0/files/content")
                             : QStringLiteral("/api/2.0/files/%1/content").arg(QString::fromUtf8(QUrl::toPercentEncoding(fileID)));
    const QByteArray boundary = QByteArray::number(QDateTime::currentSecsSinceEpoch());
    QByteArray body = "--" + boundary + "\r\n";
    body += "Content-Disposition:form-data;filename=\"" + quotedParameter(fileName()) + "\";name=\"filename\"\r\n";
    body += "Content-Type:application/octet-stream\r\n\r\n";
    body += data;
    body += "\r\n--" + boundary + "\r\n";
    body += "Content-Disposition:form-data;name=\"folder_id\"\r\n\r\n";
    // Folder 0 is the root, the same folder that uploadContentFileName lists.
    body += "0";
    body += "\r\n--" + boundary + "--\r\n";
    QNetworkRequest request = authorizedRequest(QUrl(base(kUploadBase, kUploadVariable) + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=" + boundary));
    // Cleared only now, because the body above has already taken the name.
    setFileName(QString());
    send(network().post(request, body), [this](bool ok, const QByteArray &answer, const QString &error) {
        // An answer without "entries" counts as a failed upload, and uploadFinished then drops the
        // token.
        uploadFinished(ok, answer, error, "entries");
    });
}

} // namespace tessaline
