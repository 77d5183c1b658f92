// The page set-up: "Page Setup…" in the File menu edits the application's
// page set-up, and prints and PDFs take their margins from it.
#include "app/AppTestSupport.h"
#include "app/TessalineAppDelegate.h"
#include "app/tables/PrintableSheet.h"
#include "ui/QZMainMenu.h"
#include "ui/tables/PageSetupPrinting.h"
#include "ui/tables/QZPageLayoutDialog.h"
#include "ui/tables/TablePrinting.h"

#include "PdfWords.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace tessaline::test {

namespace {

PrintableSheet sheetOfThreeRows()
{
    PrintableSheet sheet;
    sheet.title = QStringLiteral("Patch");
    sheet.columnTitles = {QStringLiteral("Channel")};
    sheet.columnWidths = {120};
    sheet.rowCount = 3;
    sheet.cellText = [](qsizetype row, int) { return QStringLiteral("Row%1").arg(row + 1); };
    return sheet;
}

class PageSetupPrintingTest : public AppTest
{
protected:
    TessalineAppDelegate &delegate()
    {
        if (!m_delegate) {
            TessalineAppDelegate::Options options;
            options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
            options.sharingOptions.publish = false;
            m_delegate = std::make_unique<TessalineAppDelegate>(m_opener, std::move(options));
        }
        return *m_delegate;
    }

    FakeOpener m_opener;
    std::unique_ptr<TessalineAppDelegate> m_delegate;
};

TEST_F(PageSetupPrintingTest, PageSetupInTheFileMenuSetsTheMarginsThatPrintingUses)
{
    QMainWindow window;
    QZMainMenu::addApplicationMenus(*window.menuBar(), delegate(), {});
    window.show();
    QAction *pageSetup = window.menuBar()->findChild<QAction *>(QStringLiteral("pageSetupAction"));
    ASSERT_TRUE(pageSetup);
    EXPECT_EQ(pageSetup->text(), QStringLiteral("Page Setup…"));
    auto *file = qobject_cast<QMenu *>(pageSetup->parent());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->title(), QStringLiteral("&File"));

    pageSetup->trigger();
    QZPageLayoutDialog *dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = window.findChild<QZPageLayoutDialog *>()) != nullptr; }));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // The dialog opens on the page set-up: a fresh one has A4 and a 100-point top margin.
    auto *paper = dialog->findChild<QComboBox *>(QStringLiteral("paperSize"));
    auto *top = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("topMargin"));
    auto *left = dialog->findChild<QDoubleSpinBox *>(QStringLiteral("leftMargin"));
    auto *landscape = dialog->findChild<QRadioButton *>(QStringLiteral("landscape"));
    ASSERT_TRUE(paper && top && left && landscape);
    EXPECT_EQ(paper->currentText(), QStringLiteral("A4"));
    EXPECT_DOUBLE_EQ(top->value(), 100);
    left->setValue(144);
    landscape->setChecked(true);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    drainEvents();

    const QZPageSetup &setup = delegate().printInfo();
    EXPECT_NEAR(setup.leftMargin, 144, 0.5);
    EXPECT_GT(setup.paperSize.width(), setup.paperSize.height()) << "landscape";

    // A table saved as PDF starts at that margin, on landscape paper.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    ASSERT_EQ(TablePrinting::savePDF(sheetOfThreeRows(), pdf), 1);
    EXPECT_NEAR(leftmostWord(pdf), 144, 2);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(QString::fromUtf8(info.readAllStandardOutput()));
    ASSERT_TRUE(size.hasMatch());
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble());
}

// The margins are raised, never lowered, to leave room for the page's header,
// footer and left column on the printable area; the page set-up keeps them.
TEST_F(PageSetupPrintingTest, PrintingRaisesMarginsToTheMinimumAndKeepsWiderOnes)
{
    QZPageSetup &setup = delegate().printInfo();
    setup.imageableBounds = QRectF(18, 18, 559, 806); // A4 with a quarter inch the printer cannot reach
    setup.setPageMarginsTopLeftBottomRight(10, 5, 60, 0);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    ASSERT_EQ(TablePrinting::savePDF(sheetOfThreeRows(), pdf), 1);
    EXPECT_DOUBLE_EQ(setup.topMargin, 36 + 18);
    EXPECT_DOUBLE_EQ(setup.leftMargin, 20);
    EXPECT_DOUBLE_EQ(setup.bottomMargin, 60);
    EXPECT_DOUBLE_EQ(setup.rightMargin, 18);
    EXPECT_NEAR(leftmostWord(pdf), 20, 2);
}

} // namespace
} // namespace tessaline::test
