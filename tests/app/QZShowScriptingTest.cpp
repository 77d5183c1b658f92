// A show scripted over a private D-Bus session bus with gdbus as the caller,
// the real output loop sending Art-Net to a receiver on 127.0.0.1.
#include "RemoteShowRig.h"
#include "AppTestSupport.h"
#include "foundation/CTLog.h"
#include "common/LoopbackArtNet.h"
#include "common/ShippedHead.h"
#include "common/WaitFor.h"

#include "app/QZShowRemoteControl.h"
#include "app/TessalineAppDelegate.h"
#include "app/scripting/LiveWindowScript.h"
#include "app/scripting/QZScriptManager.h"
#include "app/scripting/QZCueScripting.h"
#include "app/scripting/QZScriptingCallGate.h"
#include "app/scripting/QZShowScripting.h"
#include "app/scripting/QZUpdateScript.h"
#include "cues/QZCueAction.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "cues/QZCueNumberText.h"
#include "cues/QZLiveCue.h"
#include "dmx/QZDMXInputCenter.h"
#include "dmx/QZDMXPagesConfig.h"
#include "dmx/QZDMXReceivedMessage.h"
#include "dmx/QZDocumentDMXInput.h"
#include "document/QZCueDocument.h"
#include "document/QZDisplayConfigManager.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "platform/UdpSocket.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBuffer.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveController.h"
#include "playback/QZOutputReadiness.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "remote/QZOSCSenderInterface.h"
#include "remote/QZRemoteControl.h"
#include "remote/QZWarningAlert.h"
#include "remote/QZWarningAlertSheet.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

using namespace tessaline;
using namespace std::chrono_literals;

namespace {

using Reply = GdbusReply;

class ShowScripting : public RemoteShowFixture
{
protected:
    ShowScripting()
        : RemoteShowFixture(100)
    {
    }
    void SetUp() override
    {
        // A bus of the test's own, gone with the test.
        address = startPrivateSessionBus(bus);
        ASSERT_FALSE(address.isEmpty());
        startShow();
        if (HasFatalFailure())
            return;
        path = remote->scripting().objectPath();
        ASSERT_FALSE(path.isEmpty());
    }
    void TearDown() override
    {
        stopShow();
        bus.kill();
        bus.waitForFinished();
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    // gdbus runs while the test's event loop answers it.
    Reply gdbus(const QString &method, const QStringList &arguments = {})
    {
        return gdbusAt(path, QLatin1String(QZShowScripting::kInterfaceName) + QLatin1Char('.') + method, arguments);
    }
    Reply gdbusAt(const QString &objectPath, const QString &method, const QStringList &arguments = {})
    {
        return gdbusCallOnShow(objectPath, method, arguments);
    }
    // A property of a cue object, or a call on its properties interface.
    Reply cueProperty(const QString &cuePath, const char *call, const QStringList &arguments)
    {
        return gdbusAt(cuePath, QStringLiteral("org.freedesktop.DBus.Properties.") + QLatin1String(call),
                       QStringList{QLatin1String(QZCueScripting::kInterfaceName)} + arguments);
    }
    // A script's command, and a read of the live levels, as calls of the show.
    QDBusMessage command(const QString &text) const
    {
        return QDBusMessage::createMethodCall(QLatin1String(QZShowScripting::kServiceName), path,
                                              QLatin1String(QZShowScripting::kInterfaceName),
                                              QStringLiteral("doCommandFromScript"))
               << text;
    }
    QDBusMessage levelsCall() const
    {
        return QDBusMessage::createMethodCall(QLatin1String(QZShowScripting::kServiceName), path,
                                              QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"))
               << QLatin1String(QZShowScripting::kInterfaceName) << QStringLiteral("currentChannelLevels");
    }
    bool waitForArtDmx(int slot, int level)
    {
        bool found = false;
        return waitFor([&] {
            readQueuedPackets(receiver, 10ms, [&](const char *packet, qint64 n) {
                found = found || artDmxSlot(packet, n, slot) == level;
            });
            return found;
        });
    }

    QProcess bus;
    QString address;
    QString path;
};

TEST_F(ShowScripting, CommandFromScriptSetsLevelsInTheShowAndOnTheWire)
{
    const Reply reply = gdbus(QStringLiteral("doCommandFromScript"), {QStringLiteral("1>10@50")});
    ASSERT_EQ(reply.exitCode, 0) << reply.err.toStdString();
    EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(1, 0), 50);
    EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(10, 0), 50);
    EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(11, 0), 0);
    EXPECT_TRUE(waitForArtDmx(10, 128));

    const Reply level = gdbus(QStringLiteral("getLevelByScript"), {QStringLiteral("5")});
    EXPECT_EQ(level.out, QStringLiteral("(50.0,)"));
}

// A GO over the bus that has no cue to run answers an error saying so; with
// a cue to run it answers success and the cue reaches the wire.
TEST_F(ShowScripting, LiveGoWithNoCueToRunAnswersAnError)
{
    CTUserDefaults::standardUserDefaults().setBoolForKey(false, QStringLiteral("no_double_go"));
    playback->liveController().windowDidBecomeKey();
    const Reply nothing = gdbus(QStringLiteral("liveGo"));
    EXPECT_NE(nothing.exitCode, 0);
    EXPECT_TRUE(nothing.err.contains(QStringLiteral("there is no next cue"))) << nothing.err.toStdString();

    for (const char *command : {"1>10@50", "record:1time:0", "1>10@00", "unmark", "cue:1"})
        ASSERT_EQ(gdbus(QStringLiteral("doCommandFromScript"), {QString::fromLatin1(command)}).exitCode, 0) << command;
    EXPECT_EQ(playback->liveController().goCueField(), QStringLiteral("1"));
    const Reply go = gdbus(QStringLiteral("liveGo"));
    EXPECT_EQ(go.exitCode, 0) << go.err.toStdString();
    EXPECT_TRUE(waitForArtDmx(10, 128));
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("no_double_go"));
}

TEST_F(ShowScripting, MalformedCallsAnswerErrors)
{
    struct Case
    {
        const char *method;
        QStringList arguments;
    };
    const Case cases[] = {
        {"getLevelByScript", {QStringLiteral("0")}},
        {"getLevelByScript", {QStringLiteral("101")}},
        {"getLevelByScript", {QStringLiteral("5;rm")}},
        {"doCommandFromScript", {QStringLiteral("''")}},
        {"doCommandFromScript", {QStringLiteral("1@50\n2@60")}},
        {"doCommandFromScript", {QStringLiteral("1"), QStringLiteral("2")}}, // one argument too many
        {"setMode", {QStringLiteral("patch")}},
        {"getCueForScript", {QStringLiteral("42")}},
        {"getChannelGroupForScript", {QStringLiteral("700")}},
        {"getChannelUseForScript", {QStringLiteral("x.y")}},
        {"importDisplayConfigurationXML", {QStringLiteral("not xml")}},
        {"importXMLChannelSummaryFromScript", {QStringLiteral("<nope")}},
        {"noSuchCommand", {}},
    };
    for (const Case &c : cases) {
        const Reply reply = gdbus(QLatin1String(c.method), c.arguments);
        EXPECT_NE(reply.exitCode, 0) << c.method << " " << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(reply.err.contains(QStringLiteral("Error"))) << reply.err.toStdString();
    }
    EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(1, 0), 0);
    // The show still answers afterwards.
    EXPECT_EQ(gdbus(QStringLiteral("doCommandFromScript"), {QStringLiteral("2@100")}).exitCode, 0);
    EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(2, 0), 100);
    // Undo names the step by the command as it came.
    EXPECT_EQ(doc.undoManager().undoActionName(), QStringLiteral("2@100"));
}

