#include "AppTestSupport.h"

#include "app/QZInstanceLock.h"
#include "app/TessalineAppDelegate.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "document/QZCueDocument.h"
#include "document/QZTemporaryCopyChanges.h"
#include "foundation/QZApplicationSupport.h"
#include "foundation/QZBackgroundFileWriter.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveStateKeeper.h"
#include "playback/QZLiveStateRecord.h"
#include "platform/UdpSocket.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QDateTime>
#include <QFileInfo>

namespace tessaline::test {
namespace {

using namespace std::chrono_literals;

// A delegate whose timers are held for the test to run, and whose steps are recorded.
class DelegateTest : public AppTest
{
protected:
    std::unique_ptr<TessalineAppDelegate> makeDelegate(bool safeStart = false)
    {
        TessalineAppDelegate::Options options;
        options.safeStart = safeStart;
        options.schedule = [this](std::chrono::milliseconds delay, std::function<void()> work) {
            scheduled.push_back({delay, std::move(work)});
        };
        options.stepRecorder = [this](const QString &step) { steps << step; };
        options.quit = [this] { ++quits; };
        return std::make_unique<TessalineAppDelegate>(opener, std::move(options));
    }
    void launch(TessalineAppDelegate &delegate)
    {
        delegate.applicationWillFinishLaunching();
        delegate.applicationDidFinishLaunching();
    }
    void quit(TessalineAppDelegate &delegate)
    {
        delegate.terminate();
        delegate.applicationWillTerminate();
    }
    // Runs what is due after the delay, in order.
    void runScheduled(std::chrono::milliseconds upTo)
    {
        auto due = std::move(scheduled);
        scheduled.clear();
        for (auto &[delay, work] : due) {
            if (delay <= upTo)
                work();
            else
                scheduled.push_back({delay, std::move(work)});
        }
    }

    FakeOpener opener;
    QStringList steps;
    int quits = 0;
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> scheduled;
};

TEST_F(DelegateTest, StartAndQuitRunInTheirFixedOrder)
{
    auto delegate = makeDelegate();
    launch(*delegate);
    EXPECT_EQ(steps, (QStringList{"user folders", "log", "defaults", "output engine", "observers", "colour library",
                                  "network watch", "preferences", "DMX pages", "send protocols", "dimmer profiles",
                                  "output restore", "open show"}));
    EXPECT_TRUE(QZFadeBufferManager::sharedFadeBufferManager());
    EXPECT_EQ(opener.calls, QStringList{QStringLiteral("untitled")});
    // The folders exist before the log opens in them.
    const QString user = QZApplicationSupport::userSupportPath();
    for (const char *sub : {"/logs/tessaline.log", "/scripts/tessaline", "/tessaline"})
        EXPECT_TRUE(QFile::exists(user + QLatin1String(sub))) << sub;

    steps.clear();
    quit(*delegate);
    EXPECT_EQ(steps, (QStringList{"stop output", "remember live states", "zero output", "last file", "messages window",
                                  "stop sharing", "release output engine", "close network DMX", "close USB DMX", "stop services",
                                  "save preferences", "end log"}));
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(QZFadeBufferManager::sharedFadeBufferManager());
    // A second quit request (a signal after the menu) does nothing.
    delegate->terminate();
    EXPECT_EQ(quits, 1);
}

// A fresh home gets the park and hot-patch switches written at launch, on.
TEST_F(DelegateTest, TheParkAndHotPatchSwitchesAreWrittenAtTheFirstLaunch)
{
    auto delegate = makeDelegate();
    launch(*delegate);
    ASSERT_TRUE(prefs().synchronize());
    QSettings written(prefs().filePath(), QSettings::IniFormat);
    for (const char *key : {"MASTER_PARK_ENABLED", "QZ_MASTER_HOTPATCH_ENABLED"}) {
        EXPECT_TRUE(written.contains(QLatin1String(key))) << key;
        EXPECT_TRUE(prefs().boolForKey(QLatin1String(key))) << key;
    }
    quit(*delegate);
}

TEST_F(DelegateTest, SafeStartSwitchesOutputAndRememberedServicesOffAndOpensNoLastFile)
{
    prefs().setIntegerForKey(0, QStringLiteral("send_dmx_protocol"));
    prefs().setBoolForKey(true, QStringLiteral("sacn_out_enabled"));
    prefs().setBoolForKey(true, QStringLiteral("live_ethernet_status"));
    prefs().setBoolForKey(true, QStringLiteral("live_osc_in_status"));
    prefs().setObjectForKey(QStringLiteral("/shows/last.qzcues"), QStringLiteral("last_file"));
    opener.openablePaths << QStringLiteral("/shows/last.qzcues");
    StatusRecorder status;

    auto delegate = makeDelegate(/*safeStart=*/true);
    launch(*delegate);
    EXPECT_TRUE(status.waitForMessageContaining(QLatin1String(TessalineAppDelegate::kSafeStartMessage)));
    EXPECT_EQ(prefs().integerForKey(QStringLiteral("send_dmx_protocol")), -10);
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("sacn_out_enabled")));
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("reopen_last_file")));
    EXPECT_TRUE(delegate->dmxOutputs().interfacesForDMXOutput().empty());

    // After the wait nothing comes back and no last show opens.
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].first, 5000ms);
    runScheduled(5000ms);
    EXPECT_FALSE(delegate->dmxOutputs().ethernetEnabled());
    EXPECT_EQ(opener.calls, QStringList{QStringLiteral("untitled")});
    quit(*delegate);
}

