// Both cloud clients against a fake sign-in and upload server on 127.0.0.1;
// the test plays the browser, following the sign-in page to its redirect and
// handing that to the program's URL handler as the desktop would.
#include "app/integration/QZBoxAPIInterface.h"
#include "app/integration/QZCloudCallbackDelegate.h"
#include "app/integration/QZDropboxAPIInterface.h"
#include "app/integration/QZURLHandler.h"

#include "app/AppTestSupport.h"
#include "app/LoopbackWebServer.h"
#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// The token the fake server hands out. The tests also search the log for it, where it must not
// appear.
constexpr const char *kToken = "T0KEN-s3cr3t";
// What the show uploads. Dropbox gets it as the whole request body, Box as one part of a larger
// one, hence the equality check there and the contains check here.
constexpr const char *kShowBytes = "<qzcues>show bytes</qzcues>";

// A show that uploads itself once it hears of a token.
struct UploadingShow : QZCloudCallbackDelegate
{
    // Starts the upload from inside the callback, so a test calls authorizeWithCallbackDelegate()
    // and the rest follows. It also runs when the client already holds a token.
    void gotAccessToken(QZCloudClient &client) override
    {
        ++tokens;
        client.uploadContentFileName(kShowBytes, QStringLiteral("Gala.qzcues"));
    }
    // Counts the callbacks; zero after a refused redirect proves that no token was passed on.
    int tokens = 0;
};

// Both clients talk to one local server: answer() plays the two services, browse() plays the user,
// and show is the document being uploaded. The members record what happened so a test can check it
// afterwards.
class CloudUpload : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Each variable replaces one of the clients' service addresses with the local server, so
        // their requests end up in answer().
        for (const char *variable : {QZBoxAPIInterface::kAuthorizeVariable, QZBoxAPIInterface::kAPIVariable,
                                     QZBoxAPIInterface::kUploadVariable, QZDropboxAPIInterface::kAuthorizeVariable,
                                     QZDropboxAPIInterface::kContentVariable})
            qputenv(variable, server.baseURL().toUtf8());
    }
    void TearDown() override
    {
        // The clients are shared by the whole process. Releasing them keeps a token or a waiting
        // sign-in out of the next test, and it happens while show and server, which they were
        // given, still exist.
        QZBoxAPIInterface::releaseSharedQZBoxAPIInterface();
        QZDropboxAPIInterface::releaseSharedQZDropboxAPIInterface();
        AppTest::TearDown();
    }
    // Chooses the reply by path alone; a path no branch knows gets a 404. The reply to an upload
    // uses uploadStatus, so a test can make it fail.
    WebResponse answer(const WebRequest &request)
    {
        const QUrl url(QString::fromUtf8(request.target));
        const QUrlQuery query(url);
        const QString path = url.path();
        // Box's sign-in returns a code in the query, which the client must still exchange at
        // /oauth2/token. The state is echoed as received, because the client compares it with its
        // own.
        if (path == QLatin1String("/api/oauth2/authorize"))
            return redirect(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)
                            + QStringLiteral("?code=C0DE&state=") + query.queryItemValue(QStringLiteral("state")));
        // Dropbox's sign-in returns the token itself, in the fragment after the #, so there is no
        // exchange step.
        if (path == QLatin1String("/1/oauth2/authorize"))
            return redirect(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)
                            + QStringLiteral("#access_token=%1&token_type=bearer&state=%2")
                                  .arg(QLatin1String(kToken), query.queryItemValue(QStringLiteral("state"))));
        if (path == QLatin1String("/oauth2/token"))
            return {200, QByteArray("{\"access_token\":\"") + kToken + "\"}", "application/json"};
        if (path == QLatin1String("/2.0/folders/0/items"))
            return {200, listing, "application/json"};
        // Covers both forms of upload: files/77/content for a new version and files/content for a
        // new file.
        if (path.startsWith(QLatin1String("/api/2.0/files/")))
            return {uploadStatus, "{\"entries\":[{\"id\":\"77\"}]}", "application/json"};
        if (path == QLatin1String("/2/files/upload"))
            return {uploadStatus, "{\"name\":\"Gala.qzcues\",\"rev\":\"1a\"}", "application/json"};
        return {404, {}};
    }
    // Sends the target as the body of a 200 reply and not as an HTTP redirect, since the target
    // has the program's own scheme, which a network request cannot follow. browse() reads it from
    // the body.
    WebResponse redirect(const QString &location)
    {
        redirects << location;
        return {200, location.toUtf8()};
    }
    // The browser: loads the sign-in page, which sends it to the redirect.
    void browse(const QUrl &url)
    {
        QNetworkAccessManager browser;
        QNetworkReply *reply = browser.get(QNetworkRequest(url));
        ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }));
        QZURLHandler::handleURL(QString::fromUtf8(reply->readAll()));
        delete reply;
    }
    // Returns the first recorded request whose target starts with the prefix, or null. The pointer
    // leads into server.requests, so it holds only while that entry stays in place.
    const WebRequest *request(const QString &pathPrefix) const
    {
        for (const WebRequest &r : server.requests)
            if (r.target.startsWith(pathPrefix.toUtf8()))
                return &r;
        return nullptr;
    }
    QString logText() const
    {
        QFile log(CTLog::sharedCTLog()->log_file_path());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    // The handler reads listing and uploadStatus when a request arrives, so a test can change the
    // next reply by assigning to them, even though they are declared after the server.
    LoopbackWebServer server{[this](const WebRequest &r) { return answer(r); }};
    // Gala.qzcues is the name the show uploads under, so its id 77 must appear in the upload path;
    // the other entry is there to be passed over.
    QByteArray listing = "{\"entries\":[{\"name\":\"Other\",\"id\":\"5\"},{\"name\":\"Gala.qzcues\",\"id\":\"77\"}]}";
    int uploadStatus = 200;
    QStringList redirects;
    // Sign-in addresses the clients wanted to open in a browser. Its size tells how many sign-ins
    // were started.
    QList<QUrl> opened;
    UploadingShow show;
};

