/*
 * Drives the inspector's field handlers as a user's typing would and checks the result on the cue,
 * the sub or the undo manager. The controller parses the text it is given and changes the object
 * chosen by the display mode or live mode, leaving undo steps behind. Questions, alerts, text
 * sources and change notices are callbacks or a replaced presenter, so no window is needed. The
 * time-field test also compares the show file's bytes before the edits and after undoing them,
 * which catches a leftover change in a field it doesn't name.
 */
#include "InspectorFixture.h"

#include "app/inspector/QZInspectorController.h"
#include "commandline/QZCueStructureEditor.h"
#include "cues/QZCueAction.h"
#include "cues/QZLiveCue.h"
#include "cues/QZSub.h"
#include "foundation/AlertPresenter.h"

#include <vector>

namespace tessaline::test {
namespace {

struct RecordingAlerts : AlertPresenter
{
    // Answers at once with 0 and stores both texts joined by a bar, so a test can compare a whole
    // alert as one string.
    int runModal(const AlertRequest &request) override
    {
        asked.push_back(request.messageText + QLatin1Char('|') + request.informativeText);
        return 0;
    }
    std::vector<QString> asked;
};

class InspectorControllerTest : public InspectorFixture
{
protected:
    std::shared_ptr<QZCue> addCue(float number)
    {
        auto added = QZCue::cueWithDocumentChannelsSetupUptimeDowntime(&doc, doc.channelsSetup().get(), 5, 5);
        added->setNumber(number);
        doc.cues()->addCue(added);
        return added;
    }
    // Declared before the inspector because the inspector's constructor takes it as an argument
    // and members are built in declaration order.
    QZCueStructureEditor cues{editor};
    QZInspectorController inspector{doc, editor, cues};
};

TEST_F(InspectorControllerTest, TypedNumbersAreCutToTheModesPrecision)
{
    // Digits past the first decimal are dropped, not rounded: 12.37 gives 12.3 where rounding
    // would give 12.4. In display mode 1 the whole fraction goes.
    EXPECT_FLOAT_EQ(inspector.cuefieldValueForMode(QStringLiteral("12.37")), 12.3f);
    doc.setDisplayMode(1);
    EXPECT_FLOAT_EQ(inspector.cuefieldValueForMode(QStringLiteral("12.37")), 12.0f);
}

TEST_F(InspectorControllerTest, ANumberOfAnotherCueAsksBeforeReplacingIt)
{
    const auto edited = cue();
    const auto other = addCue(7);
    const float own = edited->number();
    QStringList asked;
    bool answer = false;
    inspector.setReplaceQuestion([&](const QString &message) {
        asked << message;
        return answer;
    });
    // The returned text is what the field should show, so a refused change returns the cue's own
    // number and not the typed 7.
    EXPECT_EQ(inspector.cueNumberChanged(QStringLiteral("7")), edited->numberString()) << "cancel: own number";
    EXPECT_EQ(edited->number(), own);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), QStringLiteral("Cue 7 already exists."));

    EXPECT_EQ(inspector.cueNumberChanged(QStringLiteral("0")), edited->numberString()) << "0 or less changes nothing";
    EXPECT_FALSE(doc.undoManager().canUndo());

    answer = true;
    inspector.cueNumberChanged(QStringLiteral("7"));
    EXPECT_EQ(edited->number(), 7.0f);
    EXPECT_EQ(doc.cues()->existingCueForCueNumber(7), edited);
    EXPECT_EQ(doc.cues()->indexOfCue(other.get()), QZCue::kNotFound) << "the old cue is gone";

    // A free number is an undoable edit and the list stays in order.
    inspector.cueNumberChanged(QStringLiteral("3.25"));
    EXPECT_FLOAT_EQ(edited->number(), 3.2f);
    doc.undoManager().undo();
    EXPECT_EQ(edited->number(), 7.0f);
}

