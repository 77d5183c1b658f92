// A channel summary waiting in its import options sheet: OK imports it with the
// boxes as ticked, Cancel and Escape drop it.
#include "app/tables/QZChannelSummaryImportSheet.h"
#include "platform/CTUserDefaults.h"
#include "ui/tables/QZChannelSummaryImportDialog.h"
#include "ui/tables/QZOptionSheetDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace tessaline::test {

// One sheet is driven from opening to OK, then three more are ended in other ways. All of them
// report into the same imported list, so its final size shows which ends reached the callback.
TEST(ChannelSummaryImportDialog, OKImportsWithTheChosenOptionsOtherEndsDropTheSummary)
{
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    // The check box follows this shared default, so a value left by earlier code would decide
    // whether the click below ticks or unticks it. The key is removed again at the end.
    defaults.setBoolForKey(false, QStringLiteral("import_use"));
    QWidget window;
    window.show();
    QStringList imported;
    bool useWhenImported = false;
    // Each call makes a fresh sheet whose callback writes to this test's locals by reference, so
    // it must not run after the test returns. The callback reads the default at the moment of
    // import, which shows what an importer would find then.
    const auto waiting = [&](const QString &text) {
        return std::make_shared<QZChannelSummaryImportSheet>(
            text, QZChannelSummaryImportSheet::Mode::ChannelSummary,
            [&](const QString &data, QZChannelSummaryImportSheet::Mode) {
                imported << data;
                useWhenImported = defaults.boolForKey(QStringLiteral("import_use"));
                return true;
            });
    };

    const auto ok = waiting(QStringLiteral("5,1,wash,,5"));
    // The QPointer turns null when the dialog is destroyed, while the shared pointer keeps the
    // sheet alive to be questioned afterwards.
    QPointer<QZOptionSheetDialog> dialog = QZChannelSummaryImportDialog::open(&window, ok);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    auto *use = qobject_cast<QCheckBox *>(dialog->controlForKey(QStringLiteral("import_use")));
    ASSERT_TRUE(use);
    EXPECT_FALSE(use->isChecked());
    // On the box itself: a wide row takes clicks only on the box and its title.
    QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(6, use->height() / 2));
    EXPECT_TRUE(use->isChecked());
    // The tick reaches the defaults at once, before OK, and imports nothing by itself.
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("import_use")));
    EXPECT_TRUE(imported.isEmpty());
    if (const QByteArray shot = qgetenv("TESSALINE_IMPORT_SHEET_SCREENSHOT"); !shot.isEmpty()) {
        EXPECT_TRUE(dialog->grab().save(QString::fromLocal8Bit(shot)));
    }
    QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(imported, QStringList{QStringLiteral("5,1,wash,,5")});
    EXPECT_TRUE(useWhenImported);
    EXPECT_TRUE(ok->hasEnded());
    EXPECT_TRUE(ok->channelData().isEmpty());
    // The wait runs the event loop, so a dialog that is deleted later rather than during the click
    // still passes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));

    // Cancel, Escape and a window closing under the sheet import nothing.
    for (int how = 0; how < 3; ++how) {
        const auto dropped = waiting(QStringLiteral("6,1,spot,,6"));
        dialog = QZChannelSummaryImportDialog::open(&window, dropped);
        if (how == 0)
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            delete dialog.data();
        EXPECT_TRUE(dropped->hasEnded()) << how;
        EXPECT_TRUE(dropped->channelData().isEmpty()) << how;
    }
    // The one entry is the import made by OK, so none of the three rounds added another.
    EXPECT_EQ(imported.size(), 1);
    defaults.removeObjectForKey(QStringLiteral("import_use"));
}

} // namespace tessaline::test