TEST_F(DelegateTest, LiveStatesRememberedAtQuitComeBackInOrderAfterFiveSeconds)
{
    QStringList journal;
    {
        auto delegate = makeDelegate();
        delegate->liveServices().setService(QZLiveServices::OSCIn, std::make_unique<FakeService>("osc", &journal));
        launch(*delegate);
        delegate->enableEthernet();
        delegate->enableOSC();
        quit(*delegate);
    }
    EXPECT_TRUE(prefs().boolForKey(QStringLiteral("live_ethernet_status")));
    EXPECT_TRUE(prefs().boolForKey(QStringLiteral("live_osc_in_status")));
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("live_sharing_status")));
    EXPECT_FALSE(QZDMXEthernetInterface::ethernetEnabled()) << "quit closes the interfaces";

    journal.clear();
    scheduled.clear();
    auto delegate = makeDelegate();
    auto osc = std::make_unique<FakeService>("osc", &journal);
    bool ethernetBeforeOSC = false;
    osc->onStart = [&] { ethernetBeforeOSC = QZDMXEthernetInterface::ethernetEnabled(); };
    delegate->liveServices().setService(QZLiveServices::OSCIn, std::move(osc));
    launch(*delegate);
    EXPECT_FALSE(delegate->dmxOutputs().ethernetEnabled()) << "nothing comes back before the wait";

    runScheduled(4999ms);
    EXPECT_FALSE(delegate->dmxOutputs().ethernetEnabled());
    runScheduled(5000ms);
    EXPECT_TRUE(delegate->dmxOutputs().ethernetEnabled());
    EXPECT_TRUE(delegate->liveServices().isActive(QZLiveServices::OSCIn));
    EXPECT_TRUE(ethernetBeforeOSC);
    EXPECT_EQ(journal, QStringList{QStringLiteral("osc start")});
    quit(*delegate);
}

// A crash or a power cut runs no quit step: each switch is on disk the moment
// it changes, so the next start brings the same services back.
TEST_F(DelegateTest, EachLiveSwitchIsWrittenToDiskWhenItChanges)
{
    QStringList journal;
    auto delegate = makeDelegate();
    delegate->liveServices().setService(QZLiveServices::OSCIn, std::make_unique<FakeService>("osc", &journal));
    launch(*delegate);
    runScheduled(5000ms);
    const QString file = prefs().filePath();
    const auto onDisk = [&file](const char *key) {
        return QSettings(file, QSettings::IniFormat).value(QLatin1String(key)).toBool();
    };
    delegate->enableEthernet();
    delegate->enableOSC();
    // The network switch tells its windows once the pending events are done.
    EXPECT_TRUE(waitFor([&] { return onDisk("live_ethernet_status"); }));
    EXPECT_TRUE(onDisk("live_osc_in_status"));
    EXPECT_FALSE(onDisk("live_sharing_status"));

    delegate->enableOSC();
    EXPECT_FALSE(onDisk("live_osc_in_status")) << "switched off, written off";
    EXPECT_TRUE(onDisk("live_ethernet_status"));

    // With remembering off, a switch writes nothing.
    prefs().setBoolForKey(false, QStringLiteral("remember_live_status"));
    delegate->enableOSC();
    EXPECT_FALSE(onDisk("live_osc_in_status"));
    quit(*delegate);
}

// A quit in the first seconds, before the remembered services came back,
// keeps them remembered for the next start.
TEST_F(DelegateTest, AQuitBeforeTheRestoreKeepsTheRememberedLiveStates)
{
    prefs().setBoolForKey(true, QStringLiteral("live_ethernet_status"));
    prefs().setBoolForKey(true, QStringLiteral("live_osc_in_status"));
    auto delegate = makeDelegate();
    launch(*delegate);
    ASSERT_EQ(scheduled.size(), 1u);
    quit(*delegate);
    EXPECT_TRUE(prefs().boolForKey(QStringLiteral("live_ethernet_status")));
    EXPECT_TRUE(prefs().boolForKey(QStringLiteral("live_osc_in_status")));
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("live_sharing_status")));
}