TEST_F(InspectorControllerTest, TimeFieldsEditTheCurrentPartThroughUndo)
{
    const auto c = cue();
    const QByteArray before = showFile();
    inspector.cueUpChanged(c->upStringForCurrentPart());
    inspector.cueFollowonChanged(c->followonString());
    EXPECT_FALSE(doc.undoManager().canUndo()) << "unchanged fields register nothing";

    inspector.cueUpDelayChanged(QStringLiteral("2"));
    EXPECT_EQ(c->upDelay(), 2);
    inspector.cueUpDelayChanged(QString());
    EXPECT_EQ(c->upDelay(), -1) << "an empty delay is none";
    inspector.cueUpChanged(QString());
    EXPECT_EQ(c->up(), 0) << "an empty up time is 0";
    // Enter copies the time down when the typed text matches the up time already held, here 0. The
    // 9 differs, so the call returns false and adds no undo step.
    EXPECT_TRUE(inspector.enterInUpField(QStringLiteral("0")));
    EXPECT_EQ(c->down(), 0) << "Enter in the unchanged up field copies it down";
    EXPECT_FALSE(inspector.enterInUpField(QStringLiteral("9")));
    inspector.cueLinkChanged(QStringLiteral("4"));
    EXPECT_EQ(c->link(), 4.0f);
    // Five edits were registered: two delays, the up time, the copy to down and the link. Undoing
    // them must give the same bytes as at the start.
    for (int i = 0; i < 5; ++i)
        doc.undoManager().undo();
    EXPECT_EQ(showFile(), before);
}

TEST_F(InspectorControllerTest, InLiveModeTimesGoToTheNextCueAndTheGoFields)
{
    const auto next = cue();
    doc.setModeToLive(true);
    doc.liveCue()->setNextCue(next);
    int goFields = 0;
    inspector.setGoFieldsHandler([&] { ++goFields; });
    inspector.cueUpChanged(QStringLiteral("12"));
    inspector.cueUpDelayChanged(QStringLiteral("1"));
    EXPECT_EQ(next->up(), 12);
    EXPECT_EQ(next->upDelay(), 1);
    EXPECT_EQ(goFields, 1) << "only up and down refresh the GO fields";
    EXPECT_EQ(inspector.fields().label, QStringLiteral("Next Cue:"));
    EXPECT_FALSE(inspector.fields().numberEnabled);
}

TEST_F(InspectorControllerTest, WhatAndWhenWaitForTheEndOfTyping)
{
    CTAttributedString typed(QStringLiteral("Sunrise"));
    // The controller fetches the text through these callbacks. whatDidChange and whenDidChange
    // mark it as pending, and checkTextViewsNeedUpdate stores both and clears the mark.
    inspector.setTextSources([&] { return typed; }, [&] { return CTAttributedString(QStringLiteral("at dawn")); });
    inspector.whatDidChange();
    EXPECT_NE(cue()->what(), typed);
    inspector.whenDidChange();
    inspector.checkTextViewsNeedUpdate();
    EXPECT_EQ(cue()->what()->string(), QStringLiteral("Sunrise"));
    EXPECT_EQ(cue()->when()->string(), QStringLiteral("at dawn"));
    EXPECT_FALSE(inspector.hasPendingText());
    doc.undoManager().undo();
    EXPECT_FALSE(cue()->when() && cue()->when()->string() == QStringLiteral("at dawn"));
}

TEST_F(InspectorControllerTest, SubModesFollowEachOther)
{
    auto sub = std::make_shared<QZSub>(&doc, doc.channelsSetup().get());
    sub->setNumber(1);
    doc.subs()->addCue(sub);
    doc.setCurrentQZSub(sub);
    doc.setDisplayMode(2);
    ASSERT_EQ(doc.currentQZSub(), sub);
    EXPECT_TRUE(inspector.fields().subChecksVisible);
    EXPECT_EQ(inspector.fields().actionsLabel, QStringLiteral("Effect:"));
    // Setting live needs the non-intensity mode, so switching it on brings the mode with it, and
    // switching the mode off takes both away.
    inspector.toggleNonIntensitySetsLive();
    EXPECT_TRUE(sub->nonIntensitySetsLive());
    EXPECT_TRUE(sub->nonIntensityMode());
    inspector.toggleNonIntensityMode();
    EXPECT_FALSE(sub->nonIntensityMode());
    EXPECT_FALSE(sub->nonIntensitySetsLive());
    // The master level jumps with the mode: full when the sub becomes inhibitive, 0 when it stops
    // being so.
    inspector.toggleInhibitiveMode();
    EXPECT_EQ(sub->masterLevel(), 100);
    inspector.toggleInhibitiveMode();
    EXPECT_EQ(sub->masterLevel(), 0);
    inspector.subEffectFieldChanged(QString());
    EXPECT_TRUE(sub->effectString().isEmpty());
}

