#pragma once

#include "app/integration/SharedCloudClient.h"

namespace tessaline {

// Uploads a show to Dropbox: sign-in with the token grant in the user's
// browser (the token comes back in the redirect's fragment), then the show's
// file data added to the app's folder, renamed by the service on a clash.
// Main thread.
class QZDropboxAPIInterface final : public SharedCloudClient<QZDropboxAPIInterface>
{
public:
    static constexpr const char *kAppKey = "r7bxk2mwq9zfyt5";
    static constexpr const char *kRedirectScheme = "db-r7bxk2mwq9zfyt5-cues";
    static constexpr const char *kRedirectURI = "db-r7bxk2mwq9zfyt5-cues://dropbox_redirect";
    // The service's addresses; the environment variables are for tests only.
    static constexpr const char *kAuthorizeBase = "https://www.dropbox.com";
    static constexpr const char *kContentBase = "https://content.dropboxapi.com";
    static constexpr const char *kAuthorizeVariable = "TESSALINE_DROPBOX_AUTHORIZE_URL";
    static constexpr const char *kContentVariable = "TESSALINE_DROPBOX_CONTENT_URL";

    QZDropboxAPIInterface() = default;

    static QZDropboxAPIInterface &sharedQZDropboxAPIInterface() { return sharedInterface(); }
    static void releaseSharedQZDropboxAPIInterface() { releaseSharedInterface(); }

    void handleURL(const QUrl &url) override;
    void uploadContentFileName(const QByteArray &data, const QString &fileName) override;

private:
    void openAuthorization() override;
};

} // namespace tessaline