TEST_F(ShowScripting, PropertiesAndIntrospectionNameTheArguments)
{
    gdbus(QStringLiteral("doCommandFromScript"), {QStringLiteral("3@40")});
    QProcess get;
    get.start(QStringLiteral("gdbus"),
              {QStringLiteral("introspect"), QStringLiteral("--session"), QStringLiteral("--dest"),
               QLatin1String(QZShowScripting::kServiceName), QStringLiteral("--object-path"), path});
    ASSERT_TRUE(waitFor([&] { return get.state() == QProcess::NotRunning; }, 20000));
    const QString introspection = QString::fromUtf8(get.readAllStandardOutput());
    EXPECT_TRUE(introspection.contains(QStringLiteral("doCommandFromScript(in  s command_string)")))
        << introspection.toStdString();
    EXPECT_TRUE(introspection.contains(QStringLiteral("getLevelByScript(in  s chan")));
    EXPECT_TRUE(introspection.contains(QStringLiteral("readonly s lastCommand")));
    EXPECT_EQ(remote->scripting().lastCommand(), remote->commandLine().lastCommand());
    EXPECT_EQ(gdbus(QStringLiteral("getChannelUseForScript"), {QStringLiteral("3")}).exitCode, 0);
    // A display configuration read out comes back in as a second one.
    const Reply exported = gdbus(QStringLiteral("exportDisplayConfigurationXML"));
    ASSERT_EQ(exported.exitCode, 0);
    const QString xml = remote->scripting().exportDisplayConfigurationXML();
    ASSERT_TRUE(xml.startsWith(QLatin1Char('<')));
    const auto before = doc.userDisplayManager()->configurations().size();
    EXPECT_EQ(gdbus(QStringLiteral("importDisplayConfigurationXML"), {xml}).exitCode, 0);
    EXPECT_EQ(doc.userDisplayManager()->configurations().size(), before + 1);
    EXPECT_EQ(gdbus(QStringLiteral("getChannelGroupForScript"), {QStringLiteral("3")}).exitCode, 0);
}

// Single cues are objects below the show: levels, texts (one undoable edit
// each) and the level of a channel; "presets" lists the current list's cues.
TEST_F(ShowScripting, CueObjectsReadAndEditOneCue)
{
    const auto setup = doc.channelsSetup();
    const auto one = doc.cues()->cueForNumberStringCreateChannelsSetup(QStringLiteral("1"), true, setup.get());
    const auto twoFive = doc.cues()->cueForNumberStringCreateChannelsSetup(QStringLiteral("2.5"), true, setup.get());
    ASSERT_TRUE(one && twoFive);
    twoFive->setWhat(CTAttributedString(QStringLiteral("Sunrise")));
    doc.setCueChannelSubindexLevel(twoFive, 3, 0, 40);
    doc.setCueChannelSubindexMark(twoFive, 3, 0, true);
    doc.setModeToLive(false);
    doc.setCurrentCueAndUpdate(one);
    doc.undoManager().removeAllActions();
    const auto when = twoFive->when();

    const Reply presets = gdbusAt(path, QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                  {QLatin1String(QZShowScripting::kInterfaceName), QStringLiteral("presets")});
    ASSERT_EQ(presets.exitCode, 0) << presets.err.toStdString();
    const QString cuePath = path + QStringLiteral("/cues/2_5");
    EXPECT_EQ(presets.out, QStringLiteral("(<[objectpath '%1/cues/1', '%2']>,)").arg(path, cuePath));

    const Reply level = gdbusAt(cuePath, QStringLiteral("org.tessaline.Cue.getLevelByScript"), {QStringLiteral("3")});
    EXPECT_EQ(level.out, QStringLiteral("(40.0,)")) << level.err.toStdString();
    const Reply what = cueProperty(cuePath, "Get", {QStringLiteral("whatString")});
    EXPECT_EQ(what.out, QStringLiteral("(<'Sunrise'>,)"));
    EXPECT_TRUE(cueProperty(cuePath, "GetAll", {}).out.contains(QStringLiteral("'levels'")));

    ASSERT_EQ(cueProperty(cuePath, "Set", {QStringLiteral("whatString"), QStringLiteral("<'Sunset'>")}).exitCode, 0);
    ASSERT_EQ(cueProperty(cuePath, "Set", {QStringLiteral("whenString"), QStringLiteral("<'on the bell'>")}).exitCode, 0);
    EXPECT_EQ(twoFive->what()->string(), QStringLiteral("Sunset"));
    EXPECT_EQ(twoFive->when()->string(), QStringLiteral("on the bell"));
    // Each edit undoes as an edit made by hand.
    ASSERT_TRUE(doc.undoManager().canUndo());
    doc.undoManager().undo();
    EXPECT_EQ(twoFive->when().value_or(CTAttributedString()).string(), when.value_or(CTAttributedString()).string());
    doc.undoManager().undo();
    EXPECT_EQ(twoFive->what()->string(), QStringLiteral("Sunrise"));

    // The introspection of the cues lists them, and names the cue's members.
    QProcess introspect;
    introspect.start(QStringLiteral("gdbus"), {QStringLiteral("introspect"), QStringLiteral("--session"),
                                               QStringLiteral("--dest"), QLatin1String(QZShowScripting::kServiceName),
                                               QStringLiteral("--object-path"), cuePath});
    ASSERT_TRUE(waitFor([&] { return introspect.state() == QProcess::NotRunning; }, 20000));
    const QString members = QString::fromUtf8(introspect.readAllStandardOutput());
    EXPECT_TRUE(members.contains(QStringLiteral("getLevelByScript(in  s chan")) && members.contains(QStringLiteral("s whenString")))
        << members.toStdString();

    struct Case
    {
        QString objectPath;
        QString method;
        QStringList arguments;
    };
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties.");
    const QString cueInterface = QLatin1String(QZCueScripting::kInterfaceName);
    const Case errors[] = {
        {path + QStringLiteral("/cues/9"), cueInterface + QStringLiteral(".getLevelByScript"), {QStringLiteral("1")}},
        {path + QStringLiteral("/groups/1"), properties + QStringLiteral("GetAll"), {cueInterface}},
        {cuePath, cueInterface + QStringLiteral(".getLevelByScript"), {QStringLiteral("0")}},
        {cuePath, cueInterface + QStringLiteral(".getLevelByScript"), {QStringLiteral("3;x")}},
        {cuePath, cueInterface + QStringLiteral(".nothing"), {}},
        {cuePath, properties + QStringLiteral("Set"), {cueInterface, QStringLiteral("levels"), QStringLiteral("<['1@50']>")}},
        {cuePath, properties + QStringLiteral("Set"), {cueInterface, QStringLiteral("whatString"), QStringLiteral("<42>")}},
        {cuePath, properties + QStringLiteral("Get"), {cueInterface, QStringLiteral("colour")}},
    };
    for (const Case &c : errors) {
        const Reply reply = gdbusAt(c.objectPath, c.method, c.arguments);
        EXPECT_NE(reply.exitCode, 0) << c.objectPath.toStdString() << " " << c.method.toStdString();
        EXPECT_TRUE(reply.err.contains(QStringLiteral("Error"))) << reply.err.toStdString();
    }
    EXPECT_EQ(twoFive->what()->string(), QStringLiteral("Sunrise"));
}

// readDMX switches the show's DMX input on; received levels land in the live cue.
TEST_F(ShowScripting, ReadDMXStartsTheShowsInput)
{
    CTUserDefaults &prefs = CTUserDefaults::standardUserDefaults();
    prefs.setIntegerForKey(0, QStringLiteral("dmxin_protocol"));
    prefs.setBoolForKey(true, QStringLiteral("monitor_dmx"));
    // No Art-Net input to switch on: the call says so.
    EXPECT_NE(gdbus(QStringLiteral("readDMX")).exitCode, 0);
    EXPECT_FALSE(remote->dmxInput().readingDMX());

    QZDMXEthernetConfig config;
    QZDMXEthernetInterface::Options options;
    options.bindPort = 0;
    options.bindAddress = QStringLiteral("127.0.0.1");
    options.controlPlane = false;
    options.sendThread = false;
    options.input.listenPort = 0;
    options.input.listenAddress = QStringLiteral("127.0.0.1");
    options.input.sink = [](const QZDMXEthernetReceiver::Message &) {};
    QZDMXEthernetInterface::initSharedArtNetInterfaceWithConfigOptions(config, options);
    const Reply reply = gdbus(QStringLiteral("readDMX"));
    EXPECT_EQ(reply.exitCode, 0) << reply.err.toStdString();
    EXPECT_TRUE(remote->dmxInput().readingDMX());
    std::array<quint8, 4> slots{0, 255, 0, 0};
    CTNotification received;
    received.name = QLatin1String(DMXReceivedNotification);
    received.payload = std::shared_ptr<const QZDMXReceivedMessage>(
        std::make_shared<QZDMXReceivedMessage>(slots.data(), int(slots.size())));
    CTNotificationCenter::defaultCenter().postNotification(received);
    EXPECT_NEAR(doc.liveCue()->levelForChannelSubindex(2, 0), 100, 1e-3);

    remote->dmxInput().setReadingDMX(false);
    QZDMXEthernetInterface::closeSharedArtNetInterface();
    prefs.removeObjectForKey(QStringLiteral("monitor_dmx"));
    prefs.removeObjectForKey(QStringLiteral("dmxin_protocol"));
}

