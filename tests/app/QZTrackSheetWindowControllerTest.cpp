#include "TablesTestSupport.h"

#include "app/tables/QZTrackSheetTableModel.h"
#include "app/tables/QZTrackSheetWindowController.h"
#include "document/QZShowSettings.h"

#include <QBrush>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace tessaline;
using namespace tessaline::test;
using Change = QZTrackSheetWindowController::Change;

namespace {

// Cues 1 to 5; channel 3 at 50 in cues 1 and 2, 20 from cue 3 on; channel 4
// rises to 30 in cue 4. Each level is recorded (marked) in its cue.
class TrackSheetTest : public TablesTest
{
protected:
    TrackSheetTest()
    {
        makeCues(5);
        doc.undoManager().disableUndoRegistration();
        const auto record = [this](float cue, qint64 channel, float level) {
            doc.setCueChannelSubindexLevel(cueNumber(cue), channel, 0, level);
            doc.setCueChannelSubindexMark(cueNumber(cue), channel, 0, true);
        };
        for (int n = 1; n <= 5; ++n)
            record(float(n), 3, n <= 2 ? 50 : 20);
        record(4, 4, 30);
        record(5, 4, 30);
        doc.undoManager().enableUndoRegistration();
    }
    double level(float cue, qint64 channel) { return cueNumber(cue)->levelForChannelSubindex(channel, 0); }
    QZTrackSheetWindowController sheet{*cl};
};

} // namespace

TEST_F(TrackSheetTest, CellsShowRiseFallAndSameAgainstTheCueBefore)
{
    QZTrackSheetTableModel model(sheet);
    ASSERT_EQ(model.columnCount(), 101);
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("3"));
    EXPECT_EQ(model.data(model.index(2, 0), Qt::DisplayRole).toString(), QStringLiteral("3"));
    const Change expected3[] = {Change::Same, Change::Same, Change::Decreased, Change::Same, Change::Same};
    const Change expected4[] = {Change::Zero, Change::Zero, Change::Zero, Change::Increased, Change::Same};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(sheet.changeForChannelRow(3, row), expected3[row]) << row;
        EXPECT_EQ(sheet.changeForChannelRow(4, row), expected4[row]) << row;
    }
    const QColor decreased = model.data(model.index(2, 3), Qt::BackgroundRole).value<QBrush>().color();
    const QColor same = model.data(model.index(1, 3), Qt::BackgroundRole).value<QBrush>().color();
    const QColor increased = model.data(model.index(3, 4), Qt::BackgroundRole).value<QBrush>().color();
    const QColor zero = model.data(model.index(0, 4), Qt::BackgroundRole).value<QBrush>().color();
    EXPECT_NE(decreased, same);
    EXPECT_NE(increased, same);
    EXPECT_NE(increased, decreased);
    EXPECT_EQ(zero, QColor(Qt::white));

    // Groups and subs have no cue before them to compare with.
    sheet.setMode(QZTrackSheetWindowController::GroupMode);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Group"));
    for (int row = 0; row < model.rowCount(); ++row)
        for (qint64 channel = 1; channel <= 10; ++channel)
            EXPECT_NE(sheet.changeForChannelRow(channel, row), Change::Increased);
}

TEST_F(TrackSheetTest, ARangeSetInSelectedRowsIsOneUndoStep)
{
    ASSERT_TRUE(sheet.setLevelsInRows({1, 2, 3}, QStringLiteral("1>10"), QStringLiteral("50")));
    for (float cue : {2.0f, 3.0f, 4.0f})
        for (qint64 channel = 1; channel <= 10; ++channel)
            EXPECT_DOUBLE_EQ(level(cue, channel), 50) << cue << " " << channel;
    EXPECT_DOUBLE_EQ(level(1, 1), 0);
    EXPECT_DOUBLE_EQ(level(2, 11), 0);
    // With tracking on, cue 4's edit runs on into cue 5 where cue 5 marks
    // nothing of its own, and stops where it does.
    ASSERT_TRUE(doc.trackingMode());
    EXPECT_DOUBLE_EQ(level(5, 1), 50);
    EXPECT_DOUBLE_EQ(level(5, 3), 20);
    EXPECT_DOUBLE_EQ(level(5, 4), 30);
    doc.undoManager().undo();
    EXPECT_FALSE(doc.undoManager().canUndo());
    EXPECT_DOUBLE_EQ(level(3, 1), 0);
    EXPECT_DOUBLE_EQ(level(5, 1), 0);
    EXPECT_DOUBLE_EQ(level(3, 3), 20);
    // Redo puts back every level the edit wrote, tracked ones too.
    doc.undoManager().redo();
    EXPECT_DOUBLE_EQ(level(3, 3), 50);
    EXPECT_DOUBLE_EQ(level(5, 1), 50);
    EXPECT_DOUBLE_EQ(level(5, 3), 20);
    doc.undoManager().undo();
    EXPECT_DOUBLE_EQ(level(5, 1), 0);

    // A reversed range changes nothing.
    EXPECT_FALSE(sheet.setLevelsInRows({0}, QStringLiteral("10>5"), QStringLiteral("50")));
    EXPECT_FALSE(doc.undoManager().canUndo());
}

