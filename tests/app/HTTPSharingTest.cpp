#include "commandline/CommandLineFixture.h"
#include "remote/HTTPTestSupport.h"

#include "AppTestSupport.h"

#include "app/QZHTTPRouter.h"
#include "app/QZLiveServices.h"
#include "app/QZNetSharingService.h"
#include "app/QZShowSharing.h"
#include "app/TessalineAppDelegate.h"
#include "commandline/QZCommandLineView.h"
#include "cues/QZCueList.h"
#include "cues/QZCueNumberText.h"
#include "platform/CTAttributedString.h"
#include "cues/QZCueTime.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZLiveScene.h"
#include "document/QZLiveScenes.h"
#include "foundation/CTRepeatedLog.h"
#include "foundation/CTTextConversions.h"
#include "foundation/QZNetworkIPv4Notifier.h"
#include "remote/QZHTTPResponse.h"
#include "remote/QZNetSharingController.h"
#include "remote/QZNetSharingWindow.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

namespace tessaline::test {
namespace {

// A show with its command line and live controller, shared by a running
// application delegate whose server listens on 127.0.0.1 at a port the
// system chooses.
class HTTPSharingTest : public CommandLineTest
{
protected:
    HTTPSharingTest()
    {
        prefs().removePersistentDomain();
        QZPrefsController::registerStandardDefaults();
        prefs().setIntegerForKey(0, QStringLiteral("net_sharing_port"));
        prefs().setObjectForKey(QStringLiteral("127.0.0.1"), QStringLiteral("preferred_netsharing_ip"));
        TessalineAppDelegate::Options options;
        options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
        options.sharingOptions.bindAddress = QHostAddress::LocalHost;
        options.sharingOptions.publish = false;
        app = std::make_unique<TessalineAppDelegate>(opener, std::move(options));
        doc.setFileURL(QStringLiteral("/shows/Show One & <Two>.tessaline"));
        QZShowSharing::Hooks hooks;
        hooks.displayImage = [this] { return picture; };
        sharing = std::make_unique<QZShowSharing>(*app, doc, cl.get(), &playback->liveController(), hooks);
    }
    ~HTTPSharingTest() override
    {
        sharing.reset();
        app.reset();
        prefs().removePersistentDomain();
    }
    CTUserDefaults &prefs() { return CTUserDefaults::standardUserDefaults(); }
    quint16 switchOn()
    {
        app->shareOnNetwork();
        EXPECT_TRUE(app->liveServices().isActive(QZLiveServices::NetSharing));
        return app->netSharing()->server() ? app->netSharing()->server()->chosenPort() : 0;
    }
    QString title() const { return doc.displayName(); }
    QZHTTPResponse get(const QString &path)
    {
        QZHTTPResponse r;
        app->netSharing()->router().writeSharingDataToFileHandleForGETRequest(r, path);
        return r;
    }
    QZHTTPResponse getArgs(const QString &path, const QZHTTPArgs &args)
    {
        QZHTTPResponse r;
        app->netSharing()->router().writeSharingDataToFileHandleForGETRequestArgs(r, path, args);
        return r;
    }
    QZHTTPResponse post(const QString &path, const QZHTTPArgs &args)
    {
        QZHTTPResponse r;
        app->netSharing()->router().writeSharingDataToFileHandleForPOSTRequestArgs(r, path, &args);
        return r;
    }

