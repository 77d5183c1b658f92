#pragma once

#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;

namespace tessaline {

// Asks our web server for the newest version number and tells the user when
// it is newer than this program. The request runs in the background (start-up
// never waits for it) with normal TLS verification: a certificate that does
// not verify fails the check. A failed check that the user asked for shows
// the failure alert; one made at launch is only logged. Alerts go through the
// alert interface.
// Main thread.
class QZUpdateCheck
{
public:
    static constexpr const char *kDisableUpdateCheckKey = "disable_update_check";
    static constexpr const char *kUpdateURLKey = "update_url";
    static constexpr const char *kDownloadURLKey = "download_url";
    // Test-only: where the check asks instead of our server.
    static constexpr const char *kUpdateURLVariable = "TESSALINE_UPDATE_URL";
    static constexpr const char *kLocalVersion = "0.1";
    static constexpr int kUserTimeoutMs = 10000;
    static constexpr int kLaunchTimeoutMs = 3000;

    struct Options
    {
        // Extra trust (a test's certificate); the system's by default.
        std::optional<QSslConfiguration> ssl;
        // Opens the download page (the desktop's browser by default).
        std::function<void(const QUrl &)> openURL;
        QString localVersion = QLatin1String(kLocalVersion);
    };

    QZUpdateCheck();
    explicit QZUpdateCheck(Options options);
    ~QZUpdateCheck();
    QZUpdateCheck(const QZUpdateCheck &) = delete;
    QZUpdateCheck &operator=(const QZUpdateCheck &) = delete;

    // Starts a check and returns; forUser: asked from the menu.
    void checkUpdate(bool forUser);
    bool isChecking() const { return m_reply != nullptr; }

    void postUpdateIsAvailable();
    void postSoftwareIsUpToDate();
    void postUpdateCheckFailure();

    // Whether the answer names a newer version; nothing when it is no text.
    static std::optional<bool> isNewerVersion(const QByteArray &answer, const QString &localVersion);

private:
    void finished();

    Options m_options;
    QNetworkAccessManager m_network;
    QNetworkReply *m_reply = nullptr; // owned by m_network until finished
    QMetaObject::Connection m_finished;
    bool m_checkUpdateForUser = false;
};

} // namespace tessaline