TEST_F(DelegateTest, QuitWithRememberingOffLeavesTheLiveStatesAlone)
{
    prefs().setBoolForKey(false, QStringLiteral("remember_live_status"));
    prefs().setBoolForKey(true, QStringLiteral("live_osc_in_status"));
    auto delegate = makeDelegate();
    launch(*delegate);
    EXPECT_TRUE(scheduled.empty()) << "no restore while the option is off";
    quit(*delegate);
    EXPECT_TRUE(prefs().boolForKey(QStringLiteral("live_osc_in_status")));
}

// A crash after a record leaves the record's temporary copy newer than the
// show: the show opens, then the copy is offered, to be taken into it. Only
// after an unclean end (the show's live-state record is left), only the
// show's own copy (not that of a show of the same name in another folder);
// a copy that cannot be read is said to be so, put aside, and the show file
// opens.
TEST_F(DelegateTest, ReopeningAShowOffersItsOwnNewerTemporaryCopy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("snapshots")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("other")));
    prefs().setObjectForKey(dir.filePath(QStringLiteral("snapshots")), QStringLiteral("snapshot_directory"));
    prefs().setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    const QString show = dir.filePath(QStringLiteral("opening night.qzcues"));
    const QString other = dir.filePath(QStringLiteral("other/opening night.qzcues"));
    const QString copy = QZCueDocument::temporaryFilePathForShow(show);
    EXPECT_TRUE(copy.startsWith(dir.filePath(QStringLiteral("snapshots/opening night~")))) << copy.toStdString();
    ASSERT_NE(copy, QZCueDocument::temporaryFilePathForShow(other));
    // The copies as a record writes them, each naming its show.
    const auto writeCopyOf = [](const QString &owner, const QString &at) {
        QZCueDocument doc;
        doc.windowControllerDidLoadNib();
        doc.setFileURL(owner);
        ASSERT_TRUE(doc.saveTemporaryFile());
        QZBackgroundFileWriter::shared().waitUntilIdle();
        if (at != QZCueDocument::temporaryFilePathForShow(owner)) {
            ASSERT_TRUE(QFile::rename(QZCueDocument::temporaryFilePathForShow(owner), at));
        }
    };
    {
        QFile file(show);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<show/>");
    }
    enum class Copy { Own, Other, Unreadable };
    const struct {
        Copy kind;
        int copyAge; // seconds the copy is older than the show (negative: newer)
        bool crashed;
        int answer;
        QStringList opened;
        bool asked;
    } cases[] = {
        {Copy::Own, -60, true, 0, {QStringLiteral("open ") + show, QStringLiteral("take %1 into %2").arg(copy, show)}, true},
        {Copy::Own, -60, true, 1, {QStringLiteral("open ") + show}, true},
        {Copy::Own, 60, true, 0, {QStringLiteral("open ") + show}, false},
        // A quit that asked nothing (a stop from the system) kept the
        // unsaved changes: they are offered as after a crash.
        {Copy::Own, -60, false, 0, {QStringLiteral("open ") + show, QStringLiteral("take %1 into %2").arg(copy, show)}, true},
        {Copy::Own, -60, false, 1, {QStringLiteral("open ") + show}, true},
        // Another show's copy under this show's name is still not this show's.
        {Copy::Other, -60, true, 0, {QStringLiteral("open ") + show}, false},
        {Copy::Unreadable, -60, true, 0, {QStringLiteral("open ") + show}, false},
    };
    const QString record = QZLiveStateKeeper::recordPathForShow(show);
    const QDateTime showTime = QDateTime::currentDateTime().addSecs(-3600);
    for (const auto &c : cases) {
        QFile::remove(copy);
        QFile::remove(copy + QStringLiteral(".unreadable"));
        if (c.kind == Copy::Unreadable) {
            QFile file(copy);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("<?xml version=\"1.0\"?>\n<qzcues><cues><cue");
        } else {
            writeCopyOf(c.kind == Copy::Own ? show : other, copy);
        }
        QFile showFile(show), copyFile(copy);
        ASSERT_TRUE(showFile.open(QIODevice::ReadWrite) && copyFile.open(QIODevice::ReadWrite));
        ASSERT_TRUE(showFile.setFileTime(showTime, QFileDevice::FileModificationTime));
        ASSERT_TRUE(copyFile.setFileTime(showTime.addSecs(-c.copyAge), QFileDevice::FileModificationTime));
        showFile.close();
        copyFile.close();
        // Offered, the copy is taken from where it was kept aside meanwhile.
        QStringList expected = c.opened;
        expected.replaceInStrings(QStringLiteral("take %1 ").arg(copy),
                                  QStringLiteral("take %1 ").arg(QZCueDocument::keptCopyPathForShow(show, copy)));
        QFile::remove(record);
        if (c.crashed) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(record).path()));
            QFile file(record);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        prefs().setObjectForKey(show, QStringLiteral("last_file"));
        opener = FakeOpener();
        opener.openablePaths << show;
        alerts->asked.clear();
        alerts->answers = {c.answer};
        scheduled.clear();
        auto delegate = makeDelegate();
        launch(*delegate);
        runScheduled(0ms);
        // The word about an unreadable copy comes once the light is back.
        runScheduled(5000ms);
        runScheduled(0ms);
        EXPECT_EQ(opener.calls, expected) << int(c.kind) << " " << c.copyAge << " " << c.answer;
        EXPECT_EQ(alerts->asked.filter(QStringLiteral("newer temporary copy")).size(), c.asked ? 1 : 0);
        // Declined, the copy is kept where the question said, out of the way
        // of the show's next copy.
        const QStringList kept = QDir(dir.filePath(QStringLiteral("snapshots")))
                                     .entryList({QStringLiteral("opening night unsaved *.qzcues")}, QDir::Files);
        if (c.asked && c.answer == 1) {
            ASSERT_EQ(kept.size(), 1);
            EXPECT_FALSE(QFile::exists(copy));
            EXPECT_TRUE(alerts->informed.last().contains(kept.first())) << alerts->informed.last().toStdString();
            QFile::remove(dir.filePath(QStringLiteral("snapshots/")) + kept.first());
        } else {
            EXPECT_TRUE(kept.isEmpty());
        }
        if (c.kind == Copy::Unreadable) {
            EXPECT_EQ(alerts->asked.filter(QStringLiteral("cannot be read")).size(), 1) << alerts->asked.join(u'|').toStdString();
            EXPECT_FALSE(QFile::exists(copy)) << "not offered again at the next launch";
            EXPECT_TRUE(QFile::exists(copy + QStringLiteral(".unreadable")));
        }
        quit(*delegate);
    }
    QFile::remove(record);
    prefs().removeObjectForKey(QStringLiteral("save_tmp_on_record"));
}

