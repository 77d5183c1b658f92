#include "AppTestSupport.h"

#include "app/QZPreferenceKeyTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessaline::test {
namespace {

using PreferencesTest = AppTest;

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(PreferencesTest, FreshFolderHasEveryKeyOfTheTableWithItsDefault)
{
    const QZPreferenceKeyTable &table = QZPreferenceKeyTable::standardTable();
    ASSERT_GT(table.keys().size(), 150u) << "the resource was not found";
    for (const auto &key : table.keys()) {
        EXPECT_EQ(prefs().objectForKey(key.name), key.defaultValue) << key.name.toStdString();
        EXPECT_TRUE(QZPreferenceKeyTable::valueFitsType(key.defaultValue, key.type)) << key.name.toStdString();
    }
    EXPECT_EQ(prefs().integerForKey(QStringLiteral("merge_limit_channel_low")), 1);
    EXPECT_EQ(prefs().integerForKey(QStringLiteral("merge_limit_channel_high")), 2048);
    // A fresh install sends nothing on the network until the user switches it on.
    EXPECT_EQ(prefs().integerForKey(QStringLiteral("send_dmx_protocol")), -10);
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("sacn_out_enabled")));
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("live_osc_out_status")));
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("live_sharing_status")));
    EXPECT_FALSE(QFileInfo::exists(prefs().filePath()) && !fileBytes(prefs().filePath()).trimmed().isEmpty())
        << "registered defaults are never written to the file";
}

TEST_F(PreferencesTest, StoredValuesThatDoNotReadAsTheirTypeFallBackToTheDefault)
{
    struct Case
    {
        const char *key;
        QVariant stored;
        bool kept;
    };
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
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        const QString key = QLatin1String(c.key);
        prefs().setObjectForKey(c.stored, key);
        QZPrefsController::registerStandardDefaults();
        if (c.kept) {
            EXPECT_EQ(prefs().objectForKey(key), c.stored);
        } else {
            EXPECT_EQ(prefs().objectForKey(key), QZPreferenceKeyTable::standardTable().keyNamed(key)->defaultValue);
        }
        prefs().removeObjectForKey(key);
    }
}

TEST_F(PreferencesTest, BackupResetRestoreGivesBackTheFileByteForByte)
{
    prefs().setIntegerForKey(2, QStringLiteral("send_dmx_protocol"));
    prefs().setObjectForKey(QStringLiteral("10.0.0.7"), QStringLiteral("artnet_unicast_address"));
    prefs().setDoubleForKey(0.04, QStringLiteral("output_speed"));
    prefs().synchronize();
    const QByteArray before = fileBytes(prefs().filePath());
    ASSERT_FALSE(before.isEmpty());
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
    EXPECT_EQ(prefs().integerForKey(QStringLiteral("send_dmx_protocol")), 2);
    QFile::remove(QZPrefsController::backupFilePath());
}

TEST_F(PreferencesTest, DeclinedQuestionsChangeNothing)
{
    prefs().setBoolForKey(true, QStringLiteral("monitor_dmx"));
    QFile::remove(QZPrefsController::backupFilePath());

    alerts->answers = {1}; // "cancel"
    EXPECT_FALSE(QZPrefsController::resetPreferences());
    EXPECT_TRUE(prefs().boolForKey(QStringLiteral("monitor_dmx")));

    ASSERT_TRUE(QZPrefsController::backupPreferences());
    const QByteArray firstBackup = fileBytes(QZPrefsController::backupFilePath());
    prefs().setBoolForKey(false, QStringLiteral("monitor_dmx"));
    alerts->answers = {0}; // "cancel" is the first button of the overwrite question
    EXPECT_FALSE(QZPrefsController::backupPreferences());
    EXPECT_EQ(alerts->asked.last(), QStringLiteral("Backup Already Exists"));
    EXPECT_EQ(fileBytes(QZPrefsController::backupFilePath()), firstBackup);

    QFile::remove(QZPrefsController::backupFilePath());
    EXPECT_FALSE(QZPrefsController::restorePreferences());
    EXPECT_EQ(alerts->asked.last(), QStringLiteral("Backup Not Found"));
    EXPECT_FALSE(prefs().boolForKey(QStringLiteral("monitor_dmx")));
}

TEST_F(PreferencesTest, SnapshotFolderIsMadeOnlyWhenTheUserAgrees)
{
    const QString base = QDir::tempPath() + QStringLiteral("/tessaline-snap-") + QString::number(qApp->applicationPid());
    QDir(base).removeRecursively();
    QDir().mkpath(base);
    const QString folder = base + QStringLiteral("/snapshots");
    prefs().setObjectForKey(folder, QStringLiteral("snapshot_directory"));

    alerts->answers = {1};
    EXPECT_TRUE(QZPrefsController::snapshotsFolder().isNull());
    EXPECT_FALSE(QZPrefsController::snapDirExists(folder));

    alerts->answers = {0};
    EXPECT_EQ(QZPrefsController::snapshotsFolder(), folder);
    EXPECT_TRUE(QZPrefsController::snapDirExists(folder));

    // A folder whose parent is missing is not made, and nothing opens.
    prefs().setObjectForKey(base + QStringLiteral("/missing/snapshots"), QStringLiteral("snapshot_directory"));
    alerts->answers = {0};
    EXPECT_TRUE(QZPrefsController::snapshotsFolder().isNull());
    QDir(base).removeRecursively();
}

} // namespace
} // namespace tessaline::test
