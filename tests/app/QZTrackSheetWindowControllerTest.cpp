/*
 * Drives the track sheet controller against cue documents built in memory and reads the results
 * back through the sheet, its table model, exported text and a printed PDF. One fixture holds a
 * fixed five-cue show whose levels can be worked out by hand; the other fills eight cues at random
 * and compares a range edit with the same edit made one cue at a time. Both write their starting
 * levels with undo registration off, so the undo stack answers for the edits under test. Rows
 * count from 0 while cues and channels count from 1, so row 2 is cue 3.
 */
#include "TablesTestSupport.h"

#include "app/tables/QZTrackSheetTableModel.h"
#include "app/tables/QZTrackSheetWindowController.h"
#include "document/QZShowSettings.h"

#include <QBrush>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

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
        // Registration stays off until the show is filled in, otherwise the canUndo() checks in
        // the tests would find these writes on the stack.
        doc.undoManager().disableUndoRegistration();
        // Level and mark are separate properties, so both are set. The mark is what stops a level
        // tracking in from an earlier cue.
        const auto record = [this](float cue, qint64 channel, float level) {
            doc.setCueChannelSubindexLevel(cueNumber(cue), channel, 0, level);
            doc.setCueChannelSubindexMark(cueNumber(cue), channel, 0, true);
        };
        // Channel 3 is marked in cue 5 as well, though its level is the same 20 as in cue 4. That
        // mark keeps cue 5 at 20 when a test sets cue 4 to 50.
        for (int n = 1; n <= 5; ++n)
            record(float(n), 3, n <= 2 ? 50 : 20);
        record(4, 4, 30);
        record(5, 4, 30);
        doc.undoManager().enableUndoRegistration();
    }
    double level(float cue, qint64 channel) { return cueNumber(cue)->levelForChannelSubindex(channel, 0); }
    // Member initialisers run before the constructor body, so the sheet is created while the show
    // still lacks its five cues and has to pick them up afterwards.
    QZTrackSheetWindowController sheet{*cl};
};

} // namespace

TEST_F(TrackSheetTest, CellsShowRiseFallAndSameAgainstTheCueBefore)
{
    QZTrackSheetTableModel model(sheet);
    // Column 0 holds the cue number and columns 1 to 100 the channels, so a model column equals
    // its channel number. The controller's own channelForColumn() starts at 0 instead.
    ASSERT_EQ(model.columnCount(), 101);
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("3"));
    EXPECT_EQ(model.data(model.index(2, 0), Qt::DisplayRole).toString(), QStringLiteral("3"));
    // Row 0 has no cue before it, so channel 3 at 50 counts as Same there and not as Increased.
    // Row 2 goes from 50 to 20 and is Decreased; channel 4 stays Zero until it rises from 0 to 30
    // in row 3.
    const Change expected3[] = {Change::Same, Change::Same, Change::Decreased, Change::Same, Change::Same};
    const Change expected4[] = {Change::Zero, Change::Zero, Change::Zero, Change::Increased, Change::Same};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(sheet.changeForChannelRow(3, row), expected3[row]) << row;
        EXPECT_EQ(sheet.changeForChannelRow(4, row), expected4[row]) << row;
    }
    // Index (2, 3) is cue 3, channel 3, the fall from 50 to 20. The colours are compared with one
    // another, so the palette may change as long as the states stay distinct; only zero is tied to
    // white.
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
    // The same model object follows the controller's new mode: its heading is asked for again
    // without building a new model.
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Group"));
    for (int row = 0; row < model.rowCount(); ++row)
        for (qint64 channel = 1; channel <= 10; ++channel)
            EXPECT_NE(sheet.changeForChannelRow(channel, row), Change::Increased);
}