// An untitled show open at an unclean end comes back under its own key
// from its own copy (another untitled show's copy is never taken), in
// place of the last show, and the operator is told once the light is back.
// An untitled show whose copy a clean quit kept comes back as well.
TEST_F(DelegateTest, AnUntitledShowOfACrashedSessionComesBackUnderItsKey)
{
    QTemporaryDir dir;
    prefs().setObjectForKey(dir.path(), QStringLiteral("snapshot_directory"));
    prefs().setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    prefs().setObjectForKey(QStringLiteral("/shows/opening night.qzcues"), QStringLiteral("last_file"));
    opener.openablePaths << QStringLiteral("/shows/opening night.qzcues");
    QZCueDocument crashed, other;
    crashed.windowControllerDidLoadNib();
    other.windowControllerDidLoadNib();
    ASSERT_NE(crashed.untitledKey(), other.untitledKey());
    ASSERT_TRUE(crashed.saveTemporaryFile() && other.saveTemporaryFile());
    QZBackgroundFileWriter::shared().waitUntilIdle();
    // The crashed show's last changes were kept beside its copy: the launch
    // puts them into it before anything reads it.
    const QString crashedCopy = QZCueDocument::temporaryFilePathForUntitledKey(crashed.untitledKey());
    QFile copyFile(crashedCopy);
    ASSERT_TRUE(copyFile.open(QIODevice::ReadOnly));
    const QByteArray whole = copyFile.readAll();
    copyFile.close();
    const qsizetype cut = whole.indexOf("</");
    ASSERT_GT(cut, 0);
    QByteArray changes = "Tessaline temporary copy changes 1\nwhole " + QByteArray::number(whole.size()) + ' '
                         + QCryptographicHash::hash(whole, QCryptographicHash::Sha1).toHex() + "\n= 0 "
                         + QByteArray::number(cut) + "\n+ 21\n<!-- changed here -->\n= " + QByteArray::number(cut)
                         + ' ' + QByteArray::number(whole.size() - cut) + '\n';
    changes += "end " + QCryptographicHash::hash(changes, QCryptographicHash::Sha1).toHex() + '\n';
    QFile changesFile(QZTemporaryCopyChanges::changesPath(crashedCopy));
    ASSERT_TRUE(changesFile.open(QIODevice::WriteOnly));
    changesFile.write(changes);
    changesFile.close();
    const QString record = QZLiveStateKeeper::recordPathForKey(QZLiveStateKeeper::recordKeyForDocument(crashed));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(record).path()));
    {
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    alerts->asked.clear();
    auto delegate = makeDelegate();
    launch(*delegate);
    runScheduled(0ms);
    runScheduled(5000ms);
    runScheduled(0ms);
    // The other show's unsaved changes were kept by a quit that asked
    // nothing: it comes back too, under its own key, behind the crashed one;
    // the last show opens beside them, in front.
    const auto reopened = [](const QZCueDocument &doc) {
        return QStringLiteral("untitled %1 from %2")
            .arg(doc.untitledKey(), QZCueDocument::temporaryFilePathForUntitledKey(doc.untitledKey()));
    };
    EXPECT_EQ(opener.calls, (QStringList{reopened(other), reopened(crashed),
                                         QStringLiteral("open /shows/opening night.qzcues")}));
    EXPECT_EQ(alerts->asked.filter(QStringLiteral("untitled show is back")).size(), 1)
        << alerts->asked.join(u'|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(changesFile.fileName()));
    ASSERT_TRUE(copyFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(copyFile.readAll(), whole.first(cut) + "<!-- changed here -->" + whole.sliced(cut));
    quit(*delegate);
    QFile::remove(record);
    prefs().removeObjectForKey(QStringLiteral("save_tmp_on_record"));
    prefs().removeObjectForKey(QStringLiteral("snapshot_directory"));
}

// Records of untitled shows with no copy and nothing to put on stage (a
// new show never edited, a record that cannot be read) are set aside at
// launch, said once, and open nothing; one with a look or a copy comes back.
TEST_F(DelegateTest, StrayUntitledRecordsAreSetAsideOnce)
{
    QTemporaryDir dir;
    prefs().setObjectForKey(dir.path(), QStringLiteral("snapshot_directory"));
    prefs().setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    const QString live = QFileInfo(QZLiveStateKeeper::recordPathForKey(QStringLiteral("x"))).path();
    QDir(live).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(live));
    const auto leave = [](const QString &key, const QByteArray &bytes) {
        QFile file(QZLiveStateKeeper::recordPathForKey(QStringLiteral("untitled-") + key));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const auto recordWith = [](const QString &key, double level) {
        QZLiveStateRecord record;
        record.key = QStringLiteral("untitled-") + key;
        record.writtenMs = QDateTime::currentMSecsSinceEpoch();
        record.levels = {0, level, 0};
        return record.bytes();
    };
    QZCueDocument withCopy;
    withCopy.windowControllerDidLoadNib();
    ASSERT_TRUE(withCopy.saveTemporaryFile());
    QZBackgroundFileWriter::shared().waitUntilIdle();
    const QString lit = QStringLiteral("0000000000a1");
    for (int i = 0; i < 40; ++i)
        leave(QStringLiteral("%1").arg(i, 12, 16, QLatin1Char('0')), recordWith(QString(), 0));
    leave(QStringLiteral("0000000000b1"), "\x9f\x3c\x00 not a record");
    leave(lit, recordWith(lit, 50));
    leave(withCopy.untitledKey(), recordWith(withCopy.untitledKey(), 0));

    StatusRecorder status;
    auto delegate = makeDelegate();
    launch(*delegate);
    QStringList expected{QStringLiteral("untitled %1 from ").arg(lit),
                         QStringLiteral("untitled %1 from %2")
                             .arg(withCopy.untitledKey(),
                                  QZCueDocument::temporaryFilePathForUntitledKey(withCopy.untitledKey()))};
    QStringList calls = opener.calls;
    calls.sort();
    expected.sort();
    EXPECT_EQ(calls, expected) << "only the shows with a look or unsaved changes";
    EXPECT_EQ(QDir(QZLiveStateKeeper::setAsideFolder()).entryList(QDir::Files).size(), 41);
    EXPECT_TRUE(status.waitForMessageContaining(QStringLiteral("41 live-state record(s) of untitled shows")));
    quit(*delegate);

    // The next launch says nothing of them again.
    StatusRecorder again;
    opener = FakeOpener();
    auto next = makeDelegate();
    launch(*next);
    EXPECT_TRUE(again.messages.filter(QStringLiteral("set aside")).isEmpty()) << again.messages.join(u'|').toStdString();
    quit(*next);
    scheduled.clear();

    // Where the set-aside folder cannot be made (a file of its name), a
    // stray record still goes out of the way: no launch opens it.
    QDir(live).removeRecursively();
    QFile::remove(QZCueDocument::temporaryFilePathForUntitledKey(withCopy.untitledKey()));
    ASSERT_TRUE(QDir().mkpath(live));
    {
        QFile blocking(QZLiveStateKeeper::setAsideFolder());
        ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    }
    leave(QStringLiteral("0000000000e5"), recordWith(QString(), 0));
    for (int launchNumber = 1; launchNumber <= 2; ++launchNumber) {
        opener = FakeOpener();
        auto stray = makeDelegate();
        launch(*stray);
        EXPECT_EQ(opener.calls, QStringList{QStringLiteral("untitled")}) << "launch " << launchNumber;
        quit(*stray);
        scheduled.clear();
    }
    QDir(live).removeRecursively();
    prefs().removeObjectForKey(QStringLiteral("save_tmp_on_record"));
    prefs().removeObjectForKey(QStringLiteral("snapshot_directory"));
}

TEST_F(DelegateTest, TheLastShowReopensAndItsPathIsStoredOnceAtQuit)
{
    const QString last = QStringLiteral("/shows/opening night.qzcues");
    prefs().setObjectForKey(last, QStringLiteral("last_file"));
    opener.openablePaths << last;
    auto delegate = makeDelegate();
    launch(*delegate);
    EXPECT_TRUE(opener.calls.isEmpty()) << "the reopen is posted, not run inside launch";
    runScheduled(0ms);
    EXPECT_EQ(opener.calls, QStringList{QStringLiteral("open ") + last});
    EXPECT_TRUE(delegate->hasOpenedNew());
    // The restore's last step does not open a second show.
    runScheduled(5000ms);
    EXPECT_EQ(opener.open.size(), 1);

    opener.open = {QString()}; // only an unsaved show is open at quit
    quit(*delegate);
    EXPECT_FALSE(prefs().objectForKey(QStringLiteral("last_file")).toString() == last);
    EXPECT_TRUE(prefs().stringForKey(QStringLiteral("last_file")).isEmpty());
}

TEST_F(DelegateTest, ALastShowThatIsGoneStillLeavesAShowOpen)
{
    prefs().setObjectForKey(QStringLiteral("/gone/show.qzcues"), QStringLiteral("last_file"));
    StatusRecorder status;
    auto delegate = makeDelegate();
    launch(*delegate);
    runScheduled(0ms);
    EXPECT_EQ(opener.calls, (QStringList{QStringLiteral("open /gone/show.qzcues"), QStringLiteral("untitled")}));
    EXPECT_EQ(opener.open.size(), 1);
    EXPECT_TRUE(status.waitForMessageContaining(QStringLiteral("could not be opened")));
    quit(*delegate);
}

// Leaves the live-state record an unclean end leaves of a show (none: an
// untitled one) with a look on stage; its path.
QString leaveLitRecord(const QString &key, const QString &showPath)
{
    QZLiveStateRecord record;
    record.key = key;
    record.show = showPath;
    record.writtenMs = QDateTime::currentMSecsSinceEpoch();
    record.levels = {0, 80};
    const QString path = QZLiveStateKeeper::recordPathForKey(key);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(record.bytes());
    return path;
}

// A second console on the data folder of one that runs: it says so in a
// window, opens only an untitled show (not the other's last show nor its
// records or copies), holds no output, brings back no remembered service,
// shares no port the other holds, and at quit leaves the other's records
// and preferences as they are on disk.
TEST_F(DelegateTest, ASecondInstanceLeavesTheFirstOnesRecordsCopiesPortsAndPreferencesAlone)
{
    // The lock of a console already running in the same user folder.
    QDir().mkpath(QZApplicationSupport::userSupportPath());
    QZInstanceLock running(QZApplicationSupport::userSupportPath());
    ASSERT_TRUE(running.isFirstInstance());
    QTemporaryDir dir;
    prefs().setObjectForKey(dir.path(), QStringLiteral("snapshot_directory"));
    prefs().setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    const QString show = dir.filePath(QStringLiteral("running.qzcues"));
    prefs().setObjectForKey(show, QStringLiteral("last_file"));
    prefs().setBoolForKey(true, QStringLiteral("live_osc_in_status"));
    opener.openablePaths << show;
    // The running console's records: its saved show's and an untitled one's
    // with a look, and that untitled show's copy.
    QZCueDocument untitled;
    untitled.windowControllerDidLoadNib();
    ASSERT_TRUE(untitled.saveTemporaryFile());
    QZBackgroundFileWriter::shared().waitUntilIdle();
    const QString untitledCopy = untitled.temporaryCopyPath();
    const QStringList records = {leaveLitRecord(QZCueDocument::showPathKey(show), show),
                                 leaveLitRecord(QStringLiteral("untitled-") + untitled.untitledKey(), QString())};
    UdpSocket held;
    ASSERT_EQ(held.open(), 0);
    ASSERT_EQ(held.setReuseAddressAndPort(), 0);
    ASSERT_EQ(held.bind(UdpSocket::ipv4(127, 0, 0, 1), 0), 0);

    StatusRecorder status;
    auto delegate = makeDelegate();
    launch(*delegate);
    runScheduled(0ms);
    runScheduled(5000ms);
    runScheduled(0ms);
    EXPECT_TRUE(status.waitForMessageContaining(QStringLiteral("Another Tessaline is already running")));
    EXPECT_EQ(alerts->asked.filter(QStringLiteral("Another Tessaline is already running")).size(), 1)
        << alerts->asked.join(u'|').toStdString();
    EXPECT_EQ(opener.calls, QStringList{QStringLiteral("untitled")});
    EXPECT_FALSE(QZFadeBufferManager::sharedFadeBufferManager()->outputHeld());
    EXPECT_FALSE(delegate->liveServices().isActive(QZLiveServices::OSCIn));
    UdpSocket mine;
    ASSERT_EQ(mine.open(), 0);
    ASSERT_EQ(mine.setReuseAddressAndPort(), 0);
    EXPECT_NE(mine.bind(UdpSocket::ipv4(127, 0, 0, 1), held.localPort()), 0) << "a port the other holds is shared";

    // The running console switches sharing on meanwhile.
    QSettings(prefs().filePath(), QSettings::IniFormat).setValue(QStringLiteral("live_sharing_status"), true);
    quit(*delegate);
    QSettings stored(prefs().filePath(), QSettings::IniFormat);
    EXPECT_TRUE(stored.value(QStringLiteral("live_sharing_status")).toBool()) << "written over at quit";
    EXPECT_TRUE(stored.value(QStringLiteral("live_osc_in_status")).toBool());
    EXPECT_EQ(stored.value(QStringLiteral("last_file")).toString(), show);
    for (const QString &record : records)
        EXPECT_TRUE(QFileInfo::exists(record)) << record.toStdString();
    EXPECT_TRUE(QFileInfo::exists(untitledCopy));
    for (const QString &record : records)
        QFile::remove(record);
}

// After an unclean end every show that was open comes back: the saved
// shows whose records are left, a saved show whose newer copy a quit kept
// unasked (its copy offered), and the untitled one; the last show opens
// last, in front. A launch naming one show opens that one alone and says
// which wait, by name and path; a launch naming a show in a fresh home says
// nothing of shows that were never there.
TEST_F(DelegateTest, EveryShowOfTheLastSessionComesBackOrIsSaidToWait)
{
    QTemporaryDir dir;
    prefs().setObjectForKey(dir.filePath(QStringLiteral("snapshots")), QStringLiteral("snapshot_directory"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("snapshots")));
    prefs().setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
    const QString n1 = dir.filePath(QStringLiteral("n1.qzcues")), n2 = dir.filePath(QStringLiteral("n2.qzcues")),
                  n3 = dir.filePath(QStringLiteral("n3.qzcues"));
    for (const QString &path : {n1, n2, n3}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<show/>");
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    opener.openablePaths << n1 << n2 << n3;
    prefs().setObjectForKey(n2, QStringLiteral("last_file"));
    QStringList records;
    const auto leaveRecord = [&](const QString &key, const QString &showPath) {
        records << leaveLitRecord(key, showPath);
    };
    leaveRecord(QZCueDocument::showPathKey(n1), n1);
    leaveRecord(QZCueDocument::showPathKey(n2), n2);
    const QString untitledKey = QStringLiteral("0000000000c3");
    leaveRecord(QStringLiteral("untitled-") + untitledKey, QString());
    {
        QZCueDocument kept;
        kept.windowControllerDidLoadNib();
        kept.setFileURL(n3);
        ASSERT_TRUE(kept.saveTemporaryFile());
        QZBackgroundFileWriter::shared().waitUntilIdle();
    }

    {
        auto delegate = makeDelegate();
        launch(*delegate);
        runScheduled(0ms);
        QStringList calls = opener.calls;
        ASSERT_FALSE(calls.isEmpty());
        EXPECT_EQ(calls.takeLast(), QStringLiteral("open ") + n2) << "the last show, in front";
        calls.sort();
        EXPECT_EQ(calls, (QStringList{QStringLiteral("open ") + n1, QStringLiteral("open ") + n3,
                                      QStringLiteral("untitled %1 from ").arg(untitledKey)}));
        runScheduled(5000ms);
        runScheduled(0ms);
        EXPECT_EQ(alerts->asked.filter(QStringLiteral("“n3.qzcues” has a newer temporary copy")).size(), 1)
            << alerts->asked.join(u'|').toStdString();
        quit(*delegate);
        scheduled.clear();
    }

    // Named: only that show; the others are said, with their paths.
    opener = FakeOpener();
    opener.openablePaths << n1;
    alerts->asked.clear();
    alerts->informed.clear();
    {
        auto delegate = makeDelegate();
        delegate->applicationWillFinishLaunching();
        delegate->openFileAtLaunch(n1);
        delegate->applicationDidFinishLaunching();
        runScheduled(0ms);
        runScheduled(5000ms);
        runScheduled(0ms);
        EXPECT_EQ(opener.calls, QStringList{QStringLiteral("open ") + n1});
        const QString said = alerts->informed.join(u'|');
        EXPECT_TRUE(said.contains(n2) && said.contains(QStringLiteral("“n2.qzcues”")) && said.contains(n3)
                    && said.contains(QStringLiteral("1 untitled show")) && !said.contains(n1 + QLatin1Char(')')))
            << said.toStdString();
        quit(*delegate);
        scheduled.clear();
    }
    for (const QString &record : records)
        EXPECT_TRUE(QFileInfo::exists(record)) << "waiting: " << record.toStdString();
    for (const QString &record : records)
        QFile::remove(record);
    QFile::remove(QZCueDocument::temporaryFilePathForShow(n3));

    // A fresh home: the named show writes its own record as it opens, and
    // nothing is said of a last session.
    opener = FakeOpener();
    opener.openablePaths << n1;
    opener.onOpen = [&](const QString &) { leaveRecord(QStringLiteral("untitled-0000000000d4"), QString()); };
    alerts->asked.clear();
    auto delegate = makeDelegate();
    delegate->applicationWillFinishLaunching();
    const QString logPath = CTLog::sharedCTLog()->log_file_path();
    const qint64 logBefore = QFileInfo(logPath).size();
    delegate->openFileAtLaunch(n1);
    delegate->applicationDidFinishLaunching();
    runScheduled(0ms);
    runScheduled(5000ms);
    runScheduled(0ms);
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly) && log.seek(logBefore));
    EXPECT_FALSE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("of the last session")));
    EXPECT_TRUE(alerts->asked.isEmpty()) << alerts->asked.join(u'|').toStdString();
    quit(*delegate);
    QFile::remove(records.back());
}

