#pragma once

#include <QByteArray>
#include <QHash>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkReply;
class QNetworkRequest;

namespace tessaline {

class QZCloudCallbackDelegate;

// What the two cloud services' clients share: authorisation through the
// user's browser with a one-time state that the redirect must carry back, the
// access token (kept in memory only, never logged, forgotten after a failed
// upload and at release), the upload answer and the alerts.
// Main thread (requests complete on it).
class QZCloudClient
{
public:
    static constexpr const char *kSecurityMismatch = "OAuth security mismatch error";

    virtual ~QZCloudClient();
    QZCloudClient(const QZCloudClient &) = delete;
    QZCloudClient &operator=(const QZCloudClient &) = delete;

    // With a token the delegate hears at once; otherwise the sign-in opens.
    void authorizeWithCallbackDelegate(QZCloudCallbackDelegate *delegate);
    void removeCallbackIfNecessary(const QZCloudCallbackDelegate *delegate);
    // The redirect back from the service; URLs of other schemes are ignored.
    virtual void handleURL(const QUrl &url) = 0;
    // Starts the upload of a show's bytes under the file name.
    virtual void uploadContentFileName(const QByteArray &data, const QString &fileName) = 0;

    const QString &securityid() const { return m_securityid; }
    bool hasAccessToken() const { return !m_accessToken.isEmpty(); }
    const QString &fileName() const { return m_fileName; }
    QZCloudCallbackDelegate *callbackDelegate() const { return m_callbackDelegate; }
    bool isBusy() const { return !m_pending.isEmpty(); }

    // Opens the sign-in page (the desktop's browser unless replaced).
    void setURLOpener(std::function<void(const QUrl &)> opener) { m_openURL = std::move(opener); }

    void postUploadSuccess();
    void postUploadFailure();
    void postAuthorizationFailure();

protected:
    QZCloudClient();
    virtual void openAuthorization() = 0;
    // Opens the service's sign-in page in the browser with a fresh one-time
    // state; the service answers at the redirect URI with the response type.
    void openSignIn(QUrl page, const QString &responseType, const char *clientID, const char *redirectURI);
    static QString newSecurityID();
    void setAccessToken(const QString &token) { m_accessToken = token; }
    void clearSecurityID() { m_securityid.clear(); }
    void setFileName(const QString &name) { m_fileName = name; }
    void tellDelegate();
    // A request with the bearer token.
    QNetworkRequest authorizedRequest(const QUrl &url) const;
    // Sends and calls done with the answer's body and whether it arrived.
    void send(QNetworkReply *reply, std::function<void(bool ok, const QByteArray &body, const QString &error)> done);
    // Ends an upload: success when the answer's JSON has the key.
    void uploadFinished(bool ok, const QByteArray &body, const QString &error, const char *successKey);
    QNetworkAccessManager &network() { return m_network; }

private:
    QNetworkAccessManager m_network;
    QZCloudCallbackDelegate *m_callbackDelegate = nullptr; // not owned; removes itself
    QString m_securityid;
    QString m_accessToken;
    QString m_fileName;
    std::function<void(const QUrl &)> m_openURL;
    using Done = std::function<void(bool ok, const QByteArray &body, const QString &error)>;
    // Each request under way and who hears its answer.
    QHash<QNetworkReply *, Done> m_pending;
    QMetaObject::Connection m_finished;
};

} // namespace tessaline