// A script's channel summary waits for the operator's options: OK imports it,
// Cancel drops it, and a second summary is refused while one waits.
TEST_F(ShowScripting, ChannelSummaryWaitsForTheImportOptions)
{
    std::shared_ptr<QZChannelSummaryImportSheet> waiting;
    remote->scripting().setImportSheetPresenter([&](std::shared_ptr<QZChannelSummaryImportSheet> sheet) { waiting = sheet; });
    const auto use = [&](qint64 channel) { return doc.channelsSetup()->partForChannelNumberSubindex(channel, 0)->use(); };
    // Channels of the show moved to addresses nobody uses: nothing beyond them changes.
    ASSERT_EQ(gdbus(QStringLiteral("importChannelSummaryFromScript"), {QStringLiteral("12,3,spot,R02,1.145")}).exitCode, 0);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->mode(), QZChannelSummaryImportSheet::Mode::ChannelSummary);
    EXPECT_NE(use(12), QStringLiteral("spot"));
    EXPECT_NE(gdbus(QStringLiteral("importXMLChannelSummaryFromScript"), {QStringLiteral("<channels/>")}).exitCode, 0);

    // The options chosen in the sheet are those the import reads.
    waiting->options().setValue(QStringLiteral("import_use"), true);
    EXPECT_TRUE(waiting->end(1));
    EXPECT_EQ(use(12), QStringLiteral("spot"));

    ASSERT_EQ(gdbus(QStringLiteral("importChannelSummaryFromScript"), {QStringLiteral("13,3,spot,,1.146")}).exitCode, 0);
    EXPECT_FALSE(waiting->end(-1));
    EXPECT_NE(use(13), QStringLiteral("spot"));

    // Without a window to ask on, the summary is read at once.
    remote->scripting().setImportSheetPresenter({});
    ASSERT_EQ(gdbus(QStringLiteral("importChannelSummaryFromScript"), {QStringLiteral("14,3,spot,,1.147")}).exitCode, 0);
    EXPECT_EQ(use(14), QStringLiteral("spot"));
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("import_use"));
}

// Channel data that would change more than the channels it names answers
// what it would change and changes nothing; the Anyway form imports it and
// answers what it changed; a summary the import refuses is refused by both.
TEST_F(ShowScripting, ChannelDataSaysWhatItWouldChangeBeforeItActs)
{
    const auto address = [&](qint64 channel) {
        const auto sc = doc.channelsSetup()->subchannelForNumberSubindex(channel, 0);
        return sc ? sc->address() : -1;
    };
    ASSERT_EQ(address(1), 1);
    ASSERT_EQ(address(2), 2);
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("import_patch"));
    const auto forget = qScopeGuard([] { CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("import_patch")); });
    const QString lines = QStringLiteral("Channel,Address\n1,5\n2,5\n");
    const Reply asked = gdbus(QStringLiteral("importChannelSummaryFromScript"), {lines});
    EXPECT_NE(asked.exitCode, 0);
    EXPECT_TRUE(asked.err.contains(QStringLiteral("It unpatches channels 1, 5: a channel of the file takes their address.")))
        << asked.err.toStdString();
    EXPECT_TRUE(asked.err.contains(QStringLiteral("importChannelSummaryAnywayFromScript"))) << asked.err.toStdString();
    EXPECT_EQ(address(1), 1) << "nothing changed";
    EXPECT_FALSE(doc.undoManager().canUndo());

    const Reply done = gdbus(QStringLiteral("importChannelSummaryAnywayFromScript"), {lines});
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    EXPECT_TRUE(done.out.contains(QStringLiteral("Imported 2 rows."))) << done.out.toStdString();
    EXPECT_TRUE(done.out.contains(QStringLiteral("It unpatches channels 1, 5"))) << done.out.toStdString();
    EXPECT_EQ(address(2), 5);
    EXPECT_EQ(address(1), 0);
    EXPECT_EQ(address(5), 0);
    doc.undoManager().undo();
    EXPECT_EQ(address(1), 1) << "one undo step";

    for (const char *method : {"importChannelSummaryFromScript", "importChannelSummaryAnywayFromScript"}) {
        const Reply refused = gdbus(QLatin1String(method), {QStringLiteral("Spot,401\n")});
        EXPECT_NE(refused.exitCode, 0) << method;
        EXPECT_TRUE(refused.err.contains(QStringLiteral("No channel could be read"))) << refused.err.toStdString();
    }
    EXPECT_EQ(address(1), 1);
}

// A cue's script action runs through the script manager, naming its show.
TEST_F(ShowScripting, ScriptCueActionRunsTheScriptForTheShow)
{
    QTemporaryDir folder;
    const QString script = folder.filePath(QStringLiteral("Follow"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("#!/bin/sh\necho \"$TESSALINE_SHOW_PATH\" > '%1/env'\n").arg(folder.path()).toUtf8());
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    doc.setFileURL(QStringLiteral("/shows/Gala.qzcues"));
    QZScriptManager::initSharedScriptManager({folder.path()});

    remote->remote().cueActions().executeCueAction(QZCueAction(QStringLiteral("applescript:") + script));
    QFile env(folder.filePath(QStringLiteral("env")));
    EXPECT_TRUE(waitFor([&] { return env.exists() && env.size() > 0; }));
    ASSERT_TRUE(env.open(QIODevice::ReadOnly));
    EXPECT_EQ(env.readAll().trimmed(), "/shows/Gala.qzcues");
    env.close();
    env.remove();

    // The live window's script key runs the script the preferences name.
    CTUserDefaults &prefs = CTUserDefaults::standardUserDefaults();
    prefs.setIntegerForKey('x', QStringLiteral("live_script_key_code"));
    prefs.setObjectForKey(QStringLiteral("Follow"), QLatin1String(kLiveWindowScriptKey));
    playback->liveController().windowDidBecomeKey();
    EXPECT_TRUE(playback->liveController().keyControlReceived(QStringLiteral("x"), false));
    EXPECT_TRUE(waitFor([&] { return env.exists(); }));
    prefs.removeObjectForKey(QStringLiteral("live_script_key_code"));
    prefs.removeObjectForKey(QLatin1String(kLiveWindowScriptKey));
    QZScriptManager::releaseSharedScriptManager();
}

// Live changes ask the update script to run, except those a script made.
TEST_F(ShowScripting, UpdateScriptFollowsTypedCommandsNotScriptedOnes)
{
    int runs = 0;
    std::chrono::steady_clock::time_point now{};
    QZUpdateScript updateScript(nullptr, [&] { return now; }, [&](const QString &) { ++runs; });
    ASSERT_EQ(QZUpdateScript::shared(), &updateScript);
    // The show's first output pass reports its (dark) live cue: let that go by.
    waitFor([] { return false; }, 300);
    updateScript.setUpdateScriptActive(true);
    ASSERT_EQ(gdbus(QStringLiteral("doCommandFromScript"), {QStringLiteral("4@30")}).exitCode, 0);
    EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(4, 0), 30);
    // The output loop reports the change; it runs nothing.
    EXPECT_FALSE(waitFor([&] { return runs > 0; }, 300));
    EXPECT_TRUE(updateScript.updateScriptActive());
    now += 1s;
    remote->commandLine().interpretExternalCommandString(QStringLiteral("5@30"));
    EXPECT_TRUE(waitFor([&] { return runs == 1; }));
}