TEST_F(DelegateTest, PageSetupFrameTitleAndCopiedColourHaveTheirStartingValues)
{
    prefs().removeObjectForKey(QStringLiteral("frame_subchannel_title"));
    auto delegate = makeDelegate();
    launch(*delegate);
    EXPECT_EQ(delegate->preferredFrameTitle(), QStringLiteral("Frame"));
    EXPECT_EQ(delegate->channelPasteboardColor(), CTColor::colorWithCalibratedRed(1, 1, 1));

    QZPageSetup &setup = delegate->printInfo();
    EXPECT_EQ(setup.topMargin, 100.0);
    EXPECT_EQ(setup.leftMargin, 36.0);
    EXPECT_EQ(setup.bottomMargin, 0.0);
    EXPECT_EQ(setup.rightMargin, 0.0);
    EXPECT_FALSE(setup.horizontallyCentered || setup.verticallyCentered);

    // Scale 0.5, imageable x 10, left column 60: the left margin is 30.
    setup.scalingFactor = 0.5;
    setup.imageableBounds = QRectF(10, 20, 500, 700);
    setup.paperSize = QSizeF(600, 800);
    setup.insureMinimumMarginsWithHeaderHeightFooterHeightLeftMargin(40, 20, 60);
    EXPECT_EQ(setup.leftMargin, 30.0);
    EXPECT_EQ(setup.topMargin, 20.0 + 80.0);
    EXPECT_EQ(setup.bottomMargin, 10.0 + 20.0);
    EXPECT_EQ(setup.rightMargin, 90.0);
    quit(*delegate);

    // The page set-up is kept for the next launch.
    const auto stored = QZPageSetup::unarchive(prefs().objectForKey(QStringLiteral("printer_data")).toByteArray());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->leftMargin, 30.0);
}