TEST_F(TrackSheetTest, ARangeSetInSelectedRowsIsOneUndoStep)
{
    // Rows 1, 2 and 3 are cues 2, 3 and 4, and "1>10" includes both ends.
    ASSERT_TRUE(sheet.setLevelsInRows({1, 2, 3}, QStringLiteral("1>10"), QStringLiteral("50")));
    for (float cue : {2.0f, 3.0f, 4.0f})
        for (qint64 channel = 1; channel <= 10; ++channel)
            EXPECT_DOUBLE_EQ(level(cue, channel), 50) << cue << " " << channel;
    // The edit must not leak to the cue before the first row or to the channel just past the
    // range.
    EXPECT_DOUBLE_EQ(level(1, 1), 0);
    EXPECT_DOUBLE_EQ(level(2, 11), 0);
    // With tracking on, cue 4's edit runs on into cue 5 where cue 5 marks
    // nothing of its own, and stops where it does.
    ASSERT_TRUE(doc.trackingMode());
    // Channel 1 has no mark in cue 5 and takes the 50 from cue 4. Channels 3 and 4 are marked
    // there and keep 20 and 30.
    EXPECT_DOUBLE_EQ(level(5, 1), 50);
    EXPECT_DOUBLE_EQ(level(5, 3), 20);
    EXPECT_DOUBLE_EQ(level(5, 4), 30);
    // A single undo takes back all 30 cells (3 cues by 10 channels) and the levels tracked into
    // cue 5. The empty stack afterwards shows that the edit was registered as one step.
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
    // Undone again so that the stack is empty before the reversed range; otherwise canUndo() below
    // would report this first edit.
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
        // For accepted text this is the level expected in percent, whatever display mode the text
        // was typed in.
        double percent; // -1: refused
    };
    // The same digits mean different levels by mode: "80" in hex is 128 of 255, about 50.2
    // percent. A DMX value ends at 255, so 300 is refused, as 150 is in percent.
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
        // Each case starts from a level of 10, which no accepted case yields, so a refusal can be
        // told from a write. Clearing the actions and alerts keeps the previous case out of the
        // checks below.
        doc.undoManager().disableUndoRegistration();
        doc.setCueChannelSubindexLevel(cueNumber(1), 7, 0, 10);
        doc.undoManager().enableUndoRegistration();
        doc.undoManager().removeAllActions();
        alerts->asked.clear();
        const bool took = sheet.setLevelForChannelRow(7, 0, QLatin1String(c.typed));
        if (c.percent < 0) {
            EXPECT_FALSE(took);
            // A refusal asks exactly once, leaves the old level and puts nothing on the undo
            // stack.
            EXPECT_EQ(alerts->asked.size(), 1u);
            EXPECT_DOUBLE_EQ(level(1, 7), 10);
            EXPECT_FALSE(doc.undoManager().canUndo());
        } else {
            EXPECT_TRUE(took);
            // One 8-bit step is 100 / 255, about 0.39 percent, so the tolerance of 0.5 allows for
            // a level being stored to the nearest step.
            EXPECT_NEAR(level(1, 7), c.percent, 0.5);
        }
    }
}

TEST_F(TrackSheetTest, PatchedOnlyShowsThePatchedChannels)
{
    sheet.setShowPatchedOnly(true);
    EXPECT_EQ(sheet.numberOfChannelColumns(), 100); // a new show patches 1 to 100
    sheet.setShowPatchedOnly(false);
    // Columns count from 0 here, so column 99 is channel 100. The column after it gives 0, which
    // is no channel since channels start at 1.
    EXPECT_EQ(sheet.channelForColumn(99), 100);
    EXPECT_EQ(sheet.channelForColumn(100), 0);
}

TEST_F(TrackSheetTest, ExportsEveryChannelAsCSVOrTabText)
{
    // Three cues remain, and reload() brings the sheet in line with the document before its row
    // count is used for the export.
    doc.cues()->deleteCue(cueNumber(5));
    doc.cues()->deleteCue(cueNumber(4));
    sheet.reload();
    const QList<QStringList> rows =
        csvRows(sheet.delimitedStringForRowToDelimiter(0, sheet.numberOfRows(), QStringLiteral(",")));
    // One heading row and three cues. Each row has the cue number first and then 100 channels, so
    // a field's index is its channel number.
    ASSERT_EQ(rows.size(), 4);
    for (const QStringList &row : rows)
        EXPECT_EQ(row.size(), 101);
    EXPECT_EQ(rows[0][0], QString());
    EXPECT_EQ(rows[0][100], QStringLiteral("100"));
    EXPECT_EQ(rows[3][0], QStringLiteral("3"));
    // The export has to carry the cue's own level text, so the expected value is asked of the cue
    // and not written out here.
    EXPECT_EQ(rows[3][3], cueNumber(3)->levelStringForChannelSubindex(3, 0));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.txt"));
    ASSERT_TRUE(sheet.exportTextFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the same grid separated by tabs, so the parser is given the tab as its
    // delimiter.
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
    // Closing flushes the PDF to disk before another process opens it by path.
    file.close();
    QProcess text;
    // The -layout option keeps cells that share a printed row on one line of text, which the line
    // patterns below rely on. The last "-" sends the text to standard output.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // pdftotext ends each page with a form feed, so the empty piece after the last one is skipped
    // and the count is the number of pages.
    const QStringList pages = printed.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GT(pages.size(), 1) << "100 channels take more than one band";
    // Whole words are collected so that channel 1 is not found merely as part of 10 or 100.
    QSet<QString> words;
    for (const QString &word : printed.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        words.insert(word);
    for (int channel = 1; channel <= 100; ++channel)
        EXPECT_TRUE(words.contains(QString::number(channel))) << channel;
    for (const QString &page : pages) {
        EXPECT_TRUE(page.contains(QStringLiteral("Track Sheet: Tempest")));
        // Every band starts with the cues' numbers.
        EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("\\n\\s*Cue\\s+\\d"))));
        // Cue 5 is the last row, so finding it on a page shows that the band there runs through to
        // the end of the cue list.
        EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("\\n\\s*5\\s"))));
    }
    // The first channels' levels, whole, on their cues' lines.
    for (const float cue : {1.f, 4.f}) {
        // The pattern is the cue number followed by the levels of channels 1 to 4 in order, with
        // white space between. A cell with empty text leaves nothing on the page to match and is
        // left out. Escaping keeps a decimal point from matching any character.
        QStringList line{QRegularExpression::escape(cueNumber(cue)->numberString())};
        for (qint64 channel = 1; channel <= 4; ++channel)
            if (const QString level = cueNumber(cue)->levelStringForChannelSubindex(channel, 0); !level.isEmpty())
                line << QRegularExpression::escape(level);
        EXPECT_TRUE(printed.contains(QRegularExpression(QStringLiteral("\\n\\s*") + line.join(QStringLiteral("\\s+"))
                                                        + QStringLiteral("\\s"))))
            << line.join(QLatin1Char(' ')).toStdString();
    }
}

