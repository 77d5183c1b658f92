/*
 * Checks how rows are split into pages and how the cue sheet comes out on paper, in CSV and in
 * HTML. The pagination test works on bare row heights; the others make cues in a document, change
 * them and read the result from the sheet, after a reload() where row heights matter. PDFs go to a
 * temporary folder and are read back with the poppler tools, so pdfinfo and pdftotext must be on
 * the path. Expected page counts come from the sheet's own pagination, taken at the body height of
 * a default PDF page.
 */
#include "TablesTestSupport.h"

#include "app/tables/QZCueListTableModel.h"
#include "app/tables/QZCueListWindowController.h"
#include "app/tables/TablePagination.h"
#include "document/QZShowSettings.h"

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QRegularExpression>

#include <cmath>

using namespace tessaline;
using namespace tessaline::test;

namespace {

class CueSheetTest : public TablesTest
{
protected:
    // Built on objects of the base class, which exist before this member and outlive it.
    QZCueListWindowController sheet{*cl, playback.get()};

    // Runs a poppler tool on a PDF file; its standard output.
    static QString poppler(const QString &tool, const QStringList &args)
    {
        // A tool that never starts yields an empty string, so a missing poppler shows up as failed
        // expectations in the calling test, not as an error here.
        QProcess process;
        process.start(tool, args);
        process.waitForFinished(60000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    QString writePDF(const QByteArray &pdf)
    {
        // The name is fixed, so a second call in one test overwrites the first PDF. The file is
        // closed when it goes out of scope at the return, which puts all bytes on disk before a
        // tool opens the path.
        const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(pdf);
        return path;
    }
    static int pdfPages(const QString &path)
    {
        // pdfinfo prints a line such as "Pages:   12", which gives 12. Without that line the
        // result is -1, a value no expected page count can equal.
        const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                               .match(poppler(QStringLiteral("pdfinfo"), {path}));
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }
    // The body height of a page of the default PDF writer for this sheet.
    static double bodyHeight(const PrintableSheet &printable)
    {
        // Nothing is painted here: the writer is made just to ask for its default page layout. The
        // bytes and the buffer are declared first so that they outlive the writer that points to
        // them.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        return writer.pageLayout().paintRect(QPageLayout::Point).height() - printable.headerHeight()
               - PrintableSheet::footerHeight();
    }

    // A fresh folder for each test, removed with its files when the fixture goes.
    QTemporaryDir dir;
};

using Row = TablePagination::Row;

} // namespace

// Pages are numbered from 1, and a page's y is the top of its first row in the coordinates of the
// whole sheet. A page holds as many whole rows as fit, and takes at least one row even if that row
// is too tall, or the split would never get past it.
TEST(TablePagination, KeepsRowsWholeAndAlwaysAdvances)
{
    const QRectF page(0, 0, 500, 100);
    struct Case
    {
        const char *name;
        // A row is its height and, optionally, true for a page break after it.
        QList<Row> rows;
        qint64 pages;
        QList<double> tops; // of pages 1..n
    };
    // With a page height of 100, rows of 60 and 60 can't share a page, so page 2 starts at 60.
    // Rows of 80, 40 with a break, and 10 give tops 0, 80 and 120: the 40 would end at 120, so it
    // moves to page 2, and its break then sends the 10 to page 3. Two rows of 50 end exactly at
    // 100 and still give a second page, starting at the end of the rows.
    const Case cases[] = {
        {"empty sheet", {}, 1, {0}},
        {"row starts the next page", {{60}, {60}}, 2, {0, 60}},
        {"rows fill a page exactly", {{50}, {50}, {30}}, 2, {0, 100}},
        {"last row fills the page: one more page", {{50}, {50}}, 2, {0, 100}},
        {"break that fits ends the page", {{30, true}, {30}}, 2, {0, 30}},
        {"break that does not fit prints alone", {{80}, {40, true}, {10}}, 3, {0, 80, 120}},
        {"a row taller than a page stays on an empty page", {{250}, {10}}, 2, {0, 250}},
        {"a taller row after others starts a page of its own", {{10}, {250}, {10}}, 3, {0, 10, 260}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TablePagination pagination(c.rows, page.height(), 0);
        // Stops the test on a wrong count, since the loop below indexes the expected tops by page.
        ASSERT_EQ(pagination.numberOfPages(), c.pages);
        for (qint64 p = 1; p <= c.pages; ++p)
            EXPECT_EQ(pagination.rectForPage(p, page).y(), c.tops[p - 1]) << "page " << p;
        // Page numbers outside 1 to n give a null rectangle.
        EXPECT_TRUE(pagination.rectForPage(c.pages + 1, page).isNull());
        EXPECT_TRUE(pagination.rectForPage(0, page).isNull());
    }
    // The spacing counts with every row: 5 rows of 18 + 2 fill 100 exactly.
    EXPECT_EQ(TablePagination(QList<Row>(6, Row{18}), 100, 2).rectForPage(2, page).y(), 100);
    // A tall row's page is as high as the row, so the printer cuts it.
    EXPECT_EQ(TablePagination({{250}, {10}}, 100, 0).rectForPage(1, page).height(), 250);
}

TEST_F(CueSheetTest, TwoHundredCuesPrintWithWholeRowsOnTheirPages)
{
    makeCues(200);
    doc.settings().setShow(QStringLiteral("Tempest"));
    // Zero padding keeps a token from being part of another: "what-20" would also be found in
    // "what-200", but "what-020" is not. Every seventh cue gets three lines, so rows of different
    // heights have to be fitted on the pages.
    for (int n = 1; n <= 200; ++n) {
        QString what = QStringLiteral("what-%1").arg(n, 3, 10, QLatin1Char('0'));
        if (n % 7 == 0)
            what += QStringLiteral("\nsecond line\nthird line");
        cueNumber(float(n))->setWhat(CTAttributedString(what));
    }
    // Row heights are measured on reload, so this has to follow the text edits and precede the
    // pagination.
    sheet.reload();
    const PrintableSheet printable = sheet.printableSheet();
    const double body = bodyHeight(printable);
    const qint64 pages = printable.pagination(body).numberOfPages();
    // The count the window controller gives, with no spacing, must agree with that of the
    // printable sheet.
    EXPECT_EQ(pages, sheet.numberOfPagesForHeightSpacing(body, 0));
    ASSERT_GT(pages, 3);

    const QString path = writePDF(sheet.pdfData());
    EXPECT_EQ(pdfPages(path), pages);
    QStringList pageTexts;
    // The same number for -f and -l extracts one page, and the final "-" sends the text to
    // standard output. Page p is stored at index p - 1.
    for (qint64 p = 1; p <= pages; ++p)
        pageTexts.append(poppler(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(p),
                                                                QStringLiteral("-l"), QString::number(p),
                                                                QStringLiteral("-layout"), path, QStringLiteral("-")}));
    for (qint64 p = 1; p <= pages; ++p) {
        EXPECT_TRUE(pageTexts[p - 1].contains(QStringLiteral("Cue Sheet"))) << p;
        EXPECT_TRUE(pageTexts[p - 1].contains(QStringLiteral("Tempest"))) << p;
        EXPECT_TRUE(pageTexts[p - 1].contains(QStringLiteral("page %1").arg(p))) << p;
    }
    // Every cue is printed once, whole, on the page the pagination gives it.
    const QRectF pageRect(0, 0, 500, body);
    const TablePagination pagination = printable.pagination(body);
    for (int n = 1; n <= 200; ++n) {
        const QString token = QStringLiteral("what-%1").arg(n, 3, 10, QLatin1Char('0'));
        // Row tops are indexed from 0, so cue n is row n - 1.
        const double top = pagination.rowTops()[n - 1];
        qint64 expected = 1;
        // Moves on while the next page starts at or above the row's top. With page tops 0 and 60,
        // a row at 60 belongs to page 2 and a row at 59 to page 1.
        while (expected < pages && pagination.rectForPage(expected + 1, pageRect).y() <= top)
            ++expected;
        for (qint64 p = 1; p <= pages; ++p)
            EXPECT_EQ(pageTexts[p - 1].count(token), p == expected ? 1 : 0) << token.toStdString() << " page " << p;
        // The last line of a tall row must be on the same page as its first, which shows that the
        // row was not split.
        if (n % 7 == 0) {
            EXPECT_GT(pageTexts[expected - 1].count(QStringLiteral("third line")), 0);
        }
    }
}

// A row that no page can hold gets a pagination page of its own, as high as the row, and the
// printer spreads that page over several sheets of paper. Page count and sheet count therefore
// differ here.
TEST_F(CueSheetTest, ARowTallerThanAPageIsCutAcrossSheets)
{
    makeCues(3);
    QStringList lines;
    for (int i = 0; i < 150; ++i)
        lines.append(QStringLiteral("line-%1").arg(i, 3, 10, QLatin1Char('0')));
    cueNumber(2)->setWhen(CTAttributedString(lines.join(QLatin1Char('\n'))));
    sheet.reload();
    const PrintableSheet printable = sheet.printableSheet();
    const double body = bodyHeight(printable);
    // The rest of the test makes sense only if cue 2, at row 1, really is higher than a page body.
    ASSERT_GT(sheet.heightOfRow(1), body);
    const TablePagination pagination = printable.pagination(body);
    // Cue 1; the tall cue 2 alone, cut across sheets; cue 3.
    ASSERT_EQ(pagination.numberOfPages(), 3);
    const double tall = pagination.rectForPage(2, QRectF(0, 0, 100, body)).height();
    // One sheet each for cues 1 and 3, plus the tall page divided by the body height and rounded
    // up. A row 2.3 bodies high takes 3 sheets, 5 in all.
    const int sheets = 2 + int(std::ceil(tall / body));
    const QString path = writePDF(sheet.pdfData());
    EXPECT_EQ(pdfPages(path), sheets);
    const QString text = poppler(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    // Finding both the first and the last line shows that neither end of the tall row was lost in
    // the cutting.
    EXPECT_TRUE(text.contains(QStringLiteral("line-000")));
    EXPECT_TRUE(text.contains(QStringLiteral("line-149")));
}

// Paper is not the screen: the printed sheet has its column titles, the
// cues' waits under their times, and every text whole however narrow the
// columns are in the window.
TEST_F(CueSheetTest, PrintsColumnTitlesWaitsAndWholeTextsWhateverTheWindowsWidths)
{
    makeCues(2);
    cueNumber(1)->setUpDelay(2);
    // Hyphens and no spaces, so the text must come out of the PDF as one unbroken word.
    const QString word = QStringLiteral("Thunderclap-and-lightning-over-the-island");
    cueNumber(2)->setWhat(CTAttributedString(word + QStringLiteral(" then the storm rolls away to the east")));
    cueNumber(2)->setWhen(CTAttributedString(QStringLiteral("Prospero raises his staff")));
    for (const auto column : {QZCueListWindowController::NumberColumn, QZCueListWindowController::WhenColumn,
                              QZCueListWindowController::WhatColumn})
        sheet.setColumnWidth(column, 25);
    sheet.reload();
    const QString text = poppler(QStringLiteral("pdftotext"), {writePDF(sheet.pdfData()), QStringLiteral("-")});
    // Compares whole words: one that was clipped, or broken between two lines, would not be in the
    // list.
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString &expected : {QStringLiteral("Cue"), QStringLiteral("When"), QStringLiteral("What"), word,
                                    QStringLiteral("Prospero"), QStringLiteral("staff"), QStringLiteral("east")})
        EXPECT_TRUE(words.contains(expected)) << expected.toStdString() << " in:\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Delay 2 / 0"))) << text.toStdString();
}