TEST_F(DelegateTest, AnAddressChangeRebuildsTheNetworkServicesAndEndsSharingQuietly)
{
    QStringList journal;
    auto delegate = makeDelegate();
    delegate->liveServices().setService(QZLiveServices::OSCIn, std::make_unique<FakeService>("osc", &journal));
    delegate->liveServices().setService(QZLiveServices::OSCOut, std::make_unique<FakeService>("osc out", &journal));
    delegate->liveServices().setService(QZLiveServices::NetSharing, std::make_unique<FakeService>("http", &journal));
    launch(*delegate);
    delegate->enableEthernet();
    const auto artNetBefore = QZDMXEthernetInterface::sharedArtNetInterface();
    delegate->enableOSC();
    delegate->shareOnNetwork();
    journal.clear();
    int sharingChanged = 0;
    CTNotificationCenter::defaultCenter().addObserver(
        &sharingChanged, QLatin1String(QZLiveServices::kNetSharingChanged), nullptr,
        [&](const CTNotification &) { ++sharingChanged; });

    CTNotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("kQZNetworkIPv4ConfigurationChanged"));

    EXPECT_TRUE(delegate->dmxOutputs().ethernetEnabled());
    EXPECT_NE(QZDMXEthernetInterface::sharedArtNetInterface(), artNetBefore) << "made again for the new addresses";
    EXPECT_EQ(journal, (QStringList{"osc stop", "osc start", "http stop"})) << "OSC out was off and stays off";
    EXPECT_FALSE(delegate->liveServices().isActive(QZLiveServices::NetSharing));
    // No alert, but the windows' switches are told: they show sharing off.
    EXPECT_EQ(sharingChanged, 1);
    CTNotificationCenter::defaultCenter().removeObserver(&sharingChanged);
    quit(*delegate);
}

TEST_F(DelegateTest, ProceedWarningAnswersByTheButton)
{
    alerts->answers = {0, 1};
    EXPECT_TRUE(TessalineAppDelegate::showLocalizedWarning(QStringLiteral("subindex_warning"), QStringLiteral("info")));
    EXPECT_FALSE(TessalineAppDelegate::showLocalizedWarning(QStringLiteral("subindex_warning"), QStringLiteral("info")));
}

} // namespace
} // namespace tessaline::test