TEST_F(CloudUpload, BoxSignsInThenUploadsANewVersionOfTheSameFile)
{
    QZBoxAPIInterface &box = QZBoxAPIInterface::sharedQZBoxAPIInterface();
    // Records the address where a real browser would be started; browse() then loads it.
    box.setURLOpener([this](const QUrl &url) { opened << url; });
    box.authorizeWithCallbackDelegate(&show);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("client_id")), QLatin1String(QZBoxAPIInterface::kClientID));
    browse(opened[0]);
    // The alert ends a long chain: code, token, callback, folder listing, upload. Waiting for it
    // means all the requests checked below have been made.
    ASSERT_TRUE(waitFor([&] { return alerts->asked.contains(QStringLiteral("Upload Complete!")); }));

    const WebRequest *token = request(QStringLiteral("/oauth2/token"));
    ASSERT_TRUE(token);
    // The code from the redirect has to come back in the exchange for the token.
    EXPECT_TRUE(token->body.startsWith("grant_type=authorization_code&code=C0DE&client_id="));
    EXPECT_EQ(token->headers.value("content-type"), "application/x-www-form-urlencoded");
    const WebRequest *upload = request(QStringLiteral("/api/2.0/files/77/content"));
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->headers.value("authorization"), QByteArray("Bearer ") + kToken);
    EXPECT_TRUE(upload->body.contains(QByteArray("filename=\"Gala.qzcues\"")));
    EXPECT_TRUE(upload->body.contains(kShowBytes));
    // The state serves one sign-in and is empty once that has gone through.
    EXPECT_TRUE(box.securityid().isEmpty());

    // The next upload needs no sign-in; with no file of that name it is a new file.
    listing = "{\"entries\":[]}";
    box.authorizeWithCallbackDelegate(&show);
    // Checked without waiting: with a token held, the callback runs inside the call itself, taking
    // the count from 1 to 2 while no second address is opened.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(show.tokens, 2);
    // The earlier files/77/content does not start with this prefix, so only the new upload can
    // match. Waiting until the client is idle lets the reply arrive before the test ends.
    ASSERT_TRUE(waitFor([&] { return request(QStringLiteral("/api/2.0/files/content")) != nullptr && !box.isBusy(); }));
    EXPECT_FALSE(logText().contains(QLatin1String(kToken)));
}