TEST_F(CueSheetTest, RowsGrowWithTheirTextsAndKeepTheirHeightsUntilReload)
{
    makeCues(2);
    sheet.reload();
    const double plain = sheet.heightOfRow(1);
    // The row height from the settings is a minimum, not a fixed height.
    EXPECT_GE(plain, doc.settings().cueListRowHeight());
    cueNumber(2)->setWhen(CTAttributedString(QStringLiteral("a when text that is long enough to wrap over "
                                                            "several lines in a column of this width")));
    sheet.setColumnWidth(QZCueListWindowController::WhenColumn, 80);
    sheet.reload();
    const double wrapped = sheet.heightOfRow(1);
    EXPECT_GT(wrapped, plain);
    EXPECT_EQ(sheet.heightOfRow(0), plain);
    // A new column width alone must not change a height already measured; the reload below does.
    sheet.setColumnWidth(QZCueListWindowController::WhenColumn, 600);
    EXPECT_EQ(sheet.heightOfRow(1), wrapped);
    sheet.reload();
    EXPECT_LT(sheet.heightOfRow(1), wrapped);
}

TEST_F(CueSheetTest, TextEditsAreUndoableAndPageBreaksAreNot)
{
    makeCues(4);
    QZCueListTableModel model(sheet);
    ASSERT_TRUE(model.setData(model.index(0, QZCueListWindowController::WhenColumn), QStringLiteral("on the bell"),
                              Qt::EditRole));
    EXPECT_EQ(cueNumber(1)->when()->string(), QStringLiteral("on the bell"));
    EXPECT_FALSE(model.flags(model.index(0, QZCueListWindowController::NumberColumn)) & Qt::ItemIsEditable);
    doc.undoManager().undo();
    // The cue may have no text object at all after the undo, so the pointer is tested first.
    EXPECT_FALSE(cueNumber(1)->when() && cueNumber(1)->when()->string() == QStringLiteral("on the bell"));
    // Clears what the text edit left, so that canUndo() below speaks for the page breaks alone.
    doc.undoManager().removeAllActions();

    const bool edited = doc.isDocumentEdited();
    sheet.setPageBreak({0, 1, 2}, true);
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(cueNumber(float(n))->hasPageBreak());
    EXPECT_FALSE(cueNumber(4)->hasPageBreak());
    EXPECT_FALSE(doc.undoManager().canUndo());
    EXPECT_EQ(doc.isDocumentEdited(), edited);
}

