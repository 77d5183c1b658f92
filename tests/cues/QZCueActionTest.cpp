/*
 * Checks how QZCueAction turns a text into a type number and a parameter and writes it back in one
 * standard spelling, and how QZCueActions splits a list at semicolons and joins it again. Lists
 * hand each piece to the same reading rules, so the odd cases of a single action, such as empty
 * text, return in the list tests.
 */
#include "cues/QZCueAction.h"
#include "cues/QZCueActions.h"

#include <gtest/gtest.h>

using namespace tessaline;

namespace {

// One text with the type, parameter and spelling expected from it. The written form may differ
// from the text read.
struct ReadCase
{
    const char *text;
    int type;
    const char *parameter; // nullptr: absent
    const char *written;
};

TEST(QZCueAction, ReadsAndWritesEveryForm)
{
    // Prefixes match without regard to case or a missing colon: "efxstop" is written "EFXstop:".
    // Text with no known prefix becomes a script action, type 1, with all of it as parameter.
    // "stopall:now" loses its "now".
    const ReadCase cases[] = {
        {"midi-on:1/60/127", 23, "1/60/127", "midi-on:1/60/127"},
        {"fx:set 3", 11, "3", "fx:set 3"},
        {"fx:set3", 11, "3", "fx:set 3"},
        {"efxstop", 42, nullptr, "EFXstop:"},
        {"EFXstop:Chase", 42, "Chase", "EFXstop:Chase"},
        {"fx:linkwhile", 13, nullptr, "fx:linkwhile"},
        {"stopall:now", 8, "", "stopall:"},
        {"subsfadeup:", 5, "", "subsfadeup:"},
        {"say hello", 1, "say hello", "applescript:say hello"},
        {"", 1, "", "applescript:"},
        {"cuestart:12.5", 2, "12.5", "cuestart:12.5"},
        {"park:1>5@50", 61, "1>5@50", "park:1>5@50"},
        {"none:kept", 0, "kept", "none:kept"},
        {"EFXmaster:Chase@50", 45, "Chase@50", "EFXmaster:Chase@50"},
    };
    for (const ReadCase &c : cases) {
        const QZCueAction action{QString::fromLatin1(c.text)};
        EXPECT_EQ(action.actionType(), c.type) << c.text;
        // A null QString compares equal to an empty one, so an absent parameter needs isNull();
        // comparing with "" would not tell them apart.
        if (c.parameter)
            EXPECT_EQ(action.parameter(), QString::fromLatin1(c.parameter)) << c.text;
        else
            EXPECT_TRUE(action.parameter().isNull()) << c.text;
        EXPECT_EQ(action.stringValue(), QString::fromLatin1(c.written)) << c.text;
        // Reading the written form again must change nothing more: "fx:set3" becomes "fx:set 3"
        // and then stays so.
        EXPECT_EQ(QZCueAction(action.stringValue()).stringValue(), action.stringValue()) << c.text;
    }
    QZCueAction unknown;
    // A number without a name of its own is written as "none", and the parameter is kept.
    unknown.setActionType(27);
    unknown.setParameter(QStringLiteral("x"));
    EXPECT_EQ(unknown.stringValue(), QStringLiteral("none:x"));
}

TEST(QZCueAction, KindsPopupsAndTableText)
{
    EXPECT_TRUE(QZCueAction(QStringLiteral("fx:next 4")).isCounterAction());
    EXPECT_TRUE(QZCueAction(QStringLiteral("midi-upcc:7/0-127")).isMIDIAction());
    EXPECT_TRUE(QZCueAction(QStringLiteral("EFXrate:Chase 50")).isEffectActionWithPercent());
    EXPECT_EQ(QZCueAction(QStringLiteral("clearsubs:")).parameterForTable(), QStringLiteral("( n/a )"));
    EXPECT_FALSE(QZCueAction(QStringLiteral("clearsubs:")).canEditParameter());
    // Menu positions are not type numbers: position 1 is type 41 and 28 is type 1. Position 29
    // gives 0.
    EXPECT_EQ(QZCueAction::actionTypeWithMenuIndex(0), 0);
    EXPECT_EQ(QZCueAction::actionTypeWithMenuIndex(1), 41);
    EXPECT_EQ(QZCueAction::actionTypeWithMenuIndex(28), 1);
    EXPECT_EQ(QZCueAction::actionTypeWithMenuIndex(29), 0);
    EXPECT_EQ(QZCueAction::actionTypeWithSequenceMenuIndex(1), 2);
    EXPECT_EQ(QZCueAction::actionTypeWithSequenceMenuIndex(18), 0);
    // Type 2 is found in the sequence menu only; the general menu answers 0 for it.
    EXPECT_EQ(QZCueAction(QStringLiteral("cuestart:1")).menuIndexForActionType(), 0);
    EXPECT_EQ(QZCueAction(QStringLiteral("cuestart:1")).menuIndexForSequenceActionType(), 1);
    EXPECT_EQ(QZCueAction(QStringLiteral("command:1@50")).menuIndexForActionType(), 27);
}

TEST(QZCueActions, ListsSplitAtEverySemicolon)
{
    auto list = QZCueActions::cueActionsWithString(QStringLiteral("cuestart:5;EFXstart:Chase"));
    // Stops the test before an action that isn't there is dereferenced. Indexes start at 0, so
    // index 2 of two actions gives a null pointer.
    ASSERT_EQ(list->numberOfActions(), 2);
    EXPECT_EQ(list->actionAtIndex(1)->actionType(), 41);
    EXPECT_EQ(list->actionAtIndex(2), nullptr);
    EXPECT_EQ(list->stringValue(), QStringLiteral("cuestart:5;EFXstart:Chase"));
    EXPECT_TRUE(QZCueActions::cueActionsWithString(QString())->stringValue().isNull());
    // The blank before "osc" hides its prefix and makes that piece a script action. The closing
    // semicolon adds a third, empty action.
    auto trailing = QZCueActions::cueActionsWithString(QStringLiteral("midi-pc:1/5; osc:/go;"));
    ASSERT_EQ(trailing->numberOfActions(), 3);
    EXPECT_EQ(trailing->actionAtIndex(1)->actionType(), QZCueAction::kScriptAction) << "no trimming";
    EXPECT_EQ(trailing->actionAtIndex(2)->stringValue(), QStringLiteral("applescript:"));
    EXPECT_FALSE(trailing->hasLinkWhile());
    EXPECT_TRUE(QZCueActions::cueActionsWithString(QStringLiteral("fx:linkwhile"))->hasLinkWhile());
}

TEST(QZCueActions, EffectRenameTouchesOnlyExactNames)
{
    auto list = QZCueActions::cueActionsWithString(QStringLiteral("EFXstart:Chase;EFXmaster:Chase@50;osc:Chase"));
    list->effectNameChangedTo(QStringLiteral("Chase"), QStringLiteral("Run"));
    // "Chase@50" is not equal to "Chase" and stays; "osc:Chase" has the same parameter but is no
    // effect action.
    EXPECT_EQ(list->stringValue(), QStringLiteral("EFXstart:Run;EFXmaster:Chase@50;osc:Chase"));
}

} // namespace