    FakeOpener opener;
    std::unique_ptr<TessalineAppDelegate> app;
    std::unique_ptr<QZShowSharing> sharing;
    QImage picture;
};

TEST_F(HTTPSharingTest, TheSwitchServesTheGatewayAndTheShowsPagesToCurl)
{
    const quint16 port = switchOn();
    ASSERT_NE(port, 0);
    const QString home = QStringLiteral("http://127.0.0.1:%1").arg(port);
    EXPECT_EQ(app->netSharingAddress(), QStringLiteral("127.0.0.1:%1").arg(port));

    const CurlResult gateway = runCurl({QStringLiteral("-i"), home + u'/'});
    ASSERT_EQ(gateway.exitCode, 0);
    EXPECT_TRUE(gateway.out.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(gateway.out.contains("Choose a window:<BR>"));
    // The title is encoded in the link and escaped in the text.
    const QByteArray encoded = urlEncodeAlphanumeric(title()).toUtf8();
    EXPECT_TRUE(gateway.out.contains("<a href=\"" + encoded + "/window.html\">Show One &amp; &lt;Two&gt;.tessaline</a>"))
        << gateway.out.constData();

    // The gateway's link, followed as a browser would, reaches the show again.
    const CurlResult main = runCurl({QStringLiteral("-i"), home + u'/' + QString::fromUtf8(encoded) + "/window.html"});
    EXPECT_TRUE(main.out.startsWith("HTTP/1.1 200 OK\r\n")) << main.out.left(300).constData();
    EXPECT_TRUE(main.out.contains("<title>" + title().toHtmlEscaped().toUtf8() + "</title>"));
    EXPECT_FALSE(main.out.contains("<Two>")) << "no show text reaches the page unescaped";
    EXPECT_TRUE(main.out.contains("<a href=\"" + home.toUtf8() + "/" + encoded + "/remote.jshtml\">Remote</a>"));
    // Every link is closed once: no stray closing tags.
    for (const QByteArray &page : {gateway.out, main.out})
        EXPECT_EQ(page.count("<a "), page.count("</a>")) << page.constData();

    const CurlResult missing = runCurl({QStringLiteral("-i"), home + QStringLiteral("/Other/window.html")});
    EXPECT_TRUE(missing.out.startsWith("HTTP/1.1 404 Not Found\r\n"));

    app->shareOnNetwork();
    EXPECT_FALSE(app->liveServices().isActive(QZLiveServices::NetSharing));
    EXPECT_NE(runCurl({home + u'/'}).exitCode, 0);
}

TEST_F(HTTPSharingTest, CommandsFromTheRemotePagesReachTheCommandLineDecodedOnce)
{
    switchOn();
    const QString show = u'/' + title();
    // By GET on the show's own pages, with the main page or a short answer.
    QZHTTPResponse r = getArgs(show + QStringLiteral("/window.html"), {{"cmdline", "1@50"}, {"d", "1"}});
    EXPECT_EQ(r.status(), 200);
    EXPECT_TRUE(r.body().contains("<form action=\"")) << "the main page";
    EXPECT_DOUBLE_EQ(level(1), 50.0);
    doc.setLastCommand(QStringLiteral("<i>1"));
    EXPECT_TRUE(get(show + QStringLiteral("/window.html")).body().contains("Last command: <b>&lt;i&gt;1</b>"))
        << "the header resource, filled and escaped";

    r = getArgs(show, {{"cmdline", "2@40"}});
    EXPECT_EQ(r.body(), QZShowWebPages::kCommandReceived);
    EXPECT_DOUBLE_EQ(level(2), 40.0);
    // A command that is refused answers why, not that it was received.
    const std::pair<const char *, const char *> refused[] = {
        {"q999", "Cue 999 does not exist."},
        {"g9", "Group 9 does not exist."},
        {"2@50;150@50", "\"150\" names no channel of the patch"},
    };
    for (const auto &[command, why] : refused) {
        r = getArgs(show, {{"cmdline", command}});
        EXPECT_EQ(r.status(), 400) << command;
        EXPECT_EQ(r.body(), QByteArray(why)) << command;
        EXPECT_EQ(r.contentType(), "text/plain; charset=UTF-8") << "the reason is text, not markup";
    }
    EXPECT_DOUBLE_EQ(level(2), 40.0) << "a command refused whole changes nothing";

    // Not on other pages, and not without the argument.
    r = getArgs(show + QStringLiteral("/cues.html"), {{"cmdline", "3@30"}});
    EXPECT_EQ(r.status(), 404);
    r = getArgs(show + QStringLiteral("/window.html"), {{"x", "1"}});
    EXPECT_EQ(r.body(), QZShowWebPages::kUnknownRequest);
    EXPECT_DOUBLE_EQ(level(3), 0.0);

    // A plus sign the browser encoded stays a plus sign: a relative level.
    getArgs(show, {{"cmdline", "4@50"}});
    r = post(show + QStringLiteral("/remote.jshtml"), {{"rmtcmd", "4@+10"}});
    EXPECT_TRUE(r.body().contains("<html>")) << "the remote page answers";
    EXPECT_DOUBLE_EQ(level(4), 60.0);
    r = post(show + QStringLiteral("/window.html"), {{"docmd", "1"}, {"cmd", "6@20"}});
    EXPECT_DOUBLE_EQ(level(6), 20.0);
}

// Two shows of one file name from two folders are both reached: the one
// opened second is told apart by its number, in the gateway and its pages.
TEST_F(HTTPSharingTest, TwoShowsOfOneFileNameAreEachReached)
{
    switchOn();
    QZCueDocument other;
    other.windowControllerDidLoadNib();
    other.setFileURL(QStringLiteral("/elsewhere/Show One & <Two>.tessaline"));
    QZShowSharing::Hooks hooks;
    QZShowSharing otherSharing(*app, other, nullptr, nullptr, hooks);
    const QString second = title() + QStringLiteral(" (2)");
    EXPECT_TRUE(get(QStringLiteral("/")).body().contains(urlEncodeAlphanumeric(second).toUtf8() + "/window.html"));
    const QZHTTPResponse first = get(u'/' + title() + QStringLiteral("/window.html"));
    const QZHTTPResponse page = get(u'/' + second + QStringLiteral("/window.html"));
    EXPECT_EQ(page.status(), 200);
    EXPECT_TRUE(page.body().contains("<title>" + second.toHtmlEscaped().toUtf8() + "</title>"))
        << page.body().left(300).constData();
    EXPECT_TRUE(first.body().contains("<title>" + title().toHtmlEscaped().toUtf8() + "</title>"));
}

TEST_F(HTTPSharingTest, MainPageButtonsAndTheLivePage)
{
    switchOn();
    const QString show = u'/' + title();
    QZHTTPResponse r = post(show + QStringLiteral("/window.html"), {{"group", "Group"}});
    EXPECT_EQ(doc.displayMode(), 1);
    r = post(show + QStringLiteral("/window.html"), {{"live", "Live"}});
    EXPECT_TRUE(doc.liveMode());
    EXPECT_FALSE(r.body().contains("name=next")) << "no prev and next buttons in live mode";
    r = post(show + QStringLiteral("/window.html"), {{"cue", "Cue"}});
    EXPECT_TRUE(r.body().contains("name=next"));

    // The live page's form: the next field, then GO from the remote page's button.
    auto scene = std::make_shared<QZLiveScene>();
    scene->setLabel(QStringLiteral("<b>Blackout</b>"));
    doc.windowAttributes().scenes().setScenes({scene});
    r = get(show + QStringLiteral("/live.html"));
    EXPECT_EQ(r.status(), 200);
    EXPECT_TRUE(r.body().contains("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"))
        << "a phone lays the page out at its own width";
    EXPECT_TRUE(r.body().contains("value=\"&lt;b&gt;Blackout&lt;/b&gt;\" name=scene1"));
    post(show + QStringLiteral("/live.html"), {{"next", "7"}});
    EXPECT_EQ(playback->liveController().goCueField(), QStringLiteral("7"));
}

// The pages are kept between requests and built again only when what they
// show changes: each change below, made after the page was served, shows at
// the very next request.
TEST_F(HTTPSharingTest, EveryPageShowsAChangeOfTheShowAtTheNextRequest)
{
    switchOn();
    const QString show = u'/' + title();
    const auto one = doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, doc.channelsSetup().get());
    const auto two = doc.cues()->cueForCueNumberCreateChannelsSetup(2, true, doc.channelsSetup().get());
    post(show + QStringLiteral("/window.html"), {{"cue", "Cue"}});
    doc.setCurrentQZCue(one);
    auto scene = std::make_shared<QZLiveScene>();
    scene->setLabel(QStringLiteral("Preset"));
    doc.windowAttributes().scenes().setScenes({scene});

    struct Case
    {
        const char *what;
        const char *page;
        std::function<void()> change;
        QByteArray shown;
    };
    const Case cases[] = {
        {"the current cue's time edited", "window.html", [&] { one->setUp(7.5f); },
         "Up: <b>" + QZCueTime::cueFormattedTime(7.5f).toUtf8() + "</b>"},
        {"another current cue", "window.html", [&] { doc.setCurrentQZCue(two); }, " <b>2</b>"},
        {"the display mode", "window.html", [&] { doc.setMasterDisplayMode(1); }, "Group <b>"},
        {"the last command", "window.html", [&] { doc.setLastCommand(QStringLiteral("3@30")); },
         "Last command: <b>3@30</b>"},
        {"the sharing address", "window.html",
         [&] { prefs().setObjectForKey(QStringLiteral("127.0.0.3"), QStringLiteral("preferred_netsharing_ip")); },
         "<a href=\"http://127.0.0.3:"},
        {"the last command", "remote.jshtml", [&] { doc.setLastCommand(QStringLiteral("4@40")); },
         "Last command: <b>4@40</b>"},
        {"the next cue typed", "live.html", [&] { playback->liveController().setGoCueFieldText(QStringLiteral("12")); },
         "name=\"next\" size=6 value=\"12\""},
        {"a scene renamed", "live.html", [&] { scene->setLabel(QStringLiteral("Finale")); },
         "value=\"Finale\" name=scene1"},
        {"a scene added", "scenes.html",
         [&] {
             auto added = std::make_shared<QZLiveScene>();
             added->setLabel(QStringLiteral("Bows"));
             doc.windowAttributes().scenes().setScenes({scene, added});
         },
         "value=\"Bows\" name=scene2"},
        {"the show's name", "window.html", [&] { doc.setFileURL(QStringLiteral("/shows/Renamed.tessaline")); },
         "<title>Renamed.tessaline</title>"},
    };
    QString name = show;
    for (const Case &c : cases) {
        const QString path = name + u'/' + QLatin1String(c.page);
        const QByteArray before = get(path).body();
        ASSERT_FALSE(before.contains(c.shown)) << c.what;
        c.change();
        name = u'/' + title();
        const QZHTTPResponse after = get(name + u'/' + QLatin1String(c.page));
        EXPECT_EQ(after.status(), 200) << c.what;
        EXPECT_TRUE(after.body().contains(c.shown)) << c.what << " on " << c.page;
    }
}

TEST_F(HTTPSharingTest, ThePicturePageAnswersTheDisplayAsJPEG)
{
    switchOn();
    const QString show = u'/' + title();
    EXPECT_EQ(get(show + QStringLiteral("/image.jpg")).status(), 404) << "no display yet";
    picture = QImage(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QZHTTPResponse r = get(show + QStringLiteral("/image.jpg"));
    EXPECT_EQ(r.status(), 200);
    EXPECT_EQ(r.contentType(), QZHTTPResponse::kJPEGContentType);
    EXPECT_TRUE(r.toBytes().contains("Cache-control: no-store, no-cache\r\n"));
    const QImage back = QImage::fromData(r.body(), "JPEG");
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(64, 32));
    EXPECT_GT(qRed(back.pixel(10, 10)), 200);
    EXPECT_EQ(get(show + QStringLiteral("/other.txt")).body(), QZShowWebPages::kUnknownRequest);
}

// Debian's chromium, headless, kept to loopback: no proxy, every other host
// unresolvable but "rebound.example" (a name an attacker has pointed at this
// console), no background traffic, a profile of its own. Answers its
// standard output (the DOM with --dump-dom).
QByteArray runChromium(const QStringList &args)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        return {};
    QTemporaryDir profile;
    QProcess browser;
    browser.start(chromium, QStringList{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                        QStringLiteral("--disable-gpu"),
                                        QStringLiteral("--user-data-dir=") + profile.path(),
                                        QStringLiteral("--no-proxy-server"),
                                        QStringLiteral("--host-resolver-rules=MAP rebound.example 127.0.0.1 , "
                                                       "MAP * ~NOTFOUND , EXCLUDE 127.0.0.1"),
                                        QStringLiteral("--disable-background-networking"),
                                        QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                                        QStringLiteral("--no-first-run"), QStringLiteral("--disable-dev-shm-usage")}
                                + args);
    // The server answers on this thread while the browser runs.
    waitFor([&] { return browser.state() == QProcess::NotRunning; }, 90000);
    if (browser.state() != QProcess::NotRunning) {
        browser.kill();
        browser.waitForFinished(5000);
    }
    return browser.readAllStandardOutput();
}

// The shared log written to a file of the test's own while it lives.
struct LogFile
{
    LogFile()
    {
        // A flood of refusals in an earlier test must not keep this test's first one out of its log.
        CTRepeatedLog::forgetRuns();
        CTLog::beginSharedCTLogWithPathStartMessage(path(), QStringLiteral("test"));
    }
    ~LogFile() { CTLog::endSharedCTLog(); }
    QString path() const { return folder.filePath(QStringLiteral("test.log")); }
    bool contains(const QByteArray &text) const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
    }
    QTemporaryDir folder;
};

