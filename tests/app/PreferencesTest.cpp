/*
 * Checks the preference table and its defaults, the repair of stored values that do not fit,
 * backup, reset and restore of the preferences file, and the choice of the snapshot folder. The
 * tests work on the fixture's prefs() and on its alerts object: a test queues button indexes in
 * alerts->answers, and alerts->asked and alerts->buttons record what was put to the user. A stored
 * value is judged when registerStandardDefaults() runs, so a test that plants a bad value has to
 * call it afterwards.
 */
#include "AppTestSupport.h"

#include "app/QZPreferenceKeyTable.h"
#include "foundation/QZApplicationSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tessaline::test {
namespace {

using PreferencesTest = AppTest;

// A missing file and an empty one both give an empty array, which is why the backup test asserts
// that its first reading is not empty before comparing with it.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(PreferencesTest, FreshFolderHasEveryKeyOfTheTableWithItsDefault)
{
    const QZPreferenceKeyTable &table = QZPreferenceKeyTable::standardTable();
    // With an empty table the loop below would check nothing and pass, so the test stops here if
    // the table did not load.
    ASSERT_GT(table.keys().size(), 150u) << "the resource was not found";
    for (const auto &key : table.keys()) {
        // The snapshot folder's default depends on the user's home.
        const QVariant expected = key.name == QLatin1String("snapshot_directory")
                                      ? QVariant(QZPrefsController::defaultSnapshotsFolder())
                                      : key.defaultValue;
        EXPECT_EQ(prefs().objectForKey(key.name), expected) << key.name.toStdString();
        // The default is what a bad stored value falls back to, so it has to fit the key's own
        // type.
        EXPECT_TRUE(QZPreferenceKeyTable::valueFitsType(key.defaultValue, key.type)) << key.name.toStdString();
    }
    EXPECT_EQ(prefs().integerForKey(QStringLiteral("merge_limit_channel_low")), 1);
    EXPECT_EQ(prefs().integerForKey(QStringLiteral("merge_limit_channel_high")), 2048);
    // A fresh install sends nothing on the network until the user switches it on.
    EXPECT_EQ(prefs().integerForKey(QStringLiteral("send_dmx_protocol")), -10);
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("sacn_out_enabled")));
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("live_osc_out_status")));
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("live_sharing_status")));
    // Passes when the file does not exist or holds nothing but white space.
    EXPECT_FALSE(QFileInfo::exists(prefs().filePath()) && !fileBytes(prefs().filePath()).trimmed().isEmpty())
        << "registered defaults are never written to the file";
}

TEST_F(PreferencesTest, StoredValuesThatDoNotReadAsTheirTypeFallBackToTheDefault)
{
    // One stored value for a key, and whether it survives registerStandardDefaults() or gives way
    // to the table's default.
    struct Case
    {
        const char *key;
        QVariant stored;
        bool kept;
    };
    // Text is kept when the whole of it reads as the key's type. For the port "3.0" is kept, being
    // a whole number, while "2.5" and "80x80" are dropped; a list for a number or a map for a
    // string is dropped too.
    const Case cases[] = {
        {"no_double_go", QStringLiteral("YES"), true},
        {"no_double_go", QStringLiteral("0"), true},
        {"no_double_go", QStringLiteral("maybe"), false},
        {"net_sharing_port", QStringLiteral("8081"), true},
        {"net_sharing_port", QStringLiteral("3.0"), true},
        {"net_sharing_port", QStringLiteral("80x80"), false},
        {"net_sharing_port", QStringLiteral("2.5"), false},
        {"output_speed", QStringLiteral("0.05"), true},
        {"output_speed", QStringLiteral("fast"), false},
        {"output_speed", QVariantList{1, 2}, false},
        {"osc_out_connection_string", QStringLiteral("TouchOSC"), true},
        {"osc_out_connection_string", QVariantMap{{QStringLiteral("a"), 1}}, false},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message. A list or map has no text form, so it shows as
        // nothing after the equals sign.
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        const QString key = QLatin1String(c.key);
        prefs().setObjectForKey(c.stored, key);
        QZPrefsController::registerStandardDefaults();
        if (c.kept) {
            EXPECT_EQ(prefs().objectForKey(key), c.stored);
        } else {
            // keyNamed() gives a pointer that is used unchecked here, so each case must name a key
            // that is in the table.
            EXPECT_EQ(prefs().objectForKey(key), QZPreferenceKeyTable::standardTable().keyNamed(key)->defaultValue);
        }
        // Several cases share a key; removing the value lets each start from the default and
        // leaves nothing behind after the last.
        prefs().removeObjectForKey(key);
    }
}