TEST_F(TrackSheetTest, TypedLevelsFollowTheDisplayModeAndRefuseWhatTheParameterCannotTake)
{
    struct Case
    {
        QZTrackSheetWindowController::LevelDisplay display;
        const char *typed;
        double percent; // -1: refused
    };
    const Case cases[] = {
        {QZTrackSheetWindowController::PercentDisplay, "FL", 100},
        {QZTrackSheetWindowController::PercentDisplay, "42", 42},
        {QZTrackSheetWindowController::PercentDisplay, "150", -1},
        {QZTrackSheetWindowController::HexDisplay, "80", 128 / 2.55},
        {QZTrackSheetWindowController::HexDisplay, "hFF", 100},
        {QZTrackSheetWindowController::DMXDisplay, "255", 100},
        {QZTrackSheetWindowController::DMXDisplay, "300", -1},
        {QZTrackSheetWindowController::DMXDisplay, "-4", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        sheet.setLevelDisplayMode(c.display);
        doc.undoManager().disableUndoRegistration();
        doc.setCueChannelSubindexLevel(cueNumber(1), 7, 0, 10);
        doc.undoManager().enableUndoRegistration();
        doc.undoManager().removeAllActions();
        alerts->asked.clear();
        const bool took = sheet.setLevelForChannelRow(7, 0, QLatin1String(c.typed));
        if (c.percent < 0) {
            EXPECT_FALSE(took);
            EXPECT_EQ(alerts->asked.size(), 1u);
            EXPECT_DOUBLE_EQ(level(1, 7), 10);
            EXPECT_FALSE(doc.undoManager().canUndo());
        } else {
            EXPECT_TRUE(took);
            EXPECT_NEAR(level(1, 7), c.percent, 0.5);
        }
    }
}

TEST_F(TrackSheetTest, PatchedOnlyShowsThePatchedChannels)
{
    sheet.setShowPatchedOnly(true);
    EXPECT_EQ(sheet.numberOfChannelColumns(), 100); // a new show patches 1 to 100
    sheet.setShowPatchedOnly(false);
    EXPECT_EQ(sheet.channelForColumn(99), 100);
    EXPECT_EQ(sheet.channelForColumn(100), 0);
}

TEST_F(TrackSheetTest, ExportsEveryChannelAsCSVOrTabText)
{
    doc.cues()->deleteCue(cueNumber(5));
    doc.cues()->deleteCue(cueNumber(4));
    sheet.reload();
    const QList<QStringList> rows =
        csvRows(sheet.delimitedStringForRowToDelimiter(0, sheet.numberOfRows(), QStringLiteral(",")));
    ASSERT_EQ(rows.size(), 4);
    for (const QStringList &row : rows)
        EXPECT_EQ(row.size(), 101);
    EXPECT_EQ(rows[0][0], QString());
    EXPECT_EQ(rows[0][100], QStringLiteral("100"));
    EXPECT_EQ(rows[3][0], QStringLiteral("3"));
    EXPECT_EQ(rows[3][3], cueNumber(3)->levelStringForChannelSubindex(3, 0));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.txt"));
    ASSERT_TRUE(sheet.exportTextFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QStringList> tabbed = csvRows(QString::fromUtf8(file.readAll()), QStringLiteral("\t"));
    ASSERT_EQ(tabbed.size(), 4);
    EXPECT_EQ(tabbed[1].size(), 101);
}

// On paper the grid holds every channel of the sheet, not only the columns
// the window shows: 100 channels cannot stand side by side on a page, so
// they print in bands, each band repeating the cue numbers, every level
// readable.
TEST_F(TrackSheetTest, PrintsEveryChannelInReadableBands)
{
    doc.settings().setShow(QStringLiteral("Tempest"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("track.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sheet.printableSheet().pdfData());
    file.close();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    const QStringList pages = printed.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GT(pages.size(), 1) << "100 channels take more than one band";
    QSet<QString> words;
    for (const QString &word : printed.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        words.insert(word);
    for (int channel = 1; channel <= 100; ++channel)
        EXPECT_TRUE(words.contains(QString::number(channel))) << channel;
    for (const QString &page : pages) {
        EXPECT_TRUE(page.contains(QStringLiteral("Track Sheet: Tempest")));
        // Every band starts with the cues' numbers.
        EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("\\n\\s*Cue\\s+\\d"))));
        EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("\\n\\s*5\\s"))));
    }
    // The first channels' levels, whole, on their cues' lines.
    for (const float cue : {1.f, 4.f}) {
        QStringList line{QRegularExpression::escape(cueNumber(cue)->numberString())};
        for (qint64 channel = 1; channel <= 4; ++channel)
            if (const QString level = cueNumber(cue)->levelStringForChannelSubindex(channel, 0); !level.isEmpty())
                line << QRegularExpression::escape(level);
        EXPECT_TRUE(printed.contains(QRegularExpression(QStringLiteral("\\n\\s*") + line.join(QStringLiteral("\\s+"))
                                                        + QStringLiteral("\\s"))))
            << line.join(QLatin1Char(' ')).toStdString();
    }
}