// A page that opens the remote page in a frame and presses its GO button, as a
// person would.
struct PressingWindow : QZNetSharingWindow
{
    explicit PressingWindow(QString show,
                            QString press = QStringLiteral("this.contentDocument.getElementById('go_button').click();"))
        : remote(std::move(show)), action(std::move(press))
    {
    }
    QString sharingWindowTitle() const override { return QStringLiteral("press"); }
    void writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &) override
    {
        handle.setHTML(QStringLiteral("<html><body><iframe id=\"f\" src=\"/%1/remote.jshtml\"></iframe><script>"
                                      "document.getElementById('f').onload = function () { %2 };"
                                      "</script></body></html>")
                           .arg(urlEncodeAlphanumeric(remote), action));
    }
    QString remote;
    QString action;
};

TEST_F(HTTPSharingTest, ChromiumLoadsTheRemotePageWhoseGoButtonReachesTheLiveController)
{
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
    const quint16 port = switchOn();
    const QString home = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    const QString show = urlEncodeAlphanumeric(title());

    const QByteArray dom = runChromium({QStringLiteral("--dump-dom"), home + show + QStringLiteral("/remote.jshtml")});
    EXPECT_TRUE(dom.contains("id=\"go_button\"")) << dom.left(400).constData();
    EXPECT_TRUE(dom.contains("/remote.jshtml\">Remote</a>"));

    // Something to go to: cue 1 with a level, next in the live cue.
    doc.cues()->cueForNumberStringCreateChannelsSetup(QStringLiteral("1"), true, doc.channelsSetup().get());
    playback->setLiveCueNextCue(doc.cues()->existingCueForCueNumber(1));
    const QString before = playback->liveController().runningCueLabel();
    PressingWindow pressing(title());
    app->addSharingWindow(&pressing);
    runChromium({QStringLiteral("--virtual-time-budget=5000"), QStringLiteral("--dump-dom"),
                 home + QStringLiteral("press/page.html")});
    EXPECT_TRUE(waitFor([&] { return playback->liveController().runningCueLabel() == QLatin1String("Running:"); }))
        << "before: " << before.toStdString();
    app->removeSharingWindow(&pressing);

    // The picture page shows the display's JPEG.
    picture = QImage(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QTemporaryDir shots;
    const QString shot = shots.filePath(QStringLiteral("picture.png"));
    runChromium({QStringLiteral("--screenshot=") + shot, QStringLiteral("--window-size=300,200"),
                 home + show + QStringLiteral("/image.jpg")});
    const QImage seen(shot);
    ASSERT_FALSE(seen.isNull()) << "no screenshot";
    bool red = false;
    for (int y = 0; y < seen.height() && !red; y += 4)
        for (int x = 0; x < seen.width() && !red; x += 4) {
            const QRgb p = seen.pixel(x, y);
            red = qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
        }
    EXPECT_TRUE(red) << "the picture is on the page";
}

// A phone 390 px wide shows the live and remote pages without scrolling
// sideways, and the remote page's last command is part of its body, not
// its head.
TEST_F(HTTPSharingTest, ChromiumShowsThePhonePagesWithinA390PixelScreen)
{
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
    const quint16 port = switchOn();
    const QString show = u'/' + title();
    doc.setLastCommand(QStringLiteral("1@50"));
    QTemporaryDir folder;
    for (const char *name : {"live.html", "remote.jshtml"}) {
        SCOPED_TRACE(name);
        const CurlResult served = runCurl({QStringLiteral("http://127.0.0.1:%1%2/%3")
                                               .arg(port)
                                               .arg(QString::fromLatin1(QUrl::toPercentEncoding(show, "/")),
                                                    QLatin1String(name))});
        ASSERT_EQ(served.exitCode, 0);
        const QByteArray &page = served.out;
        const qsizetype bodyAt = page.indexOf("<body>");
        ASSERT_GE(bodyAt, 0);
        EXPECT_FALSE(page.left(bodyAt).contains("<div")) << "nothing shown inside <head>";
        if (QByteArray(name) == "remote.jshtml") {
            EXPECT_GT(page.indexOf("Last command: <b>1@50</b>"), bodyAt);
        }
        // The page in a frame a phone's width wide; the frame's owner reads
        // how wide the page lays itself out.
        QFile copy(folder.filePath(QStringLiteral("page.html")));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        copy.write(page);
        copy.close();
        QFile phone(folder.filePath(QStringLiteral("phone.html")));
        ASSERT_TRUE(phone.open(QIODevice::WriteOnly | QIODevice::Truncate));
        phone.write("<html><body style=\"margin:0\"><iframe id=f src=\"page.html\" width=390 height=844 "
                    "style=\"border:0\"></iframe><script>document.getElementById('f').onload = function () {"
                    "var d = this.contentDocument.documentElement;"
                    "document.title = 'wide ' + d.scrollWidth + ' of ' + d.clientWidth; };</script></body></html>");
        phone.close();
        const QByteArray dom = runChromium({QStringLiteral("--allow-file-access-from-files"),
                                            QStringLiteral("--virtual-time-budget=3000"), QStringLiteral("--dump-dom"),
                                            QUrl::fromLocalFile(phone.fileName()).toString()});
        EXPECT_TRUE(dom.contains("<title>wide 390 of 390</title>")) << dom.left(300).constData();
    }
}

// A page of another site (a local file here) holding an image whose address
// carries a command, as any site could: the browser fetches it and the
// console refuses it. The show's remote page sends a typed command with its
// token, and the command runs.
TEST_F(HTTPSharingTest, ChromiumRunsTheRemotePagesCommandButNotAnotherSitesImage)
{
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
    const quint16 port = switchOn();
    const QString show = urlEncodeAlphanumeric(title());
    const LogFile log;
    const QByteArray refusal = "GET /" + title().toUtf8() + " refused";
    const auto logged = [&] { return log.contains(refusal); };

    QTemporaryDir elsewhere;
    QFile page(elsewhere.filePath(QStringLiteral("page.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(QStringLiteral("<html><body><img src=\"http://127.0.0.1:%1/%2?cmdline=4@20\" "
                              "referrerpolicy=\"no-referrer\"></body></html>")
                   .arg(port)
                   .arg(show)
                   .toUtf8());
    page.close();
    runChromium({QStringLiteral("--virtual-time-budget=3000"), QStringLiteral("--dump-dom"),
                 QUrl::fromLocalFile(page.fileName()).toString()});
    EXPECT_TRUE(waitFor(logged)) << "the browser asked, and was refused";
    EXPECT_DOUBLE_EQ(level(4), 0.0);

    PressingWindow typing(title(), QStringLiteral("this.contentWindow.sendCommand('4@20');"));
    app->addSharingWindow(&typing);
    runChromium({QStringLiteral("--virtual-time-budget=5000"), QStringLiteral("--dump-dom"),
                 QStringLiteral("http://127.0.0.1:%1/press/page.html").arg(port)});
    EXPECT_TRUE(waitFor([&] { return level(4) == 20.0; }));
    app->removeSharingWindow(&typing);
}

// DNS rebinding: a page at a name that now leads to the console reads as
// the console's own site to the browser, so it could read the token from the
// main page and send a command without a Referer. The console serves a
// browser nothing at a name that is not its own, and the command never runs.
TEST_F(HTTPSharingTest, ChromiumAtANameReboundToTheConsoleGetsNothing)
{
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
    const quint16 port = switchOn();
    const QString show = urlEncodeAlphanumeric(title());
    const LogFile log;
    const auto logged = [&] { return log.contains("(host: rebound.example:" + QByteArray::number(port)); };

    // The attacker's script, as it runs once the name leads here.
    const QString steal = QStringLiteral(
        "fetch('/%1/window.html').then(function (r) { return r.text(); }).then(function (t) {"
        "  var m = t.match(/token=([0-9a-f]+)/);"
        "  fetch('/%1/window.html?token=' + (m ? m[1] : '') + '&cmdline=4@20', {referrerPolicy: 'no-referrer'});"
        "});").arg(show);
    PressingWindow rebound(title(), steal);
    app->addSharingWindow(&rebound);
    runChromium({QStringLiteral("--virtual-time-budget=5000"), QStringLiteral("--dump-dom"),
                 QStringLiteral("http://rebound.example:%1/press/page.html").arg(port)});
    EXPECT_TRUE(waitFor(logged)) << "the browser asked, and was refused";
    EXPECT_DOUBLE_EQ(level(4), 0.0);

    // The same page at the console's address runs the command.
    runChromium({QStringLiteral("--virtual-time-budget=5000"), QStringLiteral("--dump-dom"),
                 QStringLiteral("http://127.0.0.1:%1/press/page.html").arg(port)});
    EXPECT_TRUE(waitFor([&] { return level(4) == 20.0; }));
    app->removeSharingWindow(&rebound);
}

// The remote page holds this run's command token, and a browser's command
// GET with it runs (without it, it is refused); curl needs none.
TEST_F(HTTPSharingTest, TheRemotePageCarriesTheTokenABrowsersCommandNeeds)
{
    const quint16 port = switchOn();
    const QString show = urlEncodeAlphanumeric(title());
    const CurlResult remote =
        runCurl({QStringLiteral("http://127.0.0.1:%1/%2/remote.jshtml").arg(port).arg(show)});
    const QByteArray token = QZNetSharingController::commandToken().toLatin1();
    EXPECT_TRUE(remote.out.contains("/window.html?token=" + token + "&cmdline=")) << remote.out.constData();

    const auto browserGet = [&](const QByteArray &query) {
        RawClient browser(port);
        browser.send("GET /" + show.toLatin1() + "/window.html?" + query + " HTTP/1.1\r\nHost: 127.0.0.1:"
                     + QByteArray::number(port)
                     + "\r\nUser-Agent: Mozilla/5.0 (X11; Linux x86_64)\r\nAccept: */*\r\n"
                       "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: cors\r\nSec-Fetch-Dest: empty\r\n"
                       "Referer: http://127.0.0.1:"
                     + QByteArray::number(port) + "/" + show.toLatin1() + "/remote.jshtml\r\n\r\n");
        return browser.readToClose();
    };
    EXPECT_TRUE(browserGet("token=" + token + "&cmdline=4@20").startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_DOUBLE_EQ(level(4), 20.0);
    EXPECT_TRUE(browserGet("cmdline=5@30").startsWith("HTTP/1.1 403 "));
    EXPECT_DOUBLE_EQ(level(5), 0.0);
    EXPECT_EQ(runCurl({QStringLiteral("http://127.0.0.1:%1/%2?cmdline=5@30").arg(port).arg(show)}).exitCode, 0);
    EXPECT_DOUBLE_EQ(level(5), 30.0);
}

// Keeps what the command line refused, as the show window shows it.
struct RefusalsSeen : QZCommandLineView
{
    void commandRefused(const QString &why) override { refusals << why; }
    QStringList refusals;
};

// A command sent over HTTP with a cue number that is not one is refused: the
// reason goes where the operator looks, and the cues stay as they were.
TEST_F(HTTPSharingTest, ACueNumberThatIsNotOneIsRefusedOverHTTP)
{
    const quint16 port = switchOn();
    RefusalsSeen view;
    cl->setView(&view);
    doc.cues()->cueForCueNumberCreateChannelsSetup(5, true, doc.channelsSetup().get());
    doc.cues()->sortCues();
    const qint64 count = doc.cues()->count();
    const QString show = QStringLiteral("http://127.0.0.1:%1/%2?cmdline=").arg(port).arg(urlEncodeAlphanumeric(title()));
    for (const char *command : {"record!:1e38", "record:nan", "cue:5;moveTo:nan"}) {
        view.refusals.clear();
        EXPECT_EQ(runCurl({show + QString::fromUtf8(QUrl::toPercentEncoding(QLatin1String(command)))}).exitCode, 0);
        EXPECT_TRUE(waitFor([&] { return !view.refusals.isEmpty(); })) << command;
        EXPECT_TRUE(view.refusals.value(0).contains(QLatin1String("is not a cue number"))) << command;
        EXPECT_EQ(doc.cues()->count(), count) << command;
        EXPECT_TRUE(cueNumber(5)) << command;
    }
    EXPECT_EQ(runCurl({show + QStringLiteral("record:6")}).exitCode, 0);
    EXPECT_TRUE(cueNumber(6));

    // Finer numbers, as a file may hold them: each names its own cue, and
    // one that names none is refused.
    for (float n : {5.002f, 5.004f})
        doc.cues()->cueForCueNumberCreateChannelsSetup(n, true, doc.channelsSetup().get())->setWhat(
            CTAttributedString(QString::number(double(n), 'f', 3)));
    doc.cues()->sortCues();
    // A move works on a copy of the list (kept for undo): cues are told apart by their "what".
    const auto whatAt = [&](double n) {
        const auto cue = QZCueNumberText::cueWithNumber(*doc.cues(), n);
        return cue && cue->what() ? cue->what()->string() : QString();
    };
    view.refusals.clear();
    EXPECT_EQ(runCurl({show + QString::fromUtf8(QUrl::toPercentEncoding(QStringLiteral("cue:5.003;moveTo:8")))}).exitCode, 0);
    EXPECT_TRUE(waitFor([&] { return !view.refusals.isEmpty(); }));
    EXPECT_TRUE(view.refusals.value(0).contains(QLatin1String("does not exist"))) << view.refusals.value(0).toStdString();
    EXPECT_EQ(runCurl({show + QString::fromUtf8(QUrl::toPercentEncoding(QStringLiteral("cue:5.004;moveTo:7")))}).exitCode, 0);
    EXPECT_TRUE(waitFor([&] { return whatAt(7) == QLatin1String("5.004"); }));
    EXPECT_EQ(whatAt(5.002), QStringLiteral("5.002"));
    EXPECT_TRUE(cueNumber(5));
    EXPECT_FALSE(QZCueNumberText::cueWithNumber(*doc.cues(), 5.004));
    cl->setView(nullptr);
}

// A window standing in for another page owner, for the router's rules.
struct TitledWindow : QZNetSharingWindow
{
    explicit TitledWindow(QString t) : title(std::move(t)) {}
    QString sharingWindowTitle() const override { return title; }
    bool respondsTo(Operation o) const override { return o != Operation::PUT || takesPut; }
    void writeSharingDataToFileHandleForGETRequest(QZHTTPResponse &handle, const QString &path) override
    {
        handle.setHTML(title + u'|' + path);
    }
    void writeSharingDataToFileHandleForGETRequestArgs(QZHTTPResponse &handle, const QString &path,
                                                       const QZHTTPArgs &) override
    {
        handle.setHTML(title + QStringLiteral("|args|") + path);
    }
    void writeSharingDataToFileHandleForPUTRequestDataString(QZHTTPResponse &handle, const QString &,
                                                             const QString &data) override
    {
        handle.setHTML(title + QStringLiteral("|put|") + data);
    }
    QString title;
    bool takesPut = false;
};

TEST(HTTPRouter, PathsNameTheWindowWhoseTitleIsFollowedByASlash)
{
    TitledWindow show(QStringLiteral("Show")), show2(QStringLiteral("Show 2")), percent(QStringLiteral("100% Cues"));
    show2.takesPut = true;
    QZHTTPRouter router([&] { return std::vector<QZNetSharingWindow *>{&show, &show2, &percent}; },
                        [] { return QStringLiteral("host:1"); });
    struct Case
    {
        const char *path;
        QZNetSharingDelegate::Operation op;
        QByteArray body; // expected
        int status;
    };
    using Op = QZNetSharingDelegate::Operation;
    const Case cases[] = {
        {"/Show 2/window.html", Op::GET, "Show 2|/Show 2/window.html", 200},
        {"/Show/window.html", Op::GET, "Show|/Show/window.html", 200},
        {"/100% Cues/cues.html", Op::GET, "100% Cues|/100% Cues/cues.html", 200}, // not decoded a second time
        {"/Show", Op::GET, QZNetSharingController::kNotFound, 404},
        {"/Showing/window.html", Op::GET, QZNetSharingController::kNotFound, 404},
        {"/Show.html", Op::GETArgs, "Show|args|/Show.html", 200},
        // A page below the title keeps the remote page's commands working.
        {"/Show/window.html", Op::GETArgs, "Show|args|/Show/window.html", 200},
        {"/Nobody/x", Op::POST, QZNetSharingController::kBadRequest, 400},
        {"/", Op::PUT, QZNetSharingController::kBadRequest, 400},
        {"/Show 2/notes", Op::PUT, "Show 2|put|data", 200},
        {"/Show/notes", Op::PUT, QZNetSharingController::kBadRequest, 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        QZHTTPResponse r;
        const QString path = QString::fromUtf8(c.path);
        switch (c.op) {
        case Op::GET: router.writeSharingDataToFileHandleForGETRequest(r, path); break;
        case Op::GETArgs: router.writeSharingDataToFileHandleForGETRequestArgs(r, path, {{"a", "1"}}); break;
        case Op::POST: router.writeSharingDataToFileHandleForPOSTRequestArgs(r, path, nullptr); break;
        case Op::PUT: router.writeSharingDataToFileHandleForPUTRequestDataString(r, path, QStringLiteral("data")); break;
        }
        EXPECT_EQ(r.status(), c.status);
        EXPECT_EQ(r.body(), c.body);
    }
    QZHTTPResponse gateway;
    router.writeSharingDataToFileHandleForPOSTRequestArgs(gateway, QStringLiteral("/"), nullptr);
    EXPECT_TRUE(gateway.body().startsWith("<html><head><title>QZ HTTP</title></head><body><h2>Choose a window:<BR>"));
    EXPECT_TRUE(gateway.body().contains("<a href=\"Show%202\">Show 2</a><BR>"));
    EXPECT_TRUE(gateway.body().contains("<a href=\"100%25%20Cues\">100% Cues</a><BR>"));
}

} // namespace
} // namespace tessaline::test

namespace tessaline::test {
namespace {

// With the interface preference on loopback, sharing listens there only:
// another address of the machine reaches nothing. The menu says where the
// show is served.
TEST_F(HTTPSharingTest, SharingListensOnTheChosenInterfaceOnly)
{
    TessalineAppDelegate::Options options;
    options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
    options.sharingOptions.publish = false; // every interface unless one is chosen
    sharing.reset();
    app.reset();
    app = std::make_unique<TessalineAppDelegate>(opener, std::move(options));
    const quint16 port = switchOn();
    ASSERT_NE(port, 0);
    EXPECT_EQ(app->netSharing()->server()->listeningAddress(), QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(app->netSharing()->servedAddressDescription(), QStringLiteral("http://127.0.0.1:%1").arg(port));
    EXPECT_EQ(runCurl({QStringLiteral("-i"), QStringLiteral("http://127.0.0.1:%1/").arg(port)}).exitCode, 0);
    EXPECT_NE(runCurl({QStringLiteral("http://127.0.0.2:%1/").arg(port)}).exitCode, 0);
    app->shareOnNetwork();

    prefs().setObjectForKey(QStringLiteral("0.0.0.0"), QStringLiteral("preferred_netsharing_ip"));
    EXPECT_EQ(app->netSharing()->servedAddressDescription(), QStringLiteral("port 0 of every interface"));
}

} // namespace
} // namespace tessaline::test

namespace tessaline::test {
namespace {

// A name rebound to the console's address reads nothing that carries the
// command token and sends no token or command, whatever client asks: curl,
// a browser, or a page's script that says it is no browser. Every spelling
// of the console's own names and addresses is served; a request naming two
// hosts is refused.
TEST_F(HTTPSharingTest, OnlyTheConsolesOwnNamesReadTheTokenPagesOrSendTheToken)
{
    const quint16 port = switchOn();
    ASSERT_NE(port, 0);
    const QString p = QString::number(port);
    const QString show = urlEncodeAlphanumeric(title());
    const QByteArray token = QZNetSharingController::commandToken().toLatin1();
    const QString machine = QSysInfo::machineHostName();
    QStringList own{QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), machine, machine + QStringLiteral(".local")};
    own += localIPv4AddressStrings();
    own.removeAll(QString());
    QStringList served;
    for (const QString &name : own)
        served << name << name + u':' + p;
    const QStringList refused{QStringLiteral("evil.example:") + p, QStringLiteral("evil.example"),
                              QStringLiteral("127.0.0.1.evil.example:") + p, machine + QStringLiteral(".evil.example"),
                              QStringLiteral("127.0.0.1:") + QString::number(port + 1), QStringLiteral("127.0.0.1@evil.example")};
    // Clients as they name themselves: curl, a script that says it is none,
    // and a browser.
    const QStringList clients{QString(), QStringLiteral("agent/1.0"),
                              QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) Gecko/20100101 Firefox/115.0")};
    int command = 0;
    for (const QString &client : clients) {
        for (const QString &host : served + refused) {
            const bool serve = served.contains(host);
            const QString what = host + QStringLiteral(" by ") + (client.isEmpty() ? QStringLiteral("curl") : client);
            QStringList head{QStringLiteral("-i"), QStringLiteral("-H"), QStringLiteral("Host: ") + host};
            if (!client.isEmpty())
                head << QStringLiteral("-A") << client;
            const QString base = QStringLiteral("http://127.0.0.1:%1/%2/").arg(port).arg(show);
            for (const char *page : {"window.html", "remote.jshtml", "live.html"}) {
                const CurlResult read = runCurl(head + QStringList{base + QLatin1String(page)});
                EXPECT_TRUE(read.out.startsWith(serve ? "HTTP/1.1 200 " : "HTTP/1.1 403 ")) << what.toStdString() << " " << page;
                EXPECT_EQ(read.out.contains(token), serve) << what.toStdString() << " " << page;
            }
            // The token sent with a command (each its own level, to tell them apart).
            const int value = 1 + command++ % 90;
            const CurlResult send = runCurl(head + QStringList{base + QStringLiteral("window.html?token=%1&cmdline=4@%2")
                                                                              .arg(QString::fromLatin1(token))
                                                                              .arg(value)});
            EXPECT_TRUE(send.out.startsWith(serve ? "HTTP/1.1 200 " : "HTTP/1.1 403 ")) << what.toStdString();
            EXPECT_EQ(level(4) == value, serve) << what.toStdString();
            // A command without the token, as a script that is no browser sends it.
            if (!client.isEmpty() && !client.startsWith(QLatin1String("Mozilla"))) {
                const int other = 1 + command++ % 90;
                const CurlResult bare = runCurl(head + QStringList{base + QStringLiteral("window.html?cmdline=4@%1").arg(other)});
                EXPECT_TRUE(bare.out.startsWith(serve ? "HTTP/1.1 200 " : "HTTP/1.1 403 ")) << what.toStdString();
                EXPECT_EQ(level(4) == other, serve) << what.toStdString();
            }
        }
    }
    // A request for a page that carries no token is not refused for its host.
    EXPECT_FALSE(runCurl({QStringLiteral("-i"), QStringLiteral("-H"), QStringLiteral("Host: evil.example:") + p,
                          QStringLiteral("http://127.0.0.1:%1/%2/cues.html").arg(port).arg(show)})
                     .out.startsWith("HTTP/1.1 403 "));
    // Two hosts, the console's first.
    RawClient twice(port);
    twice.send("GET /" + show.toLatin1() + "/window.html HTTP/1.1\r\nHost: 127.0.0.1:" + p.toLatin1()
               + "\r\nHost: evil.example:" + p.toLatin1() + "\r\n\r\n");
    const QByteArray answer = twice.readToClose();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 ")) << answer.left(200).constData();
    EXPECT_FALSE(answer.contains(token));
}

// Requests that name no host, or name a stranger's in the request line
// itself, get no page that carries the token; the console's own name in the
// request line is served as in the Host header.
TEST_F(HTTPSharingTest, TheRequestLinesHostCountsAndATokenPageNeedsAHost)
{
    const quint16 port = switchOn();
    ASSERT_NE(port, 0);
    const QByteArray p = QByteArray::number(port);
    const QByteArray page = "/" + urlEncodeAlphanumeric(title()).toLatin1() + "/window.html";
    const QByteArray token = QZNetSharingController::commandToken().toLatin1();
    const struct
    {
        QByteArray request;
        bool served;
    } cases[] = {
        {"GET http://evil.example:" + p + page + " HTTP/1.1\r\nHost: localhost\r\n\r\n", false},
        {"GET http://evil.example" + page + " HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\n\r\n", false},
        {"GET " + page + " HTTP/1.0\r\n\r\n", false},
        {"GET " + page + " HTTP/1.1\r\n\r\n", false},
        {"GET http://127.0.0.1:" + p + page + " HTTP/1.1\r\nHost: 127.0.0.1:" + p + "\r\n\r\n", true},
        {"GET http://localhost" + page + " HTTP/1.0\r\n\r\n", true},
        {"GET " + page + " HTTP/1.0\r\nHost: localhost:" + p + "\r\n\r\n", true},
    };
    for (const auto &c : cases) {
        RawClient client(port);
        client.send(c.request);
        const QByteArray answer = client.readToClose();
        EXPECT_TRUE(answer.startsWith(c.served ? "HTTP/1.1 200 " : "HTTP/1.1 403 "))
            << c.request.constData() << answer.left(200).constData();
        EXPECT_EQ(answer.contains(token), c.served) << c.request.constData();
    }
}

// The remote page's field posted as a browser encodes it (once) runs; a
// value encoded twice, or that decodes to nothing, is answered with why,
// and sets nothing.
TEST_F(HTTPSharingTest, APostedCommandThatReadsAsNoneIsAnsweredWithWhy)
{
    const quint16 port = switchOn();
    ASSERT_NE(port, 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/%2/remote.jshtml").arg(port).arg(urlEncodeAlphanumeric(title()));
    const struct
    {
        const char *body;
        const char *status;
        const char *says;
        double level; // of channel 1 afterwards
    } cases[] = {
        {"rmtcmd=1%4050", "HTTP/1.1 200 ", "<html>", 50},
        {"rmtcmd=1%254060", "HTTP/1.1 400 ", "\"1%4060\" still holds the escape \"%40\": the command was encoded twice.", 50},
        {"rmtcmd=%ZZ", "HTTP/1.1 400 ", "No command", 50},
        {"rmtcmd=", "HTTP/1.1 400 ", "No command", 50},
        {"docmd=1&cmd=1%2540%2570", "HTTP/1.1 400 ", "encoded twice", 50},
    };
    for (const auto &c : cases) {
        const CurlResult answer = runCurl({QStringLiteral("-i"), QStringLiteral("--data-binary"),
                                           QLatin1String(c.body), url});
        EXPECT_TRUE(answer.out.startsWith(c.status)) << c.body << ": " << answer.out.left(200).constData();
        EXPECT_TRUE(answer.out.contains(c.says)) << c.body << ": " << answer.out.constData();
        EXPECT_DOUBLE_EQ(level(1), c.level) << c.body;
    }
}

} // namespace
} // namespace tessaline::test