// OSC from a script: "n\\f" sends the float n, text without a backslash a
// string, any other backslash form nothing.
TEST_F(ShowScripting, SendOSCFromScriptPicksTheArgumentType)
{
    UdpSocket surface;
    ASSERT_EQ(surface.open(), 0);
    ASSERT_EQ(surface.bind(UdpSocket::ipv4(127, 0, 0, 1), 0), 0);
    QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(QStringLiteral("127.0.0.1:%1").arg(surface.localPort()));
    const auto next = [&] {
        std::array<char, 512> packet{};
        const qint64 n = surface.receive(packet.data(), packet.size(), std::chrono::milliseconds(kEventWaitMs), nullptr);
        return n > 0 ? QByteArray(packet.data(), int(n)) : QByteArray();
    };
    QZShowScripting &scripting = remote->scripting();
    scripting.sendOSCFromScript(QStringLiteral("1\\i"), QStringLiteral("/nothing"));
    scripting.sendOSCFromScript(QStringLiteral("0.5\\f"), QStringLiteral("/fader"));
    scripting.sendOSCFromScript(QStringLiteral("hello"), QStringLiteral("/text"));
    const QByteArray fader = next();
    EXPECT_TRUE(fader.startsWith("/fader")) << fader.toStdString();
    EXPECT_TRUE(fader.contains(",f"));
    EXPECT_TRUE(fader.endsWith(QByteArray("\x3f\x00\x00\x00", 4)));
    const QByteArray text = next();
    EXPECT_TRUE(text.startsWith("/text"));
    EXPECT_TRUE(text.contains(",s") && text.contains("hello"));
    QZOSCSenderInterface::closeSharedOSCSenderInterface();
}

} // namespace

namespace {

// A command that would not run as written is refused whole, before any of
// it runs: the levels, the selection and the undo history stay as they were.
TEST_F(ShowScripting, ACommandThatDoesNotParseAnswersAnErrorAndChangesNothing)
{
    ASSERT_EQ(gdbus(QStringLiteral("doCommandFromScript"), {QStringLiteral("5@40")}).exitCode, 0);
    const QString lastCommand = remote->commandLine().lastCommand();
    const int undoGroups = doc.undoManager().undoGroupCount();
    for (const char *command : {"@@@", "5@@@", "1@banana", "999@50", "0@50", "flurb", "5@40;7@x"}) {
        const Reply reply = gdbus(QStringLiteral("doCommandFromScript"), {QLatin1String(command)});
        EXPECT_NE(reply.exitCode, 0) << command;
        EXPECT_TRUE(reply.err.contains(QLatin1String("InvalidArgs"))) << command << ": " << reply.err.toStdString();
        EXPECT_EQ(remote->commandLine().lastCommand(), lastCommand) << command;
        EXPECT_EQ(doc.undoManager().undoGroupCount(), undoGroups) << command;
        EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(5, 0), 40) << command;
        EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(7, 0), 0) << command;
        EXPECT_TRUE(doc.channelsSetup()->highlightForChannelAtNumber(5)) << command;
    }
    // The forms the console does take still run.
    for (const char *command : {"5@FL", "1>3@d128", "2@+10", "4@h80", "UNMARK", "1>700@0"})
        EXPECT_EQ(gdbus(QStringLiteral("doCommandFromScript"), {QLatin1String(command)}).exitCode, 0) << command;
}

// A cue number that is not a number from 0.001 to 9999.999 is refused with
// the reason, whatever command names it, and every cue stays as it was; the
// same commands with cue numbers in the range act.
TEST_F(ShowScripting, CueNumbersOutsideTheCueRangeAreRefusedWithTheReason)
{
    for (const float n : {1.0f, 5.0f})
        doc.cues()->cueForCueNumberCreateChannelsSetup(n, true, doc.channelsSetup().get());
    doc.cues()->sortCues();
    ASSERT_EQ(gdbus(QStringLiteral("doCommandFromScript"), {QStringLiteral("cue:1")}).exitCode, 0);
    const auto numbers = [&] {
        QStringList all;
        for (const auto &cue : doc.cues()->cues())
            all << cue->numberString();
        return all;
    };
    const QStringList before = numbers();
    const int undoGroups = doc.undoManager().undoGroupCount();
    for (const char *command :
         {"cue:5;moveTo:nan", "record!:1e38", "record!:nan", "record!:-1", "record!:abc", "cue:nan", "GoToCue:zz",
          "GoToCue:-1", "record!:10000", "record!:0.0001", "record!:3>nan", "record!:2&inf", "cue:5;copyTo:1e38",
          "cue:nan;copyTo:7", "moveTo:-3", "cue:-1time:3", "Record:5e2", "recordgroup!:nan"}) {
        const Reply reply = gdbus(QStringLiteral("doCommandFromScript"), {QLatin1String(command)});
        EXPECT_NE(reply.exitCode, 0) << command;
        EXPECT_TRUE(reply.err.contains(QLatin1String("is not a cue number"))) << command << ": " << reply.err.toStdString();
        EXPECT_EQ(numbers(), before) << command;
        EXPECT_EQ(doc.undoManager().undoGroupCount(), undoGroups) << command;
    }

    // In the range they act.
    EXPECT_EQ(gdbus(QStringLiteral("doCommandFromScript"), {QStringLiteral("record!:9999.5")}).exitCode, 0);
    EXPECT_TRUE(doc.cues()->existingCueForCueNumber(9999.5f));
    EXPECT_EQ(gdbus(QStringLiteral("doCommandFromScript"), {QStringLiteral("cue:5;moveTo:7.5")}).exitCode, 0);
    EXPECT_TRUE(doc.cues()->existingCueForCueNumber(7.5f));
    EXPECT_FALSE(doc.cues()->existingCueForCueNumber(5));
    const qint64 count = doc.cues()->count();
    EXPECT_EQ(gdbus(QStringLiteral("doCommandFromScript"), {QStringLiteral("record!:0")}).exitCode, 0);
    EXPECT_EQ(doc.cues()->count(), count + 1) << "0 records into the next free number";
}

// Every command the console refuses answers its caller an error with the
// reason, never success; and cues read from a file with numbers the lists
// show alike (5.25 beside 5.3) are still one object each.
TEST_F(ShowScripting, RefusedCommandsAnswerTheirReasonAndEveryCueHasItsOwnPath)
{
    const auto setup = doc.channelsSetup();
    for (const char *number : {"1", "5.25", "5.3"})
        doc.cues()->cueForNumberStringCreateChannelsSetup(QLatin1String(number), true, setup.get());
    doc.cues()->sortCues();
    ASSERT_TRUE(playback->setLiveCueNextCue(doc.cues()->existingCueForCueNumber(1)));
    const struct {
        const char *command;
        const char *reason;
        // The output not on yet: a GO is refused.
        bool outputWaiting = false;
        // Nothing is next (the last cue has run).
        bool nothingNext = false;
    } refused[] = {
        {"record!:5.002", "is not a cue number"},   {"record!:0.001", "is not a cue number"},
        {"record!:1>9999", "Record range 1>9999"}, {"cue:1&nan", "is not a cue number"},
        {"GoToCue:1x", "is not a cue number"},      {"time:nan", "is not a time"},
        {"time:-5", "is not a time"},              {"cue:1time:abc", "is not a time"},
        // Its GO refused, Go To Cue ran nothing: the next cue stays.
        {"GoToCue:5.3", QZOutputReadiness::kWaitingText, true},
        // With nothing next before, nothing is next after.
        {"GoToCue:1", QZOutputReadiness::kWaitingText, true, true},
    };
    for (const auto &c : refused) {
        if (c.nothingNext) {
            std::lock_guard<std::recursive_mutex> live(doc.liveStateLock());
            doc.liveCue()->setNextCue(nullptr);
        }
        const auto next = doc.liveCue()->nextCue();
        QZOutputReadiness::setWaiting(c.outputWaiting);
        const Reply reply = gdbus(QStringLiteral("doCommandFromScript"), {QLatin1String(c.command)});
        QZOutputReadiness::setWaiting(false);
        EXPECT_NE(reply.exitCode, 0) << c.command;
        EXPECT_TRUE(reply.err.contains(QLatin1String(c.reason))) << c.command << ": " << reply.err.toStdString();
        EXPECT_EQ(doc.liveCue()->nextCue(), next) << c.command;
    }
    EXPECT_EQ(doc.cues()->count(), 3);
    // A cue that exists answers to its finer number.
    EXPECT_EQ(gdbus(QStringLiteral("doCommandFromScript"), {QStringLiteral("cue:5.25")}).exitCode, 0);

    const Reply cues = gdbusAt(path, QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                               {QLatin1String(QZShowScripting::kInterfaceName), QStringLiteral("presets")});
    EXPECT_EQ(cues.out, QStringLiteral("(<[objectpath '%1/cues/1', '%1/cues/5_25', '%1/cues/5_3']>,)").arg(path))
        << cues.err.toStdString();
}