// The exports give each cue the times the sheet shows under its number: a
// cue with parts its length, not the times of its first part.
TEST_F(CueSheetTest, TheExportsGiveEachCueTheTimesTheSheetShows)
{
    makeCues(4);
    cueNumber(2)->setDown(7);
    cueNumber(3)->setFollowon(2);
    // Asks for part "2" and has it created; it lands at index 1, the index the up time below is
    // set on.
    ASSERT_EQ(cueNumber(4)->indexOfPartNameCreate("2", true), 1);
    cueNumber(4)->setUpPart(6, 1);
    const QList<QStringList> rows = csvRows(sheet.csvString());
    const QStringList cells = htmlCells(sheet.HTMLStringForNetAddress(QString()));
    // CSV has a header row and one row per cue, while the HTML cells are 4 cues of 3 cells,
    // without a header.
    ASSERT_EQ(rows.size(), 5);
    ASSERT_EQ(cells.size(), 12);
    for (int row = 0; row < 4; ++row) {
        // The number cell reads as the number, a line break, then the times; this keeps what
        // follows the first break.
        const QString shown = sheet.textForColumnRow(QZCueListWindowController::NumberColumn, row).section(u'\n', 1);
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(rows[row + 1][1], shown) << row;
        // In HTML the number and the times share the first cell of a row and read back with
        // nothing between them.
        EXPECT_EQ(cells[row * 3], sheet.cueAtIndex(row)->numberString() + shown) << row;
    }
    EXPECT_TRUE(rows[4][1].startsWith(QLatin1String("PT "))) << rows[4][1].toStdString();
}