TEST_F(CloudUpload, BoxRefusesARedirectWithAnotherState)
{
    QZBoxAPIInterface &box = QZBoxAPIInterface::sharedQZBoxAPIInterface();
    box.setURLOpener([this](const QUrl &url) { opened << url; });
    box.authorizeWithCallbackDelegate(&show);
    const QString scheme = QLatin1String(QZBoxAPIInterface::kRedirectScheme);
    // One redirect with a wrong state and one with none: both must end in the same error, the
    // second even after the first was refused.
    for (const QString &query : {QStringLiteral("code=C0DE&state=forged"), QStringLiteral("code=C0DE")}) {
        alerts->asked.clear();
        QZURLHandler::handleURL(scheme + QStringLiteral("://box_redirect?") + query);
        ASSERT_TRUE(waitFor([&] { return !alerts->asked.isEmpty(); }));
        EXPECT_EQ(alerts->asked, QStringList{QStringLiteral("Authorization Error!")});
    }
    alerts->asked.clear();
    // Starts a new sign-in so that the next redirect can carry the right state. It reports an
    // error and brings no code, and that too must end in an alert.
    box.authorizeWithCallbackDelegate(&show);
    QZURLHandler::handleURL(scheme + QStringLiteral("://box_redirect?error=access_denied&state=") + box.securityid());
    ASSERT_TRUE(waitFor([&] { return !alerts->asked.isEmpty(); }));
    // Holds for all three redirects: none got as far as asking for a token.
    EXPECT_EQ(request(QStringLiteral("/oauth2/token")), nullptr);
    EXPECT_EQ(show.tokens, 0);
    EXPECT_TRUE(logText().contains(QLatin1String(QZCloudClient::kSecurityMismatch)));
}

TEST_F(CloudUpload, DropboxSignsInThroughTheFragmentAndUploads)
{
    QZDropboxAPIInterface &dropbox = QZDropboxAPIInterface::sharedQZDropboxAPIInterface();
    dropbox.setURLOpener([this](const QUrl &url) { opened << url; });
    dropbox.authorizeWithCallbackDelegate(&show);
    ASSERT_EQ(opened.size(), 1);
    browse(opened[0]);
    ASSERT_TRUE(waitFor([&] { return alerts->asked.contains(QStringLiteral("Upload Complete!")); }));
    const WebRequest *upload = request(QStringLiteral("/2/files/upload"));
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->body, kShowBytes);
    // Compared as text, so the order of the keys and the lack of spaces count as well.
    EXPECT_EQ(upload->headers.value("dropbox-api-arg"),
              "{\"autorename\":true,\"mode\":\"add\",\"mute\":false,\"path\":\"/Gala.qzcues\"}");

    // A failed upload forgets the token: the next one signs in again.
    uploadStatus = 500;
    alerts->asked.clear();
    // The token from the first upload is still held, so this call opens no sign-in. The count of
    // two below therefore comes from the call after the failure.
    dropbox.authorizeWithCallbackDelegate(&show);
    ASSERT_TRUE(waitFor([&] { return alerts->asked.contains(QStringLiteral("Upload Error!")); }));
    EXPECT_FALSE(dropbox.hasAccessToken());
    dropbox.authorizeWithCallbackDelegate(&show);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_FALSE(logText().contains(QLatin1String(kToken)));
}