// The shipped moving spot as channel 61, its colour wheel named "Frame":
// the parameter named as the window shows it takes the level, not the frame
// command's text.
TEST_F(ShowScripting, AParameterNamedLikeACommandWordTakesItsLevelByThatName)
{
    const auto setup = doc.channelsSetup();
    const auto head = shippedHeadAtAddress(QStringLiteral("Moving Spot 16-bit"), 200);
    ASSERT_TRUE(head);
    ASSERT_TRUE(setup->replaceChannelTemplateAtIndex(60, head));
    setup->makeSubchannelRefs();
    doc.updateForChangeToPatchTable();
    const auto wheel = head->parts().first()->subchannelForSubindex(1);
    ASSERT_TRUE(wheel);
    ASSERT_EQ(wheel->key(), QStringLiteral("Frame"));
    for (const auto &[command, dmx] : {std::pair{"61.Frame@14", 36}, std::pair{"61.frame@20", 51},
                                       std::pair{"61.Frame@40", 102}}) {
        const Reply reply = gdbus(QStringLiteral("doCommandFromScript"), {QLatin1String(command)});
        EXPECT_EQ(reply.exitCode, 0) << command << ": " << reply.err.toStdString();
        EXPECT_TRUE(waitForArtDmx(int(wheel->address()), dmx)) << command;
    }
    // A name no parameter has is refused with the reason.
    const Reply unknown = gdbus(QStringLiteral("doCommandFromScript"), {QStringLiteral("61.Wheel@50")});
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_TRUE(unknown.err.contains(QLatin1String("\"61.Wheel\" names no parameter"))) << unknown.err.toStdString();
}

// A colour mixer (the shipped RGB LED, no intensity) as channel 25: asked for
// as a whole it answers its group and use, and its level is refused with
// its parameters named rather than read as dark.
TEST_F(ShowScripting, AChannelWithoutIntensityAnswersAsAWhole)
{
    const auto setup = doc.channelsSetup();
    const auto led = shippedHeadAtAddress(QStringLiteral("RGB LED"), 300);
    ASSERT_TRUE(led);
    led->parts().first()->setGroup(QStringLiteral("7"));
    led->parts().first()->subchannelForSubindex(23)->setUse(QStringLiteral("wash red"));
    ASSERT_TRUE(setup->replaceChannelTemplateAtIndex(24, led));
    setup->makeSubchannelRefs();
    doc.updateForChangeToPatchTable();
    ASSERT_EQ(gdbus(QStringLiteral("doCommandFromScript"), {QStringLiteral("25.23@100")}).exitCode, 0);
    const struct {
        const char *method, *chan, *answer;
    } cases[] = {
        {"getChannelGroupForScript", "25", "('7',)"},
        {"getChannelUseForScript", "25", "('wash red',)"},
        {"getChannelUseForScript", "25.23", "('wash red',)"},
        {"getLevelByScript", "25.23", "(100.0,)"},
        {"getLevelByScript", "25", "channel 25 has no intensity: ask for one of its parameters (25.23 Red"},
        {"getChannelUseForScript", "25.7", "channel 25 has no parameter 7"},
    };
    for (const auto &c : cases) {
        const Reply reply = gdbus(QLatin1String(c.method), {QLatin1String(c.chan)});
        EXPECT_TRUE((reply.out + reply.err).contains(QLatin1String(c.answer)))
            << c.method << " " << c.chan << ": " << (reply.out + reply.err).toStdString();
    }
}

// Commands the console cannot carry out as written answer the reason and
// change nothing, on the wire too: a record with the "!" away from its
// colon, a range of addresses patched onto one channel (which would give
// it a part at each), a patch naming no channel. The forms that patch run.
TEST_F(ShowScripting, CommandsThatCannotBeCarriedOutAnswerTheirReasonAndChangeNothing)
{
    const auto parts = [&](qint64 channel) {
        return doc.channelsSetup()->channelTemplateForNumber(channel)->numberOfParts();
    };
    const struct {
        const char *command;
        const char *reason;
    } refused[] = {
        {"record! cue:283", "is not a command"},
        {"patch:1>60@1", "a part at each of 60 addresses"},
        {"patch:N@N", "Channel N is not in the patch"},
        {"patch:5&6@1>3", "several channels and several addresses"},
        {"patch:1", "names no addresses and channels"},
    };
    for (const auto &c : refused) {
        const Reply reply = gdbus(QStringLiteral("doCommandFromScript"), {QLatin1String(c.command)});
        EXPECT_NE(reply.exitCode, 0) << c.command;
        EXPECT_TRUE(reply.err.contains(QLatin1String(c.reason))) << c.command << ": " << reply.err.toStdString();
    }
    EXPECT_FALSE(doc.cues()->existingCueForCueNumber(283));
    EXPECT_EQ(parts(1), 1);
    ASSERT_EQ(gdbus(QStringLiteral("doCommandFromScript"), {QStringLiteral("1@50")}).exitCode, 0);
    // The packet that carries channel 1 at 50 % leaves address 2 to channel 2.
    std::optional<quint8> second;
    EXPECT_TRUE(waitFor([&] {
        std::array<char, 1024> packet{};
        const qint64 n = receiver.receive(packet.data(), packet.size(), 10ms, nullptr);
        if (artDmxSlot(packet.data(), n, 1) == 128)
            second = artDmxSlot(packet.data(), n, 2);
        return second.has_value();
    }));
    EXPECT_EQ(second, std::optional<quint8>(0));

    // Typed again, one address patches the channel's part, adding none;
    // channels one after another from an address; parts when asked for.
    for (const char *command : {"patch:1@1", "patch:1@1", "patch:200@3>4", "patch:300>301@6p1"})
        EXPECT_EQ(gdbus(QStringLiteral("doCommandFromScript"), {QLatin1String(command)}).exitCode, 0) << command;
    EXPECT_EQ(parts(1), 1);
    EXPECT_EQ(parts(6), 2);
    ASSERT_EQ(gdbus(QStringLiteral("doCommandFromScript"), {QStringLiteral("3>4@100;6@100")}).exitCode, 0);
    LatestArtDmx wire;
    EXPECT_TRUE(waitFor([&] {
        std::array<char, 1024> packet{};
        wire.add(packet.data(), receiver.receive(packet.data(), packet.size(), 10ms, nullptr));
        return wire.carries(200, 255) && wire.carries(201, 255) && wire.carries(300, 255) && wire.carries(301, 255);
    })) << "channels 3 and 4 at 200 and 201, channel 6's parts at 300 and 301";
}

// patch:ADDRESS@5 over the bus onto either byte of channel 40's 16-bit tilt:
// the tilt gives up both its bytes (none is left writing over channel 5),
// and the messages name channel 40 as having lost its addresses.
TEST_F(ShowScripting, PatchingOverEitherByteOfASixteenBitParameterFreesBothAndNamesTheChannel)
{
    QTemporaryDir logs;
    CTLog::beginSharedCTLogWithPathStartMessage(logs.filePath(QStringLiteral("test.log")), QString());
    test::StatusRecorder messages;
    for (const qint64 taken : {301, 302}) { // the tilt's coarse byte, then its fine byte
        SCOPED_TRACE(taken);
        auto setup = doc.channelsSetup()->copy();
        auto part = setup->channelTemplateForNumber(40)->parts().first();
        auto tilt = part->subchannelForSubindex(3);
        if (!tilt)
            tilt = part->addSubchannelWithSubindexKey(3, QStringLiteral("Tilt"));
        tilt->setResolution(2);
        part->setTypeName(QStringLiteral("spot"));
        part->assignOffsets();
        part->patchBaseAddressExclusively(300);
        setup->makeSubchannelRefs();
        doc.setChannelsSetupWithUndo(setup);
        ASSERT_EQ(tilt->address(), 301);
        ASSERT_EQ(tilt->fineAddress(), 302);
        messages.messages.clear();

        const Reply reply = gdbus(QStringLiteral("doCommandFromScript"), {QStringLiteral("patch:%1@5").arg(taken)});
        ASSERT_EQ(reply.exitCode, 0) << reply.err.toStdString();
        const auto after = doc.channelsSetup()->channelTemplateForNumber(40)->parts().first()->subchannelForSubindex(3);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->address(), 0) << "the tilt keeps no byte";
        EXPECT_EQ(after->fineAddress(), 0);
        EXPECT_EQ(doc.channelsSetup()->subchannelForNumberSubindex(5, 0)->address(), taken);
        EXPECT_TRUE(messages.waitForMessageContaining(QStringLiteral("40 lost its addresses"))) << messages.messages.join(u'|').toStdString();
    }
    CTLog::endSharedCTLog();
}