TEST_F(CueSheetTest, CSVAndHTMLReadBackWithQuotingAndEscaping)
{
    makeCues(2);
    // Holds a quote, a comma, angle brackets, an ampersand and a line break, the characters that
    // CSV or HTML would otherwise take as syntax.
    const QString tricky = QStringLiteral("Enter \"Ariel\", <above>\n& sing");
    cueNumber(1)->setWhat(CTAttributedString(tricky));
    cueNumber(2)->setWhen(CTAttributedString(QStringLiteral("a,b")));
    const QList<QStringList> rows = csvRows(sheet.csvString());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{"Cue", "Time", "What", "When"}));
    // The line break of a text stays out of the file, so each cue is one line.
    EXPECT_EQ(rows[1][2], QString(tricky).remove(QLatin1Char('\n')));
    // One line break each for the header and the two cues, the last line included.
    EXPECT_EQ(sheet.csvString().count(QLatin1Char('\n')), 3);
    EXPECT_EQ(rows[2][3], QStringLiteral("a,b"));

    const QString html = sheet.HTMLStringForNetAddress(QString());
    EXPECT_FALSE(html.contains(QLatin1String("<above>")));
    const QStringList cells = htmlCells(html);
    ASSERT_EQ(cells.size(), 6);
    EXPECT_EQ(cells[2], QString(tricky).remove(QLatin1Char('\n')));
    EXPECT_TRUE(cells[0].startsWith(cueNumber(1)->numberString()));
    // Passing a network address adds navigation links to the page.
    EXPECT_TRUE(sheet.HTMLStringForNetAddress(QStringLiteral("127.0.0.1:80")).contains(QLatin1String("Home")));

    const QString csvPath = dir.filePath(QStringLiteral("sheet.csv"));
    ASSERT_TRUE(sheet.exportCSVToFile(csvPath));
    QFile file(csvPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), sheet.csvString());
    // Emptied first, so the count of 1 belongs to the failing export: its folder does not exist,
    // the call returns false and the user is told once.
    alerts->asked.clear();
    EXPECT_FALSE(sheet.exportCSVToFile(dir.filePath(QStringLiteral("missing/folder/sheet.csv"))));
    EXPECT_EQ(alerts->asked.size(), 1u);
}
