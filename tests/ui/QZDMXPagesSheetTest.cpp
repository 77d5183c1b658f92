/*
 * Tests the sheet that edits the DMX pages: export and import, cancelling, the import panel and
 * refused values. The sheet writes its edits straight into the shared pages configuration, so the
 * tests read most results from there and not from the table. Table rows and page indexes count
 * from 0, while the messages shown to the operator count pages from 1.
 */
#include "app/AppTestSupport.h"
#include "dmx/QZDMXPagesConfig.h"
#include "ui/prefs/QZDMXPagesSheet.h"

#include "TableEditing.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace tessaline::test {
namespace {

class DMXPagesSheetTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The sheet works on the shared configuration, so this has to exist before the sheet is
        // built.
        QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
        sheet = std::make_unique<QZDMXPagesSheet>(nullptr);
    }
    void TearDown() override
    {
        // The sheet goes first, while the configuration it works on still exists.
        sheet.reset();
        QZDMXPagesConfig::releaseSharedDMXPagesConfig();
        AppTest::TearDown();
    }
    // Puts the bytes into a file in the temporary directory and returns its path. The file is
    // closed when f goes out of scope, so the content is complete before a caller imports it.
    // Writing the same name again replaces the old content, which the loop over bad files relies
    // on.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
    std::unique_ptr<QZDMXPagesSheet> sheet;
};

// The pages go out as their text and come back into the table; a file that
// is not a pages text (no whole page, words, or an address out of range) is
// refused with an alert and the pages stay as they were.
TEST_F(DMXPagesSheetTest, PagesAreExportedAndImportedAndBadFilesRefused)
{
    // Row 2 is page 3. The edit makes the exported text differ from the defaults, which the round
    // trip below needs.
    editCell(sheet->table(), 2, QZDMXPagesSheet::SACNUniverse, QStringLiteral("40"));
    const QString exported = QZDMXPagesConfig::sharedStringRepresentation();
    const QString path = dir.filePath(QStringLiteral("pages.txt"));
    ASSERT_TRUE(sheet->exportConfiguration(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), exported);

    // Going back to the defaults in between proves that the import does the work; otherwise the
    // final comparison would hold even if it did nothing.
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("resetToDefault")), Qt::LeftButton);
    const QString defaults = QZDMXPagesConfig::sharedStringRepresentation();
    ASSERT_NE(defaults, exported);
    ASSERT_TRUE(sheet->importConfiguration(path));
    EXPECT_EQ(QZDMXPagesConfig::sharedStringRepresentation(), exported);
    // The table has to show the imported value too, not just the configuration behind it.
    EXPECT_EQ(sheet->table()->model()->index(2, QZDMXPagesSheet::SACNUniverse).data().toString(), QStringLiteral("40"));
    EXPECT_TRUE(sheet->edited());

    // Three pages: the others take their defaults.
    ASSERT_TRUE(sheet->importConfiguration(write(QStringLiteral("three"), "0,0,5,1,9,1;0,0,1,1,2,1;0,0,2,0,3,1\n")));
    EXPECT_EQ(QZDMXPagesConfig::sharedDMXPagesConfig()->artNetUniverseForPage(0), 5);
    // Page index 11 is not in the file and gets its default sACN universe, index plus one. In the
    // page that is given, "0,0,5,1,9,1", the third number is the Art-Net universe and the fifth
    // the sACN universe.
    EXPECT_EQ(QZDMXPagesConfig::sharedDMXPagesConfig()->sacnUniverseForPage(11), 12);

    // A page of five numbers takes its defaults; the file's other pages are read.
    ASSERT_TRUE(sheet->importConfiguration(write(QStringLiteral("short"), "0,0,7,1,8,1;0,0,9,1,30;0,0,3,1,40,0")));
    const auto pages = QZDMXPagesConfig::sharedDMXPagesConfig();
    EXPECT_EQ(pages->artNetUniverseForPage(0), 7);
    // The second page's 9 and 30 are dropped together because its sixth number is absent, so it
    // falls back to 1 and 2. The third page still gives its 40.
    EXPECT_EQ(pages->artNetUniverseForPage(1), 1);
    EXPECT_EQ(pages->sacnUniverseForPage(1), 2);
    EXPECT_EQ(pages->sacnUniverseForPage(2), 40);

    const QString before = QZDMXPagesConfig::sharedStringRepresentation();
    // Thirteen whole pages. chopped(1) removes the last semicolon, so the text does not end in an
    // empty page.
    const QByteArray thirteen = QString(QStringLiteral("0,0,0,1,1,1;")).repeated(13).chopped(1).toUtf8();
    // The first entry is a single page of five numbers: unlike the "short" file above, no whole
    // page is left, so it is refused. The eleven-digit number does not fit a 32-bit int. The
    // binary entry passes its length because its leading zero byte would otherwise end the string.
    for (const QByteArray &bad : {QByteArray("0,0,1,1,2"), QByteArray("0,0,1,1,2,1;two"), QByteArray("16,0,0,1,1,1"), QByteArray("0,0,0,1,63999,1"),
                                  QByteArray("0,0,0,1,99999999999,1"), thirteen, QByteArray("\x00\x01\x02", 3),
                                  QByteArray("<?xml version=\"1.0\"?><pages/>")}) {
        // Emptied for each file, so the comparison below demands exactly one alert per refusal.
        alerts->asked.clear();
        EXPECT_FALSE(sheet->importConfiguration(write(QStringLiteral("bad"), bad))) << bad.constData();
        EXPECT_EQ(alerts->asked, QStringList{QStringLiteral("\u201cbad\u201d cannot be imported.")}) << bad.constData();
        // A refusal is all or nothing: even "0,0,1,1,2,1;two", whose first page is whole, must
        // leave the pages untouched.
        EXPECT_EQ(QZDMXPagesConfig::sharedStringRepresentation(), before) << bad.constData();
    }
}