// Every answer says what happened: going to the first cue in Live makes it
// the cue GO runs next, a command that records nothing says why, and a
// switch that cannot come on says it did not.
TEST_F(ShowScripting, AnAnswerSaysWhatHappened)
{
    for (float number : {1.0f, 2.0f, 3.0f})
        doc.cues()->cueForCueNumberCreateChannelsSetup(number, true, doc.channelsSetup().get());
    playback->liveController().windowDidBecomeKey();
    ASSERT_TRUE(playback->setLiveCueNextCueWithNumberString(QStringLiteral("2")));
    ASSERT_TRUE(doc.liveMode());
    const Reply first = gdbus(QStringLiteral("gotoFirstCue"));
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QLatin1String("'1'"))) << first.out.toStdString();
    ASSERT_TRUE(doc.nextCue());
    EXPECT_FLOAT_EQ(doc.nextCue()->number(), 1.0f) << "Next shows the cue gone to";

    const Reply record = gdbus(QStringLiteral("doCommandFromScript"), {QStringLiteral("1>6@record!:5")});
    EXPECT_NE(record.exitCode, 0);
    EXPECT_TRUE(record.err.contains(QLatin1String("is not a channel record"))) << record.err.toStdString();
    EXPECT_FALSE(doc.cues()->existingCueForCueNumber(5));

    // No MIDI device here: neither MIDI switch can come on.
    test::FakeOpener opener;
    TessalineAppDelegate::Options options;
    options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
    options.sharingOptions.publish = false;
    TessalineAppDelegate app(opener, std::move(options));
    for (const char *method : {"midiInOn", "midiOutOn"}) {
        const Reply on = gdbus(QLatin1String(method));
        EXPECT_NE(on.exitCode, 0) << method;
        EXPECT_TRUE(on.err.contains(QLatin1String("could not be switched on"))) << method << ": " << on.err.toStdString();
    }
}

// Stays up until the test answers it.
struct HeldSheet : QZWarningAlertSheet
{
    void beginSheet(const AlertRequest &, std::function<void(int)>) override { visible = true; }
    void endSheet() override { visible = false; }
    bool isVisible() const override { return visible; }
    bool visible = false;
};

// Recording over a cue asks the operator; the script's call is answered at
// once with an error that says so, and the record goes on once answered.
TEST_F(ShowScripting, ACommandThatAsksTheOperatorAnswersTheCallerAtOnce)
{
    HeldSheet sheet;
    QZWarningAlert &alert = remote->remote().warningAlert();
    alert.setSheet(&sheet);
    alert.setSlice(20ms);
    auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(5, true, doc.channelsSetup().get());
    doc.setCueChannelSubindexLevel(cue, 1, 0, 10);

    QProcess call;
    bool callerAnsweredWhileAsking = false;
    QTimer operatorLooks;
    QObject::connect(&operatorLooks, &QTimer::timeout, [&] {
        if (!alert.hasExistingWarningAlert())
            return;
        if (call.state() == QProcess::NotRunning) {
            callerAnsweredWhileAsking = true;
            alert.dismissExistingWarningAlert(true);
        }
    });
    operatorLooks.start(20);
    call.start(QStringLiteral("gdbus"),
               {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                QLatin1String(QZShowScripting::kServiceName), QStringLiteral("--object-path"), path,
                QStringLiteral("--method"), QStringLiteral("org.tessaline.Show.doCommandFromScript"),
                QStringLiteral("1@70;record:5")});
    ASSERT_TRUE(waitFor([&] { return call.state() == QProcess::NotRunning && !alert.hasExistingWarningAlert(); }, 20000));
    EXPECT_TRUE(callerAnsweredWhileAsking);
    EXPECT_NE(call.exitCode(), 0);
    EXPECT_TRUE(call.readAllStandardError().contains(QZShowScripting::kOperatorQuestionError));
    EXPECT_TRUE(waitFor([&] { return doc.cues()->existingCueForCueNumber(5)->levelForChannelSubindex(1, 0) == 70; }));
}

// While the record's question is up, a script's commands and GO wait for the
// answer (refused, saying why): what OK records is the stage as it was when
// the record was asked for.
TEST_F(ShowScripting, AConfirmedRecordTakesTheLevelsOnStageWhenItWasAsked)
{
    HeldSheet sheet;
    QZWarningAlert &alert = remote->remote().warningAlert();
    alert.setSheet(&sheet);
    alert.setSlice(20ms);
    auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(5, true, doc.channelsSetup().get());
    doc.setCueChannelSubindexLevel(cue, 1, 0, 10);

    QProcess record;
    std::vector<Reply> meanwhile;
    bool answered = false;
    QTimer operatorLooks;
    operatorLooks.setSingleShot(true);
    QObject::connect(&operatorLooks, &QTimer::timeout, [&] {
        if (!alert.hasExistingWarningAlert() || record.state() != QProcess::NotRunning) {
            operatorLooks.start(20);
            return;
        }
        for (const char *command : {"2@90", "cue:4", "record cue:2"})
            meanwhile.push_back(gdbus(QStringLiteral("doCommandFromScript"), {QLatin1String(command)}));
        meanwhile.push_back(gdbus(QStringLiteral("liveGo")));
        answered = true;
        alert.dismissExistingWarningAlert(true);
    });
    operatorLooks.start(20);
    record.start(QStringLiteral("gdbus"),
                 {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                  QLatin1String(QZShowScripting::kServiceName), QStringLiteral("--object-path"), path,
                  QStringLiteral("--method"), QStringLiteral("org.tessaline.Show.doCommandFromScript"),
                  QStringLiteral("1@70;record:5")});
    ASSERT_TRUE(waitFor([&] { return answered && !alert.hasExistingWarningAlert(); }, 30000));
    for (const Reply &refused : meanwhile) {
        EXPECT_NE(refused.exitCode, 0);
        EXPECT_TRUE(refused.err.contains(QLatin1String(QZShowScripting::kQuestionOpenError)))
            << refused.err.toStdString();
    }
    EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(2, 0), 0) << "nothing ran meanwhile";
    EXPECT_FALSE(doc.cues()->existingCueForCueNumber(2));
    EXPECT_DOUBLE_EQ(cue->levelForChannelSubindex(1, 0), 70);
    EXPECT_DOUBLE_EQ(cue->levelForChannelSubindex(2, 0), 0);
}

} // namespace

namespace {

// Answers every call on a thread of its own. QtDBus hands a client's calls on
// in the order they came, so once this has seen a client's call, the calls
// that client sent before it are waiting for the main thread.
class OrderMark final : public QDBusVirtualObject
{
public:
    QSemaphore seen;
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        connection.send(message.createReply());
        seen.release();
        return true;
    }
};

