/*
 * Clicks through the ASCII options dialog and checks that a tick reaches the shared user defaults
 * at once, that one box can clear and lock another, and that Cancel does not roll the defaults
 * back.
 */
#include "app/tables/QZAsciiOptionsSheet.h"
#include "platform/CTUserDefaults.h"
#include "ui/tables/QZOptionSheetDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace tessaline::test {

TEST(OptionSheetDialog, BoxesWriteTheirKeysAndFollowTheSheetsRules)
{
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    // Both keys are set before the dialog is built, so its starting ticks don't depend on values
    // left in the shared defaults.
    defaults.setBoolForKey(true, QStringLiteral("ascii_patch_enabled"));
    defaults.setBoolForKey(false, QStringLiteral("ascii_substitute_dimmers"));
    QZAsciiOptionsSheet sheet(QZAsciiOptionsSheet::Use::Output);
    QZOptionSheetDialog dialog(sheet, QStringLiteral("ASCII Options"));
    int answered = 0;
    dialog.openWithCallback([&answered](int code) { answered = code; });
    auto *patch = qobject_cast<QCheckBox *>(dialog.controlForKey(QStringLiteral("ascii_patch_enabled")));
    auto *substitute = qobject_cast<QCheckBox *>(dialog.controlForKey(QStringLiteral("ascii_substitute_dimmers")));
    ASSERT_TRUE(patch && substitute);
    EXPECT_TRUE(patch->isChecked());
    EXPECT_TRUE(patch->isEnabled());
    EXPECT_FALSE(dialog.controlForKey(QStringLiteral("ascii_accepted_page"))->isVisible());

    // One click changes two keys: substitute becomes true, and patch falls from true to false.
    QTest::mouseClick(substitute, Qt::LeftButton);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("ascii_substitute_dimmers")));
    EXPECT_FALSE(patch->isChecked());
    EXPECT_FALSE(patch->isEnabled());
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("ascii_patch_enabled")));

    QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    // It started at 0, so -1 shows that Cancel ran the callback.
    EXPECT_EQ(answered, -1);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("ascii_substitute_dimmers")));
    // The ticked value outlives the dialog, so it is reset by hand.
    defaults.setBoolForKey(false, QStringLiteral("ascii_substitute_dimmers"));
}

} // namespace tessaline::test