TEST_F(InspectorControllerTest, PresetGroupsOfTheCue)
{
    auto alerts = std::make_shared<RecordingAlerts>();
    AlertPresenter::setCurrent(alerts);
    const auto group = doc.groups()->cueForCueNumberCreateChannelsSetup(5, true, doc.channelsSetup().get());
    ASSERT_TRUE(group);
    group->setChannelSubindexLevel(3, 0, 70);
    group->setChannelSubindexMark(3, 0, true);
    group->setWhat(CTAttributedString(QStringLiteral("Warm wash")));

    // Both new entries name no existing group until a number is typed, which is why index 0 still
    // reads as missing after index 1 is set.
    inspector.cueAddPresetGroup(-1);
    inspector.cueAddPresetGroup(-1);
    ASSERT_EQ(inspector.numberOfPresets(), 2);
    EXPECT_TRUE(inspector.setPresetAtIndex(QStringLiteral("5"), 1));
    EXPECT_EQ(inspector.presetWhatAtIndex(1), QStringLiteral("Warm wash"));
    EXPECT_EQ(inspector.presetWhatAtIndex(0), QStringLiteral("does not exist"));
    EXPECT_FALSE(inspector.setPresetAtIndex(QStringLiteral("5"), 0)) << "already in the list";
    ASSERT_EQ(alerts->asked.size(), 1u);
    EXPECT_EQ(alerts->asked.front(), QStringLiteral("Can't set requested value.|Group already exists in list."));
    inspector.movePresetAtIndexToIndex(1, 0);
    EXPECT_EQ(inspector.presetAtIndex(0), QStringLiteral("5"));
    // The move put group 5 at index 0, so this removes the entry that was never given a group.
    inspector.cueDeletePresetGroup(1);
    EXPECT_EQ(inspector.numberOfPresets(), 1);

    inspector.cueUpdatePresets();
    // The group's level as the show file stores it (within one 8-bit step).
    EXPECT_NEAR(level(3, 0), 70, 100.0 / 255) << "the cue takes its group's levels";
    doc.undoManager().undo();
    EXPECT_EQ(level(3, 0), 0);
    doc.setDisplayMode(1);
    EXPECT_EQ(inspector.numberOfPresets(), 0) << "groups have no presets";
    // The presenter is set through a static call and would otherwise stay in place for later
    // tests.
    AlertPresenter::setCurrent(nullptr);
}

TEST_F(InspectorControllerTest, CueActionsAreAddedAndDeletedThroughUndo)
{
    int changes = 0;
    inspector.setActionsChangedHandler([&] { ++changes; });
    inspector.cueAddAction();
    inspector.cueAddAction();
    ASSERT_EQ(inspector.numberOfActions(), 2);
    const auto first = inspector.actionAtIndex(0);
    inspector.setActionType(first, QZCueAction::kOSCAction);
    inspector.setActionParameter(first, QStringLiteral("/go"));
    // This text is treated as no input: storing it would overwrite /go.
    inspector.setActionParameter(first, QStringLiteral("( n/a )"));
    EXPECT_EQ(first->parameter(), QStringLiteral("/go"));
    inspector.cueDeleteAction(0);
    EXPECT_EQ(inspector.numberOfActions(), 1);
    // An index past the end is ignored and adds no undo step, so the next undo restores the
    // deleted action, as the same object.
    inspector.cueDeleteAction(5);
    doc.undoManager().undo();
    ASSERT_EQ(inspector.numberOfActions(), 2);
    EXPECT_EQ(inspector.actionAtIndex(0), first);
    doc.undoManager().undo();
    EXPECT_TRUE(first->parameter().isEmpty());
    EXPECT_GT(changes, 4);
    doc.setDisplayMode(1);
    EXPECT_EQ(inspector.numberOfActions(), 0) << "groups list no actions";
}

} // namespace
} // namespace tessaline::test
