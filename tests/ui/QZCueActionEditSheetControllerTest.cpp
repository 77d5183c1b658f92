/*
 * Checks how a cue action's parameter text becomes the fields of its edit sheet and is made into
 * text again, without opening a window. The first test sends a table of parameters through
 * fieldsForAction and parameterForFields and compares the page and the resulting text. The second
 * covers labels that depend on the MIDI kind, and the two-way mapping between MSC format texts and
 * popup items.
 */
#include "app/playback/QZCueActionEditSheetController.h"

#include "cues/QZCueAction.h"

#include <gtest/gtest.h>

namespace tessaline::test {
namespace {

using Sheet = QZCueActionEditSheetController;

// The kind is a plain int so that numbers such as 21 to 25 can be passed beside the named
// constants.
QZCueAction action(int type, const QString &parameter)
{
    QZCueAction a;
    a.setActionType(type);
    a.setParameter(parameter);
    return a;
}


// An action shown in the sheet and taken back unchanged: the parameter the
// sheet makes, by kind.
TEST(CueActionEditSheetFields, FieldsShowTheParameterAndOKMakesItAgain)
{
    // made is the text expected after the round trip. It differs from parameter where the sheet
    // fills in or drops something: "Chase" gains "@100", "3 times" keeps only "3", and five MSC
    // parts end as three empty ones, "//".
    struct Case
    {
        int type;
        const char *parameter;
        Sheet::Page page;
        const char *made;
    };
    const Case cases[] = {
        {QZCueAction::kEFXMasterAction, "Chase", Sheet::Page::Chooser, "Chase@100"},
        {QZCueAction::kEFXRateAction, "Chase@40", Sheet::Page::Chooser, "Chase@40"},
        {QZCueAction::kEFXStartAction, "Missing", Sheet::Page::Chooser, "Wave"},
        {QZCueAction::kSEQStartAction, "Intro", Sheet::Page::Chooser, "Intro"},
        {QZCueAction::kMSCAction, "1/GO/1/7.5", Sheet::Page::MSC, "1/GO/1/7.5"},
        {QZCueAction::kMSCAction, "GO/1/7.5", Sheet::Page::MSC, "GO/1/7.5"},
        {QZCueAction::kMSCAction, "a/b/c/d/e", Sheet::Page::MSC, "//"},
        {21, "2/5", Sheet::Page::MIDI, "2/5"},
        {22, "1/7/64", Sheet::Page::MIDI, "1/7/64"},
        {23, "60/100", Sheet::Page::MIDI, "60/100"},
        {QZCueAction::kOSCAction, "/go", Sheet::Page::OSC, "127.0.0.1:53000~/test"},
        {QZCueAction::kOSCAction, "10.0.0.2:9000~/cue/1", Sheet::Page::OSC, "10.0.0.2:9000~/cue/1"},
        {QZCueAction::kCounterNextAction, "7", Sheet::Page::CueNumber, "7"},
        {QZCueAction::kCueStartAction, "12.5", Sheet::Page::CueNumber, "12.5"},
        {QZCueAction::kCounterSetAction, "3 times", Sheet::Page::Counter, "3"},
    };
    // The order counts: "Missing" is in neither list, and the sheet falls back to the first
    // effect, "Wave".
    const QStringList effects{QStringLiteral("Wave"), QStringLiteral("Chase")};
    const QStringList sequences{QStringLiteral("Intro")};
    for (const Case &c : cases) {
        const auto a = action(c.type, QLatin1String(c.parameter));
        const Sheet::Fields f = Sheet::fieldsForAction(a, effects, sequences);
        EXPECT_EQ(f.page, c.page) << c.type << " " << c.parameter;
        EXPECT_EQ(Sheet::parameterForFields(c.type, f), QLatin1String(c.made)) << c.type << " " << c.parameter;
    }
    // A kind with nothing to edit yields no parameter at all.
    EXPECT_FALSE(Sheet::parameterForFields(QZCueAction::kStopAllAction, Sheet::Fields{}));
    EXPECT_FALSE(cueActionKindIsEditable(QZCueAction::kStopAllAction));
}

TEST(CueActionEditSheetFields, MIDILabelsFollowTheKindAndMSCFormatsTheirPopup)
{
    const auto program = Sheet::fieldsForAction(action(21, QStringLiteral("5")), {}, {});
    EXPECT_EQ(program.midiControlLabel, QStringLiteral("Program:"));
    EXPECT_FALSE(program.midiValueShown);
    // The parameter is empty here, so the label comes from the kind alone.
    EXPECT_EQ(Sheet::fieldsForAction(action(25, QString()), {}, {}).midiControlLabel, QStringLiteral("Control:"));
    EXPECT_EQ(Sheet::fieldsForAction(action(24, QString()), {}, {}).midiValueLabel, QStringLiteral("Velocity:"));

    EXPECT_EQ(Sheet::formatPopupIndexForText(QStringLiteral("127")), 7);
    EXPECT_EQ(Sheet::formatPopupIndexForText(QStringLiteral("10")), 1);
    // "2" has no popup item of its own, so it lands on the other-format item. Going back, that
    // item gives a null string, not a format.
    EXPECT_EQ(Sheet::formatPopupIndexForText(QStringLiteral("2")), Sheet::kOtherFormatItem);
    EXPECT_EQ(Sheet::formatTextForPopupIndex(6), QStringLiteral("60"));
    EXPECT_TRUE(Sheet::formatTextForPopupIndex(Sheet::kOtherFormatItem).isNull());
}

} // namespace
} // namespace tessaline::test