namespace {

// Random small shows: levels in and around one 8-bit step (59.9, 60 and 60.1
// are stored alike), marks, blocks, do-not-track cues and cues including a
// group that holds a channel, tracking on and off.
class RangeAgainstCueByCue : public TablesTest
{
protected:
    static constexpr int kCues = 8;
    static constexpr qint64 kChannels = 6; // channel 7 stays dark

    RangeAgainstCueByCue()
    {
        makeCues(kCues);
        // The group is made once and kept for the whole test; randomShow() rewrites its levels and
        // marks for each trial.
        group = doc.groups()->cueForCueNumberCreateChannelsSetup(1, true, doc.channelsSetup().get());
    }

    void randomShow(std::mt19937 &random)
    {
        // Refills the same cues for every trial and does not touch channel 7. A trial therefore
        // has to undo its own edits before the next call, because the stack is cleared at the end
        // of this one.
        const float levels[] = {0, 40, 59.9f, 60, 60.1f, 80};
        // Gives 0 to n - 1, so pick(4) != 0 turns tracking on in about three trials of four.
        const auto pick = [&](int n) { return int(random() % unsigned(n)); };
        doc.undoManager().disableUndoRegistration();
        doc.setTrackingMode(pick(4) != 0);
        for (qint64 channel = 1; channel <= kChannels; ++channel) {
            doc.setCueChannelSubindexLevel(group, channel, 0, 60);
            doc.setCueChannelSubindexMark(group, channel, 0, channel == 1 + pick(int(kChannels)));
        }
        // Rows are filled from the top because a cue may copy the level of the row above, which
        // must already have its new value. Row 0 has none above it and draws from the table.
        for (int row = 0; row < kCues; ++row) {
            const auto cue = sheet.cueAtIndex(row);
            cue->setBlock(pick(10) == 0);
            cue->setOnly(pick(10) == 0);
            cue->setPresets(pick(5) == 0 ? QStringList{QStringLiteral("1")} : QStringList{});
            for (qint64 channel = 1; channel <= kChannels; ++channel) {
                // Mostly the level of the cue before, as a tracked show holds.
                const float level = row > 0 && pick(3) != 0 ? float(sheet.cueAtIndex(row - 1)->levelForChannelSubindex(
                                                                  channel, 0))
                                                            : levels[pick(6)];
                doc.setCueChannelSubindexLevel(cue, channel, 0, level);
                doc.setCueChannelSubindexMark(cue, channel, 0, pick(4) == 0);
            }
        }
        doc.undoManager().enableUndoRegistration();
        // With the stack empty, one undo after a trial's edit comes back to exactly this show.
        doc.undoManager().removeAllActions();
    }