// Escape (and closing the sheet) cancels: the output goes back to the pages
// it had when the sheet opened, as with the Cancel button.
TEST_F(DMXPagesSheetTest, EscapeRestoresWhatTheOutputHadAsCancelDoes)
{
    const QString opened = QZDMXPagesConfig::sharedStringRepresentation();
    for (const bool close : {false, true}) {
        // Each pass needs a sheet of its own, as the last one has been closed. The new sheet is
        // built before the assignment destroys the old one.
        sheet = std::make_unique<QZDMXPagesSheet>(nullptr);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        editCell(sheet->table(), 2, QZDMXPagesSheet::SACNUniverse, QStringLiteral("40"));
        // Edits take effect before OK, so cancelling has to undo them and not merely drop them.
        ASSERT_NE(QZDMXPagesConfig::sharedStringRepresentation(), opened) << "the output follows the edit";
        if (close)
            sheet->close();
        else
            QTest::keyClick(sheet.get(), Qt::Key_Escape);
        EXPECT_FALSE(sheet->isVisible());
        // 0 is QDialog::Rejected.
        EXPECT_EQ(sheet->result(), 0);
        EXPECT_EQ(QZDMXPagesConfig::sharedStringRepresentation(), opened) << (close ? "closed" : "escape");
    }
}

// Goes through the button and the file panel instead of calling importConfiguration() directly.
// The click must return while the panel is still open, so the panel cannot run its own blocking
// loop.
TEST_F(DMXPagesSheetTest, TheImportButtonOpensAPanelAskingForTheFile)
{
    const QString path = write(QStringLiteral("pages.txt"), "0,0,7,1,8,1");
    sheet->show();
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("importConfiguration")), Qt::LeftButton);
    auto *panel = sheet->findChild<QFileDialog *>(QStringLiteral("pagesFileDialog"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->labelText(QFileDialog::FileName), QStringLiteral("Choose file to import."));
    panel->selectFile(path);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object
    // system.
    QMetaObject::invokeMethod(panel, "accept");
    EXPECT_EQ(QZDMXPagesConfig::sharedDMXPagesConfig()->artNetUniverseForPage(0), 7);
}


// A universe another page already uses, or a value out of range, typed into
// the table: the cell keeps its value and the sheet says why under the
// table; the next edit that is taken clears the reason.
TEST_F(DMXPagesSheetTest, ARefusedUniverseSaysWhyBesideTheTable)
{
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    QLabel *refusal = sheet->refusal();
    ASSERT_TRUE(refusal);
    // Asks for the shared configuration on each call, so a check after an edit reads the current
    // one.
    const auto pages = [] { return QZDMXPagesConfig::sharedDMXPagesConfig(); };
    const int secondsUniverse = pages()->artNetUniverseForPage(1);
    // Row 0 is page 1 and is given the universe of page 2. Both pages are on the same net, so the
    // two addresses would be equal.
    editCell(sheet->table(), 0, QZDMXPagesSheet::ArtUniverse, QString::number(secondsUniverse));
    EXPECT_NE(pages()->artNetUniverseForPage(0), secondsUniverse);
    EXPECT_TRUE(refusal->isVisible());
    ASSERT_EQ(pages()->artNetNetworkForPage(0), pages()->artNetNetworkForPage(1));
    EXPECT_EQ(refusal->text(), QStringLiteral("Page 2 already uses Art-Net net %1, sub-net %2, universe %3: give that "
                                              "page another one first.")
                                   .arg(pages()->artNetNetworkForPage(1))
                                   .arg(pages()->artNetSubnetForPage(1))
                                   .arg(secondsUniverse));

    // Row 4 is page 5; it asks for the sACN universe of page 3, which is index 2.
    editCell(sheet->table(), 4, QZDMXPagesSheet::SACNUniverse, QString::number(pages()->sacnUniverseForPage(2)));
    EXPECT_TRUE(refusal->text().startsWith(QStringLiteral("Page 3 already sends sACN universe"))) << refusal->text().toStdString();
    editCell(sheet->table(), 4, QZDMXPagesSheet::Net, QStringLiteral("99"));
    // A new refusal replaces the text of the one before.
    EXPECT_EQ(refusal->text(), QStringLiteral("Net 99 is outside 0 to 15."));

    editCell(sheet->table(), 0, QZDMXPagesSheet::ArtUniverse, QStringLiteral("15"));
    EXPECT_EQ(pages()->artNetUniverseForPage(0), 15);
    EXPECT_FALSE(refusal->isVisible());
    if (const QString shot = qEnvironmentVariable("TESSALINE_PAGES_SCREENSHOT"); !shot.isEmpty()) {
        // Page 1 has just taken 15, so the same number for page 2 is refused and the picture shows
        // the message.
        editCell(sheet->table(), 1, QZDMXPagesSheet::ArtUniverse, QStringLiteral("15"));
        sheet->grab().save(shot);
    }
}

} // namespace
} // namespace tessaline::test