TEST_F(PreferencesTest, BackupResetRestoreGivesBackTheFileByteForByte)
{
    // 2 and 0.04 differ from the defaults -10 and 0.025, so both the reset and the restore below
    // make a visible change.
    prefs().setIntegerForKey(2, QStringLiteral("send_dmx_protocol"));
    prefs().setObjectForKey(QStringLiteral("10.0.0.7"), QStringLiteral("artnet_unicast_address"));
    prefs().setDoubleForKey(0.04, QStringLiteral("output_speed"));
    // fileBytes() reads the disk, so the values have to be written out before the file is taken as
    // the reference.
    prefs().synchronize();
    const QByteArray before = fileBytes(prefs().filePath());
    ASSERT_FALSE(before.isEmpty());
    // A backup left from earlier would bring up the overwrite question instead of the plain
    // success message.
    QFile::remove(QZPrefsController::backupFilePath());

    ASSERT_TRUE(QZPrefsController::backupPreferences());
    EXPECT_EQ(QFileInfo(QZPrefsController::backupFilePath()).fileName(), QStringLiteral("Tessaline_backup.conf"));
    EXPECT_EQ(QFileInfo(QZPrefsController::backupFilePath()).absolutePath(),
              QFileInfo(prefs().filePath()).absolutePath());
    EXPECT_EQ(alerts->asked.last(), QStringLiteral("Backup Success"));

    ASSERT_TRUE(QZPrefsController::resetPreferences());
    EXPECT_EQ(prefs().integerForKey(QStringLiteral("send_dmx_protocol")), -10);
    EXPECT_EQ(prefs().doubleForKey(QStringLiteral("output_speed")), 0.025);

    ASSERT_TRUE(QZPrefsController::restorePreferences());
    EXPECT_EQ(fileBytes(prefs().filePath()), before);
    // Equal bytes on disk are not enough: the preferences in memory must have been read again too,
    // going from -10 back to 2.
    EXPECT_EQ(prefs().integerForKey(QStringLiteral("send_dmx_protocol")), 2);
    QFile::remove(QZPrefsController::backupFilePath());
}

TEST_F(PreferencesTest, DeclinedQuestionsChangeNothing)
{
    prefs().setBoolForKey(true, QStringLiteral("monitor_dmx"));
    QFile::remove(QZPrefsController::backupFilePath());

    // Answers are button indexes. The reset question lists OK then Cancel, so 1 declines; the
    // overwrite question further down has them the other way round.
    alerts->answers = {1}; // "Cancel"
    EXPECT_FALSE(QZPrefsController::resetPreferences());
    EXPECT_TRUE(prefs().boolForKey(QStringLiteral("monitor_dmx")));
    EXPECT_EQ(alerts->buttons.last(), QStringList({QStringLiteral("OK"), QStringLiteral("Cancel")}));

    // No backup exists yet, so this one is made without the overwrite question.
    ASSERT_TRUE(QZPrefsController::backupPreferences());
    const QByteArray firstBackup = fileBytes(QZPrefsController::backupFilePath());
    // The live value now differs from the backup, so an overwrite or a restore that went ahead
    // despite the answer would show.
    prefs().setBoolForKey(false, QStringLiteral("monitor_dmx"));
    alerts->answers = {0}; // "Cancel" is the first button of the overwrite question
    EXPECT_FALSE(QZPrefsController::backupPreferences());
    EXPECT_EQ(alerts->asked.last(), QStringLiteral("Backup Already Exists"));
    EXPECT_EQ(fileBytes(QZPrefsController::backupFilePath()), firstBackup);

    // The backup would put monitor_dmx back on: declined, nothing is replaced.
    alerts->answers = {1};
    EXPECT_FALSE(QZPrefsController::restorePreferences());
    EXPECT_EQ(alerts->asked.last(), QStringLiteral("Restore Preferences from the Backup?"));
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("monitor_dmx")));

    // With no backup file the restore returns false with a notice, and the live value stays as it
    // is.
    QFile::remove(QZPrefsController::backupFilePath());
    EXPECT_FALSE(QZPrefsController::restorePreferences());
    EXPECT_EQ(alerts->asked.last(), QStringLiteral("Backup Not Found"));
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("monitor_dmx")));
}

