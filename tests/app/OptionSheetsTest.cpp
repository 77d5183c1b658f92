/*
 * Checks which controls the options sheets show and enable, how one option switches another, and
 * when a change reaches the stored preferences. The tests put preferences into the shared store,
 * build a sheet on top of them, change it with setValue() and finish(), and then look at both the
 * sheet and the store. The order matters, because a sheet's constructor already reads the store
 * and may write to it. No test clears the store at its end, so values stay there for the tests
 * that follow.
 */
#include "app/tables/QZAsciiOptionsSheet.h"
#include "app/tables/QZImportChannelsOptionsSheet.h"
#include "app/tables/QZMergeCuesOptionsSheet.h"
#include "platform/CTUserDefaults.h"

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

CTUserDefaults &defaults()
{
    return CTUserDefaults::standardUserDefaults();
}

// Reads the store directly, past the sheet, so a check with it proves that the value was written
// and not just held by the control.
bool pref(const char *key)
{
    return defaults().boolForKey(QLatin1String(key));
}

} // namespace

TEST(OptionSheets, AsciiExportWithSubstituteDimmersTurnsThePatchOffAndDisablesIt)
{
    // The two options conflict. Both are stored before the sheet is built, because the constructor
    // is what has to settle it.
    defaults().setBoolForKey(true, QStringLiteral("ascii_patch_enabled"));
    defaults().setBoolForKey(true, QStringLiteral("ascii_substitute_dimmers"));
    QZAsciiOptionsSheet output(QZAsciiOptionsSheet::Use::Output);
    // Nothing was called on the sheet yet, so the constructor itself wrote the patch option back
    // as off.
    EXPECT_FALSE(pref("ascii_patch_enabled"));
    EXPECT_FALSE(output.value(QStringLiteral("ascii_patch_enabled")).toBool());
    EXPECT_FALSE(output.isEnabled(QStringLiteral("ascii_patch_enabled")));

    // Off again: the patch box comes back, and turning substitute on again turns the patch off.
    output.setValue(QStringLiteral("ascii_substitute_dimmers"), false);
    EXPECT_TRUE(output.isEnabled(QStringLiteral("ascii_patch_enabled")));
    // The patch goes on first; it was already off in the store, and without this step the last
    // check would hold even if substitute dimmers did nothing.
    output.setValue(QStringLiteral("ascii_patch_enabled"), true);
    output.setValue(QStringLiteral("ascii_substitute_dimmers"), true);
    EXPECT_FALSE(pref("ascii_patch_enabled"));
}

TEST(OptionSheets, AsciiInputAndOutputOfferTheirOwnControls)
{
    // The HTP option follows the translate option, so translate has to be off at the start for the
    // disabled check further down.
    defaults().setBoolForKey(false, QStringLiteral("ascii_translate_enabled"));
    QZAsciiOptionsSheet input(QZAsciiOptionsSheet::Use::Open);
    QZAsciiOptionsSheet output(QZAsciiOptionsSheet::Use::Output);
    for (const char *key : {"ascii_accepted_page", "ascii_clear_enabled", "ascii_translate_enabled"}) {
        EXPECT_TRUE(input.isEnabled(QLatin1String(key))) << key;
        EXPECT_FALSE(output.isEnabled(QLatin1String(key))) << key;
    }
    // The mirror image of the loop above: these controls belong to output and are disabled for
    // input.
    for (const char *key : {"ascii_hex_enabled", "ascii_zero_patch_enabled", "ascii_subindices_enabled",
                            "ascii_substitute_dimmers"}) {
        EXPECT_FALSE(input.isEnabled(QLatin1String(key))) << key;
        EXPECT_TRUE(output.isEnabled(QLatin1String(key))) << key;
    }
    // Being shown is a separate answer from being enabled: these controls of the other use are
    // hidden as well as disabled.
    EXPECT_FALSE(input.isShown(QStringLiteral("ascii_substitute_dimmers")));
    EXPECT_FALSE(output.isShown(QStringLiteral("ascii_accepted_page")));
    EXPECT_FALSE(input.isEnabled(QStringLiteral("ascii_translate_htp")));
    input.setValue(QStringLiteral("ascii_translate_enabled"), true);
    EXPECT_TRUE(input.isEnabled(QStringLiteral("ascii_translate_htp")));

    // Every change is written at once; cancel rolls nothing back.
    input.setValue(QStringLiteral("ascii_accepted_page"), QStringLiteral("3"));
    input.setValue(QStringLiteral("ascii_cues_enabled"), false);
    // -1 is the cancel code; the channel import test uses 1 for OK.
    input.finish(-1);
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("ascii_accepted_page")), QStringLiteral("3"));
    EXPECT_FALSE(pref("ascii_cues_enabled"));
}

TEST(OptionSheets, ChannelImportStartsItsAddressesAndStoresAddToPatchOnOK)
{
    // With no stored base address the sheet has to supply one itself: "1" appears both in the
    // store and in its field.
    defaults().removeObjectForKey(QStringLiteral("import_base_address"));
    defaults().setBoolForKey(false, QStringLiteral("import_add2patch"));
    defaults().setBoolForKey(false, QStringLiteral("import_patch"));
    QZImportChannelsOptionsSheet sheet(4);
    EXPECT_EQ(defaults().stringForKey(QStringLiteral("import_base_address")), QStringLiteral("1"));
    EXPECT_EQ(sheet.value(QStringLiteral("import_base_address")).toString(), QStringLiteral("1"));
    EXPECT_FALSE(sheet.isShown(QStringLiteral("setup_minimum_offset")));
    EXPECT_FALSE(sheet.isEnabled(QStringLiteral("import_base_address")));
    sheet.setValue(QStringLiteral("import_patch"), true);
    EXPECT_TRUE(sheet.isEnabled(QStringLiteral("import_base_address")));

    // Unlike the ASCII options, this one waits in the sheet. The store still says false after
    // setValue() and after cancel, and finish(1) writes it. Cancel does not drop the waiting value
    // either, since the same sheet stores true afterwards.
    sheet.setValue(QStringLiteral("import_add2patch"), true);
    EXPECT_FALSE(pref("import_add2patch"));
    sheet.finish(-1);
    EXPECT_FALSE(pref("import_add2patch"));
    sheet.finish(1);
    EXPECT_TRUE(pref("import_add2patch"));
    // The constructor's number decides which boxes appear: with 1 the add-to-patch box is hidden,
    // with 4 the minimum offset is.
    EXPECT_FALSE(QZImportChannelsOptionsSheet(1).isShown(QStringLiteral("import_add2patch")));
}

TEST(OptionSheets, MergeWritesItsChannelRangeAsIntegers)
{
    QZMergeCuesOptionsSheet sheet;
    // The value goes in as the text "12" and must read back as the number 12, with no finish()
    // call in between.
    sheet.setValue(QStringLiteral("merge_limit_channel_low"), QStringLiteral("12"));
    sheet.setValue(QStringLiteral("merge_limit_channel_range"), true);
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("merge_limit_channel_low")), 12);
    EXPECT_TRUE(pref("merge_limit_channel_range"));
}