TEST_F(CloudUpload, DropboxTakesNoTokenWithAWrongOrMissingState)
{
    QZDropboxAPIInterface &dropbox = QZDropboxAPIInterface::sharedQZDropboxAPIInterface();
    dropbox.setURLOpener([this](const QUrl &url) { opened << url; });
    const QString redirect = QLatin1String(QZDropboxAPIInterface::kRedirectScheme) + QStringLiteral("://dropbox_redirect#");
    for (const QString &fragment : {QStringLiteral("access_token=stolen&state=forged"), QStringLiteral("access_token=stolen")}) {
        // A refused redirect clears the state, as checked below, so each round needs its own
        // sign-in.
        dropbox.authorizeWithCallbackDelegate(&show);
        QZURLHandler::handleURL(redirect + fragment);
        EXPECT_FALSE(dropbox.hasAccessToken());
        EXPECT_TRUE(dropbox.securityid().isEmpty());
    }
    // Lets anything still queued run first, so that a late callback or alert would be caught. Here
    // a refusal goes to the log alone, while Box also shows an alert.
    drainEvents();
    EXPECT_EQ(show.tokens, 0);
    EXPECT_TRUE(alerts->asked.isEmpty());
    EXPECT_TRUE(logText().contains(QLatin1String(QZCloudClient::kSecurityMismatch)));
}

// Upload with no browser to sign in with says so, with the address to open
// elsewhere, rather than nothing at all.
TEST_F(CloudUpload, WithNoBrowserTheSignInSaysSo)
{
    QTemporaryDir nothing; // a PATH where no browser opener lives
    const QByteArray path = qgetenv("PATH");
    // PATH belongs to the whole process, so it is changed for this one call and put back before
    // the wait, ahead of any check that could leave the test.
    qputenv("PATH", nothing.path().toLocal8Bit());
    QZDropboxAPIInterface::sharedQZDropboxAPIInterface().authorizeWithCallbackDelegate(&show);
    qputenv("PATH", path);
    ASSERT_TRUE(waitFor([&] { return !alerts->asked.isEmpty(); })) << "nothing said";
    EXPECT_TRUE(alerts->asked.first().startsWith(QStringLiteral("No web browser could be opened")))
        << alerts->asked.first().toStdString();
    // The message has to carry the sign-in address, which starts with the local server's because
    // of the variables set in SetUp().
    EXPECT_TRUE(alerts->asked.first().contains(server.baseURL())) << alerts->asked.first().toStdString();
    // No token ever came, so show may still be waiting as the callback; it is taken off before the
    // fixture destroys it.
    QZDropboxAPIInterface::sharedQZDropboxAPIInterface().removeCallbackIfNecessary(&show);
}

TEST_F(CloudUpload, UnknownSchemesAreLoggedOwnSchemeIgnored)
{
    QZBoxAPIInterface::sharedQZBoxAPIInterface().setURLOpener([](const QUrl &) {});
    QZURLHandler::handleURL(QStringLiteral("tessaline://anything"));
    // Starting with BOX- is not enough to be taken as a sign-in: this address has to be logged as
    // unknown, like the gopher one.
    QZURLHandler::handleURL(QStringLiteral("BOX-k3v9wq2mzt7hx4pl0dr8ne5cyb6fj1us://box_redirect?code=x"));
    QZURLHandler::handleURL(QStringLiteral("gopher://elsewhere"));
    const QString log = logText();
    EXPECT_FALSE(log.contains(QStringLiteral("Unknown scheme: tessaline")));
    EXPECT_TRUE(log.contains(QStringLiteral("Unknown scheme: gopher")));
    EXPECT_TRUE(log.contains(QStringLiteral("Unknown scheme: BOX-")));
    // Runs what is still queued, so that an alert or request set off by one of the three addresses
    // would show in the checks below.
    drainEvents();
    EXPECT_TRUE(alerts->asked.isEmpty());
    EXPECT_TRUE(server.requests.empty());
}

} // namespace
