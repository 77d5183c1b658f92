// The update check against a web server on 127.0.0.1, over HTTPS with a
// certificate made for the test.
#include "app/integration/QZUpdateCheck.h"

#include "app/AppTestSupport.h"
#include "app/LoopbackWebServer.h"
#include "common/WaitFor.h"

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::test;

namespace {

// Each test points the check at a URL through an environment variable, runs it to its end and then
// reads which alerts were asked and which URLs were opened.
class UpdateCheck : public ::testing::Test
{
protected:
    // One certificate serves the whole suite. SetUp() asserts that it exists, so a failure to make
    // it stops a test before any server starts.
    static void SetUpTestSuite() { certificate = TestCertificate::make(); }
    void SetUp() override
    {
        ASSERT_FALSE(certificate.certificate.isNull());
        AlertPresenter::setCurrent(alerts);
    }
    void TearDown() override
    {
        AlertPresenter::setCurrent(nullptr);
        qunsetenv(QZUpdateCheck::kUpdateURLVariable);
    }
    // A check that trusts the test's certificate.
    QZUpdateCheck::Options trusting()
    {
        // The fixed local version of 5.9 makes the comparisons independent of the build. Opened
        // URLs are recorded in the fixture instead of reaching a browser, so the check must not
        // outlive the fixture.
        QZUpdateCheck::Options options;
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificate(certificate.certificate);
        options.ssl = ssl;
        options.openURL = [this](const QUrl &url) { opened << url; };
        options.localVersion = QStringLiteral("5.9");
        return options;
    }
    void serve(LoopbackWebServer &server) { qputenv(QZUpdateCheck::kUpdateURLVariable, (server.baseURL() + "/version.txt").toUtf8()); }
    void check(QZUpdateCheck &update, bool forUser)
    {
        update.checkUpdate(forUser);
        // Waiting for the check to end lets callers read the alerts straight afterwards.
        EXPECT_TRUE(waitFor([&] { return !update.isChecking(); }));
    }

    static TestCertificate certificate;
    std::shared_ptr<ScriptedAlerts> alerts = std::make_shared<ScriptedAlerts>();
    QList<QUrl> opened;
};

TestCertificate UpdateCheck::certificate;

TEST_F(UpdateCheck, AnswersAsTheVersionTextSays)
{
    // The server's handler holds this by reference, so assigning it in the loop changes the next
    // reply.
    QByteArray version;
    LoopbackWebServer server([&](const WebRequest &) { return WebResponse{200, version}; }, &certificate);
    serve(server);
    struct Case
    {
        QByteArray version;
        bool forUser;
        QStringList alerts;
        bool opened;
    };
    // A newer version alerts even when the user did not ask, while 0.1 stays silent then. "5.10"
    // counts as 5.1, which is below 5.9. Text that is no number reads as up to date, but bytes
    // that are not valid UTF-8 count as a failed check.
    const Case cases[] = {
        {"9.9", false, {QStringLiteral("A Newer Version is Available.")}, true},
        {"6.0\n", true, {QStringLiteral("A Newer Version is Available.")}, true},
        {"5.10", true, {QStringLiteral("Your software is up to date.")}, false}, // read as 5.1
        {"0.1", false, {}, false},
        {"not a number", true, {QStringLiteral("Your software is up to date.")}, false},
        {"\xff\xfe", true, {QStringLiteral("Could not connect to check status.")}, false},
    };
    for (const Case &c : cases) {
        alerts->asked.clear();
        opened.clear();
        version = c.version;
        QZUpdateCheck update(trusting());
        check(update, c.forUser);
        EXPECT_EQ(alerts->asked, c.alerts) << c.version.toStdString();
        EXPECT_EQ(opened.size(), c.opened ? 1 : 0) << c.version.toStdString();
    }
    EXPECT_EQ(server.requests.size(), std::size(cases));
}

TEST_F(UpdateCheck, SelfSignedCertificateFailsTheCheck)
{
    LoopbackWebServer server([](const WebRequest &) { return WebResponse{200, "9.9"}; }, &certificate);
    serve(server);
    QZUpdateCheck::Options untrusting = trusting();
    // Without these settings the certificate has no trusted root. The reply of 9.9 would otherwise
    // bring the newer version alert and open a URL.
    untrusting.ssl.reset();
    QZUpdateCheck update(untrusting);
    check(update, true);
    EXPECT_EQ(alerts->asked, QStringList{QStringLiteral("Could not connect to check status.")});
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateCheck, NoServerAlertsOnlyWhenAsked)
{
    quint16 closedPort = 0;
    {
        // The server lives only long enough to be given a port. Leaving the block closes it, so
        // the address then has no listener.
        LoopbackWebServer gone([](const WebRequest &) { return WebResponse{}; });
        closedPort = gone.serverPort();
    }
    qputenv(QZUpdateCheck::kUpdateURLVariable, QByteArray("https://127.0.0.1:") + QByteArray::number(closedPort) + "/v");
    QZUpdateCheck update(trusting());
    check(update, false);
    EXPECT_TRUE(alerts->asked.isEmpty());
    // The same object checks twice, and the single alert comes from the second call, the one made
    // for the user.
    check(update, true);
    EXPECT_EQ(alerts->asked, QStringList{QStringLiteral("Could not connect to check status.")});
}

} // namespace
