#pragma once

#include "app/integration/SharedCloudClient.h"

namespace tessaline {

// Uploads a show to Box: sign-in with the authorisation-code grant in the
// user's browser, the code exchanged for a token, then the show's file data
// sent as a new file in the root folder, or as a new version of the file of
// that name when there is one.
// Main thread.
class QZBoxAPIInterface final : public SharedCloudClient<QZBoxAPIInterface>
{
public:
    static constexpr const char *kClientID = "k3v9wq2mzt7hx4pl0dr8ne5cyb6fj1us";
    static constexpr const char *kClientSecret = "Qm7rT2xW9pLk4VbN8cYd3HsF6gJz1KaE";
    static constexpr const char *kRedirectScheme = "box-k3v9wq2mzt7hx4pl0dr8ne5cyb6fj1us";
    static constexpr const char *kRedirectURI = "box-k3v9wq2mzt7hx4pl0dr8ne5cyb6fj1us://box_redirect";
    static constexpr int kTimeoutMs = 3000;
    // The service's addresses; the environment variables are for tests only.
    static constexpr const char *kAuthorizeBase = "https://account.box.com";
    static constexpr const char *kAPIBase = "https://api.box.com";
    static constexpr const char *kUploadBase = "https://upload.box.com";
    static constexpr const char *kAuthorizeVariable = "TESSALINE_BOX_AUTHORIZE_URL";
    static constexpr const char *kAPIVariable = "TESSALINE_BOX_API_URL";
    static constexpr const char *kUploadVariable = "TESSALINE_BOX_UPLOAD_URL";

    QZBoxAPIInterface() = default;

    static QZBoxAPIInterface &sharedQZBoxAPIInterface() { return sharedInterface(); }
    static void releaseSharedQZBoxAPIInterface() { releaseSharedInterface(); }

    void handleURL(const QUrl &url) override;
    void uploadContentFileName(const QByteArray &data, const QString &fileName) override;
    void getAccessTokenWithCode(const QString &code);

private:
    void openAuthorization() override;
    void failAuthorization();
    void uploadContentFileID(const QByteArray &data, const QString &fileID);
};

} // namespace tessaline