// A client that sends calls faster than they are answered has its share of
// main-thread time run and the rest answered at once as busy, whether it
// sends commands or reads a property; a call from another client queued
// behind them all is run in the same pass, so the backlog costs the console
// little and the next client is answered soon.
TEST_F(ShowScripting, AFloodOfCallsFromOneClientIsAnsweredBusyBeyondItsShareOfTime)
{
    OrderMark mark;
    QThread markThread;
    mark.moveToThread(&markThread);
    markThread.start();
    QDBusConnection console(QStringLiteral("tessaline-scripting"));
    ASSERT_TRUE(console.registerVirtualObject(QStringLiteral("/test/mark"), &mark));
    const auto markCall = QDBusMessage::createMethodCall(QLatin1String(QZShowScripting::kServiceName),
                                                         QStringLiteral("/test/mark"), QString(), QStringLiteral("mark"));
    // A command of a hundred pieces, as a heavy script sends.
    QStringList pieces;
    for (int c = 1; c <= 100; ++c)
        pieces << QStringLiteral("%1@%2").arg(c).arg(1 + c % 99);
    const struct
    {
        const char *what;
        QDBusMessage call;
        int count;
    } floods[] = {{"heavy commands", command(pieces.join(u';')), 300}, {"property reads", levelsCall(), 3000}};

    int probeLevel = 60;
    for (const auto &f : floods) {
        ++probeLevel;
        QDBusConnection flood = QDBusConnection::connectToBus(address, QStringLiteral("flood"));
        QDBusConnection probe = QDBusConnection::connectToBus(address, QStringLiteral("probe"));
        ASSERT_TRUE(flood.isConnected() && probe.isConnected());
        std::vector<QDBusPendingCall> flooded;
        for (int i = 0; i < f.count; ++i)
            flooded.push_back(flood.asyncCall(f.call));
        flood.asyncCall(markCall);
        QDBusPendingCall next = probe.asyncCall(command(QStringLiteral("2@%1").arg(probeLevel)));
        probe.asyncCall(markCall);
        // The main thread waits until every call is queued for it, as when it was busy.
        ASSERT_TRUE(mark.seen.tryAcquire(2, 30000)) << f.what;

        ASSERT_TRUE(waitFor([&] { return next.isFinished(); }, 30000)) << f.what;
        EXPECT_FALSE(next.isError()) << f.what << ": " << next.error().message().toStdString();
        EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(2, 0), probeLevel) << f.what;
        ASSERT_TRUE(waitFor([&] { return flooded.back().isFinished(); }, 30000)) << f.what;
        int run = 0;
        int busy = 0;
        for (QDBusPendingCall &call : flooded) {
            call.waitForFinished();
            if (!call.isError())
                ++run;
            else if (call.error().name() == QLatin1String(QZScriptingCallGate::kBusyError))
                ++busy;
        }
        EXPECT_GT(run, 0) << f.what;
        EXPECT_GT(busy, f.count / 2) << f.what;
        EXPECT_EQ(run + busy, f.count) << f.what;
        QDBusConnection::disconnectFromBus(QStringLiteral("flood"));
        QDBusConnection::disconnectFromBus(QStringLiteral("probe"));
    }
    console.unregisterObject(QStringLiteral("/test/mark"));
    markThread.quit();
    markThread.wait();
}

// Another client is answered while a flood goes on, not after it: a client
// keeps a thousand calls (or, for heavy commands, fifty) in flight without
// ever waiting for a particular one, and stops only when the other client's
// call has been answered or after far more calls than the console admits in
// many passes.
TEST_F(ShowScripting, AnotherClientIsAnsweredWhileAFloodGoesOn)
{
    // Channels 3 to 100: the other client's channel 2 keeps its level.
    QStringList pieces;
    for (int c = 3; c <= 100; ++c)
        pieces << QStringLiteral("%1@%2").arg(c).arg(1 + c % 99);
    const struct
    {
        const char *what;
        QDBusMessage call;
        size_t inFlight;
        long cap;
    } floods[] = {
        {"property reads", levelsCall(), 1000, 200000},
        {"heavy commands", command(pieces.join(u';')), 50, 20000},
    };
    int probeLevel = 40;
    for (const auto &f : floods) {
        ++probeLevel;
        std::atomic<bool> answered{false};
        std::atomic<long> sent{0};
        std::thread flooding([&] {
            QDBusConnection flood = QDBusConnection::connectToBus(address, QStringLiteral("flood"));
            std::deque<QDBusPendingCall> pending;
            while (!answered && sent < f.cap) {
                if (pending.size() >= f.inFlight) {
                    pending.front().waitForFinished();
                    pending.pop_front();
                }
                pending.push_back(flood.asyncCall(f.call));
                ++sent;
            }
            for (QDBusPendingCall &call : pending)
                call.waitForFinished();
            pending.clear();
            QDBusConnection::disconnectFromBus(QStringLiteral("flood"));
        });
        QDBusConnection probe = QDBusConnection::connectToBus(address, QStringLiteral("probe"));
        // The other client calls once the flood is in full flow.
        ASSERT_TRUE(waitFor([&] { return sent >= long(f.inFlight) * 2; }, 60000)) << f.what;
        QDBusPendingCall next = probe.asyncCall(command(QStringLiteral("2@%1").arg(probeLevel)));
        const bool finished = waitFor([&] { return next.isFinished(); }, 120000);
        answered = true;
        const long sentByThen = sent;
        // The flood's last calls are answered by this thread's event loop.
        std::atomic<bool> done{false};
        std::thread joiner([&] {
            flooding.join();
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done.load(); }, 120000)) << f.what;
        joiner.join();
        QDBusConnection::disconnectFromBus(QStringLiteral("probe"));

        ASSERT_TRUE(finished) << f.what;
        EXPECT_FALSE(next.isError()) << f.what << ": " << next.error().message().toStdString();
        EXPECT_LT(sentByThen, f.cap) << f.what << ": answered only once the flood had stopped";
        EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(2, 0), probeLevel) << f.what;
    }
}

// One question at a time: a script's second record over an existing cue,
// sent while the first one's question is open, is refused at once with its
// own error and opens nothing (the operator's one question stays the one a
// remote key answers). The include-group question answers its caller at
// once too, instead of holding the call until someone answers.
TEST_F(ShowScripting, OneQuestionAtATimeAndEveryQuestionAnswersTheCallerAtOnce)
{
    struct CountingSheet : HeldSheet
    {
        void beginSheet(const AlertRequest &request, std::function<void(int)> done) override
        {
            ++asked;
            HeldSheet::beginSheet(request, std::move(done));
        }
        int asked = 0;
    } sheet;
    QZWarningAlert &alert = remote->remote().warningAlert();
    alert.setSheet(&sheet);
    alert.setSlice(20ms);
    ASSERT_TRUE(doc.liveMode());
    auto cue = doc.cues()->cueForCueNumberCreateChannelsSetup(1, true, doc.channelsSetup().get());
    doc.setCueChannelSubindexLevel(cue, 1, 0, 10);
    auto group = doc.groups()->cueForCueNumberCreateChannelsSetup(7, true, doc.channelsSetup().get());
    doc.setCueChannelSubindexLevel(group, 4, 0, 100);
    // Group 7 goes into the cue on stage, after asking.
    playback->setLiveCueCurrentCue(cue);
    ASSERT_EQ(doc.displayMode(), 0);

    const auto start = [&](QProcess &call, const char *command) {
        call.start(QStringLiteral("gdbus"),
                   {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                    QLatin1String(QZShowScripting::kServiceName), QStringLiteral("--object-path"), path,
                    QStringLiteral("--method"), QStringLiteral("org.tessaline.Show.doCommandFromScript"),
                    QLatin1String(command)});
    };
    QProcess first, second, include;
    QByteArray secondError, includeError;
    int secondExit = 0, includeExit = 0;
    bool oneQuestionOnScreen = false, includeAnsweredWhileAsking = false;
    enum { FirstAsks, SecondRefused, Answering, IncludeAsks, Done } stage = FirstAsks;
    QTimer operatorLooks;
    QObject::connect(&operatorLooks, &QTimer::timeout, [&] {
        switch (stage) {
        case FirstAsks:
            if (alert.hasExistingWarningAlert() && first.state() == QProcess::NotRunning) {
                start(second, "record:1");
                stage = SecondRefused;
            }
            break;
        case SecondRefused:
            if (second.state() == QProcess::NotRunning) {
                secondExit = second.exitCode();
                secondError = second.readAllStandardError();
                oneQuestionOnScreen = sheet.asked == 1 && alert.hasExistingWarningAlert();
                stage = Answering;
            }
            break;
        case Answering:
            // The operator cancels (a remote answer counts once the question has been up a moment).
            if (alert.existingWarningAlertDismissable())
                alert.dismissExistingWarningAlert(false);
            if (!alert.hasExistingWarningAlert()) {
                start(include, "Group:7");
                stage = IncludeAsks;
            }
            break;
        case IncludeAsks:
            if (include.state() == QProcess::NotRunning && alert.hasExistingWarningAlert()) {
                includeAnsweredWhileAsking = true;
                includeExit = include.exitCode();
                includeError = include.readAllStandardError();
                stage = Done;
            }
            break;
        case Done:
            if (alert.existingWarningAlertDismissable())
                alert.dismissExistingWarningAlert(false);
            break;
        }
    });
    operatorLooks.start(20);
    start(first, "record:1");
    ASSERT_TRUE(waitFor([&] { return stage == Done && !alert.hasExistingWarningAlert(); }, 30000)) << int(stage);
    EXPECT_TRUE(first.readAllStandardError().contains(QZShowScripting::kOperatorQuestionError));
    EXPECT_NE(secondExit, 0);
    EXPECT_TRUE(secondError.contains(QZShowScripting::kQuestionOpenError)) << secondError.constData();
    EXPECT_TRUE(oneQuestionOnScreen) << "the second record opened no second question";
    EXPECT_TRUE(includeAnsweredWhileAsking) << "the include question held its caller";
    EXPECT_NE(includeExit, 0);
    EXPECT_TRUE(includeError.contains(QZShowScripting::kOperatorQuestionError)) << includeError.constData();
    EXPECT_EQ(sheet.asked, 2);
    EXPECT_EQ(doc.cues()->existingCueForCueNumber(1)->levelForChannelSubindex(1, 0), 10) << "both records cancelled";
}

} // namespace