    // Every level, mark, part and resolution of channels 1-7 in every cue.
    std::vector<QZQLevel> state() const
    {
        // The order is cue by cue and, within a cue, channel by channel, so two states can be
        // compared entry by entry. Channel n is at index n - 1.
        std::vector<QZQLevel> all;
        for (int row = 0; row < kCues; ++row)
            for (qint64 channel = 1; channel <= kChannels + 1; ++channel)
                for (const QZQLevel &level : sheet.cueAtIndex(row)->channels()[size_t(channel - 1)].levels())
                    all.push_back(level);
        return all;
    }
    static std::string text(const std::vector<QZQLevel> &state)
    {
        // A new line starts after every seven entries, which gives one line per cue as long as
        // each channel has one level. An asterisk stands for a mark.
        std::string out;
        for (size_t i = 0; i < state.size(); ++i)
            out += (i % (kChannels + 1) == 0 ? "\n  " : " ") + std::to_string(state[i].level())
                   + (state[i].mark() ? "*" : "");
        return out;
    }

    // The range as each cue's own edit, one after another (how the track
    // sheet ran it before its cues shared one pass): the reference.
    void cueByCue(const QList<qsizetype> &rows, qint64 from, qint64 to, const QString &level)
    {
        // The typed text is converted once, through the sheet, so both ways of editing start from
        // the same level text.
        const QString typed = sheet.levelTextForTyped(level);
        cl->editor().undoableEdit(QStringLiteral("cue by cue"), [&] {
            for (qsizetype row : rows) {
                const auto cue = sheet.cueAtIndex(row);
                // The batch lives for one pass of the loop, so it is closed before the next cue is
                // edited. Moving it outside would take away the turn-by-turn order this reference
                // stands for. The surrounding undoableEdit() still makes all rows one undo step.
                QZCueDocument::TrackedLevelsBatch batch(doc, cue);
                for (qint64 channel = from; channel <= to; ++channel)
                    cl->editor().setCueChannelSubindexLevelString(cue, channel, 0, typed);
            }
        });
    }

    std::shared_ptr<QZCue> group;
    QZTrackSheetWindowController sheet{*cl};
};

} // namespace

// A range set in several cues at once (their levels running on together in
// one pass) plays, marks, undoes and redoes exactly as each cue's edit run on
// before the next cue is edited, whatever order the rows were selected in.
TEST_F(RangeAgainstCueByCue, SetsTheLevelsOfEachCueEditedInTurn)
{
    // The first five entries also occur among randomShow()'s levels, so edits often write a level
    // that a cue already holds.
    const char *const typedLevels[] = {"60", "60.1", "59.9", "40", "0", "+10", "-10"};
    ASSERT_EQ(sheet.numberOfRows(), kCues);
    // The seed is fixed, so a run repeats the same draws and the trial number in a failure message
    // leads back to the same show.
    std::mt19937 random(20261217);
    for (int trial = 0; trial < 400; ++trial) {
        randomShow(random);
        QList<qsizetype> rows;
        for (int row = 0; row < kCues; ++row)
            if (random() % 2)
                rows.append(row);
        if (rows.isEmpty())
            rows.append(qsizetype(random() % kCues));
        if (random() % 4 == 0)
            std::shuffle(rows.begin(), rows.end(), random);
        const qint64 from = 1 + qint64(random() % kChannels);
        // The range may reach channel 7. With from at 4 the remainder is taken by 4, giving 0 to
        // 3, so to lies between 4 and 7.
        const qint64 to = from + qint64(random() % (kChannels + 2 - from));
        const QString level = QLatin1String(typedLevels[random() % std::size(typedLevels)]);
        std::string rowText;
        for (qsizetype row : rows)
            rowText += " " + std::to_string(row);
        const std::string what = "trial " + std::to_string(trial) + ": rows" + rowText + ", channels "
                                 + std::to_string(from) + ">" + std::to_string(to) + " at " + level.toStdString()
                                 + (doc.trackingMode() ? ", tracking" : ", cue only");

        const auto before = state();
        ASSERT_TRUE(sheet.setLevelsInRows(rows, QStringLiteral("%1>%2").arg(from).arg(to), level)) << what;
        const auto together = state();
        doc.undoManager().undo();
        ASSERT_TRUE(state() == before) << what << ": undo" << text(state()) << "\nbefore:" << text(before);
        doc.undoManager().redo();
        ASSERT_TRUE(state() == together) << what << ": redo" << text(state()) << "\nthe edit:" << text(together);
        // The reference edit must begin from the same show as the range edit did, so the redone
        // edit is taken back first.
        doc.undoManager().undo();

        cueByCue(rows, from, to, level);
        ASSERT_TRUE(together == state()) << what << "\ntogether:" << text(together) << "\ncue by cue:" << text(state())
                                     << "\nbefore:" << text(before);
        // Restores the levels that randomShow() will not overwrite, channel 7 among them.
        doc.undoManager().undo();
    }
}