TEST_F(PreferencesTest, SnapshotFolderIsMadeOnlyWhenTheUserAgrees)
{
    // The process number keeps test runs at the same time out of each other's folder; removing it
    // first clears what a stopped run may have left.
    const QString base = QDir::tempPath() + QStringLiteral("/tessaline-snap-") + QString::number(qApp->applicationPid());
    QDir(base).removeRecursively();
    QDir().mkpath(base);
    const QString folder = base + QStringLiteral("/snapshots");
    prefs().setObjectForKey(folder, QStringLiteral("snapshot_directory"));

    // Declining gives a null string, which tells the caller there is no folder to use, and nothing
    // is made on disk.
    alerts->answers = {1};
    EXPECT_TRUE(QZPrefsController::snapshotsFolder().isNull());
    EXPECT_FALSE(QZPrefsController::snapDirExists(folder));

    alerts->answers = {0};
    EXPECT_EQ(QZPrefsController::snapshotsFolder(), folder);
    EXPECT_TRUE(QZPrefsController::snapDirExists(folder));

    // A fresh home has no documents folder: the folder is made with its parents.
    const QString deep = base + QStringLiteral("/Documents/Tessaline Snapshots");
    prefs().setObjectForKey(deep, QStringLiteral("snapshot_directory"));
    alerts->answers = {0};
    EXPECT_EQ(QZPrefsController::snapshotsFolder(), deep);
    EXPECT_TRUE(QZPrefsController::snapDirExists(deep));

    // One that cannot be made says why, and nothing opens.
    QFile blocker(base + QStringLiteral("/a file"));
    // A plain file stands where the parent folder would have to be, so making a folder below it
    // fails whatever rights the user has.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    prefs().setObjectForKey(blocker.fileName() + QStringLiteral("/snapshots"), QStringLiteral("snapshot_directory"));
    // The first answer agrees to make the folder, the second closes the message about the failure.
    // The record is cleared so that the count of two covers this call alone.
    alerts->answers = {0, 0};
    alerts->asked.clear();
    EXPECT_TRUE(QZPrefsController::snapshotsFolder().isNull());
    ASSERT_EQ(alerts->asked.size(), 2);
    EXPECT_TRUE(alerts->asked.last().contains(QStringLiteral("could not be created"))) << alerts->asked.last().toStdString();
    QDir(base).removeRecursively();
}

// The factory folder is one that can exist for every user: in the documents
// folder when the home has one, else in the program's data folder.
TEST_F(PreferencesTest, TheDefaultSnapshotFolderFollowsTheHomesDocumentsFolder)
{
    // HOME and XDG_CONFIG_HOME belong to the whole process. The old values are saved first, the
    // results are collected in local strings, and the variables are put back before the checks
    // run.
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    // No user-dirs file: the documents folder is ~/Documents.
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    const QString withoutDocuments = QZPrefsController::defaultSnapshotsFolder();
    // Must be read while HOME still points at the temporary home, because the expected path is
    // built from it.
    const QString dataFolder = QZApplicationSupport::userSupportPath();
    // The only thing that changes between the two calls: without this folder the answer is the
    // data folder's Snapshots, with it Documents/Tessaline Snapshots.
    QDir(home.path()).mkdir(QStringLiteral("Documents"));
    const QString withDocuments = QZPrefsController::defaultSnapshotsFolder();
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    EXPECT_EQ(withoutDocuments, dataFolder + QStringLiteral("/Snapshots"));
    EXPECT_EQ(withDocuments, home.path() + QStringLiteral("/Documents/Tessaline Snapshots"));
    // Registers the defaults again under the restored home, so the registered folder and the
    // freshly computed one speak of the same home.
    QZPrefsController::registerStandardDefaults();
    EXPECT_EQ(prefs().stringForKey(QStringLiteral("snapshot_directory")), QZPrefsController::defaultSnapshotsFolder());
}

} // namespace
} // namespace tessaline::test