// A show holding cues 5, 5.002 and 5.004 (as a file may: the cue lists show
// them alike, as 5.0). Every door that names one of them acts on exactly that
// cue: D-Bus commands (the command text of HTTP and cue actions too), D-Bus
// lookups and OSC's /cue/N/start; a number that names none of them is refused
// with the reason, and nothing answers success for an act on another cue.
TEST_F(ShowScripting, EachFinerCueNumberNamesItsOwnCueAtEveryDoor)
{
    CTUserDefaults &prefs = CTUserDefaults::standardUserDefaults();
    prefs.setBoolForKey(false, QStringLiteral("no_double_go"));
    prefs.setBoolForKey(true, QStringLiteral("respond_to_qlab"));
    const auto setup = doc.channelsSetup();
    const struct
    {
        const char *number;
        double level;
        int byte;
    } made[] = {{"5", 20, 51}, {"5.002", 40, 102}, {"5.004", 60, 153}};
    std::vector<std::shared_ptr<QZCue>> cues;
    for (const auto &m : made) {
        auto cue = doc.cues()->cueForNumberStringCreateChannelsSetup(QString::fromLatin1(m.number), true, setup.get());
        ASSERT_TRUE(cue);
        cue->setUp(0);
        cue->setDown(0);
        // Each cue's own level (marked), so none is tracked from the cue before.
        doc.setCueChannelSubindexLevel(cue, 7, 0, m.level);
        cue->setChannelSubindexMark(7, 0, true);
        cues.push_back(cue);
    }
    doc.cues()->sortCues();
    playback->liveController().windowDidBecomeKey();
    const auto numbers = [&] {
        QStringList n;
        for (const auto &cue : doc.cues()->cues())
            n << QString::number(double(cue->number()), 'f', 3);
        return n.join(u' ');
    };

    // GO to each, over D-Bus and then OSC: its own level reaches the wire.
    for (std::size_t i : {1, 2, 0, 2, 1}) {
        const Reply go = gdbus(QStringLiteral("doCommandFromScript"),
                               {QStringLiteral("GoToCue:") + QLatin1String(made[i].number)});
        ASSERT_EQ(go.exitCode, 0) << made[i].number << ": " << go.err.toStdString();
        EXPECT_TRUE(waitForArtDmx(7, made[i].byte)) << "GoToCue:" << made[i].number;
        EXPECT_EQ(doc.liveCue()->currentCue(), cues[i]) << made[i].number;
    }
    oscIn = startLoopbackOSCIn(port);
    ASSERT_TRUE(oscIn);
    for (std::size_t i : {2, 0, 1}) {
        oscsend({QStringLiteral("/cue/%1/start").arg(QLatin1String(made[i].number))});
        EXPECT_TRUE(waitForArtDmx(7, made[i].byte)) << "/cue/" << made[i].number << "/start";
    }
    // Numbers that name none of them start nothing: no fade starts.
    const quint64 before = oscIn->counts().delivered;
    const auto fades = playback->fadeBuffer()->generation();
    for (const char *n : {"1,5", "5.0001", "5.003", "5.001", "0.05", "5x"})
        oscsend({QStringLiteral("/cue/%1/start").arg(QLatin1String(n))});
    EXPECT_TRUE(waitFor([&] { return oscIn->counts().delivered >= before + 6; }));
    drainEvents();
    EXPECT_EQ(playback->fadeBuffer()->generation(), fades);
    EXPECT_EQ(doc.liveCue()->currentCue(), cues[1]);
    oscIn.reset();

    // D-Bus lookups answer the cue's own number.
    EXPECT_EQ(gdbus(QStringLiteral("getCueForScript"), {QStringLiteral("5.004")}).out, QStringLiteral("('5.004',)"));
    EXPECT_EQ(gdbus(QStringLiteral("getCueForScript"), {QStringLiteral("5")}).out, QStringLiteral("('5',)"));
    for (const char *n : {"5.003", "5.0001", "5.001"})
        EXPECT_NE(gdbus(QStringLiteral("getCueForScript"), {QLatin1String(n)}).exitCode, 0) << n;

    // Refused with the reason, changing nothing.
    const QString unchanged = numbers();
    for (const char *command : {"GoToCue:5.003", "cue:5.0001", "cue:5.001;moveTo:9", "record!:5.003",
                                "cue:5.002copyTo:9.001", "cue:5.003time:3", "cue:5.004moveTo:5.003", "q5.006"}) {
        const Reply reply = gdbus(QStringLiteral("doCommandFromScript"), {QLatin1String(command)});
        EXPECT_NE(reply.exitCode, 0) << command;
        EXPECT_TRUE(reply.err.contains(QStringLiteral("does not exist")) || reply.err.contains(QStringLiteral("cue number")))
            << command << ": " << reply.err.toStdString();
        EXPECT_EQ(numbers(), unchanged) << command;
    }

    // Each form acts on exactly the cue it names.
    const auto run = [&](const char *command) {
        const Reply reply = gdbus(QStringLiteral("doCommandFromScript"), {QLatin1String(command)});
        EXPECT_EQ(reply.exitCode, 0) << command << ": " << reply.err.toStdString();
    };
    run("cue:5.002time:3");
    EXPECT_DOUBLE_EQ(cues[1]->up(), 3);
    EXPECT_DOUBLE_EQ(cues[0]->up(), 0);
    EXPECT_DOUBLE_EQ(cues[2]->up(), 0);
    run("1@33;record!:5.002");
    EXPECT_DOUBLE_EQ(cues[1]->levelForChannelSubindex(1, 0), 33);
    EXPECT_DOUBLE_EQ(cues[0]->levelForChannelSubindex(1, 0), 0);
    // With tracking on the recorded change runs on into 5.004, which does
    // not mark channel 1; in Cue Only it stays in 5.002.
    EXPECT_DOUBLE_EQ(cues[2]->levelForChannelSubindex(1, 0), doc.trackingMode() ? 33 : 0);
    run("cue:5.004copyTo:9");
    ASSERT_TRUE(doc.cues()->existingCueForCueNumber(9));
    EXPECT_DOUBLE_EQ(doc.cues()->existingCueForCueNumber(9)->levelForChannelSubindex(7, 0), 60);
    // A move works on a copy of the list (kept for undo): the cues are
    // found by number, and told apart by their levels.
    const auto levelAt = [&](double n) {
        const auto cue = QZCueNumberText::cueWithNumber(*doc.cues(), n);
        return cue ? cue->levelForChannelSubindex(7, 0) : -1.0;
    };
    run("cue:5.004;moveTo:7");
    EXPECT_EQ(levelAt(7), 60);
    EXPECT_EQ(levelAt(5.004), -1);
    run("cue:5.002;moveTo:8");
    EXPECT_EQ(levelAt(8), 40);
    EXPECT_EQ(levelAt(5.002), -1);
    EXPECT_EQ(levelAt(5), 20);
    prefs.removeObjectForKey(QStringLiteral("respond_to_qlab"));
    prefs.removeObjectForKey(QStringLiteral("no_double_go"));
}
