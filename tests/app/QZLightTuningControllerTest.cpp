/*
 * Exercises the tab that shows and sets the levels of the highlighted channels, one row per
 * parameter. Tests add parameters to channels, highlight them and call reload, which rebuilds the
 * row list that the sliders, pad, colour preview and menus depend on. A level goes to those
 * highlighted channels that have the parameter. Slider levels are stored at once but their reload
 * waits for the event loop, and controller input waits for it altogether, so those tests call
 * drainEvents before checking the outcome.
 */
#include "InspectorFixture.h"

#include "app/inspector/QZLightTuningController.h"
#include "patch/QZColorLibrary.h"

namespace tessaline::test {
namespace {

class LightTuningControllerTest : public InspectorFixture
{
protected:
    QZLightTuningController tab{doc, editor};
};

TEST_F(LightTuningControllerTest, TheListShowsEachParameterOnceWithTheLowestChannelsLevel)
{
    tab.reload();
    EXPECT_TRUE(tab.levelList().isEmpty()) << "nothing highlighted";
    EXPECT_EQ(tab.levelList().levelForIndex(0), 0);
    EXPECT_EQ(tab.levelList().levelForIndex(-1), 0);

    addParameter(3, 2, QStringLiteral("Pan"));
    addParameter(5, 2, QStringLiteral("Pan Fine"));
    addParameter(6, 2, QStringLiteral("PAN"));
    setLevel(3, 2, 20);
    setLevel(5, 2, 70);
    setLevel(5, 0, 40);
    // The order given here doesn't matter: channel 3 is the lowest, so its levels are shown, 0 for
    // intensity and 20 for pan, and not the 40 and 70 of channel 5.
    highlight({5, 6, 3});
    tab.reload();
    const auto &list = tab.levelList();
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.keyAtIndex(0), QStringLiteral("Intensity"));
    EXPECT_EQ(list.levelForIndex(0), 0) << "channel 3's intensity, not channel 5's";
    // Differing names for parameter 2 are joined into one title. Names are compared without regard
    // to case, so PAN adds nothing, and looking up by title ignores case too.
    EXPECT_EQ(list.keyAtIndex(1), QStringLiteral("Pan, Pan Fine")) << "PAN is Pan again";
    EXPECT_EQ(list.levelForSubindex(2), 20);
    EXPECT_EQ(list.subindexForTitle(QStringLiteral("pan, pan fine")), 2);
}

TEST_F(LightTuningControllerTest, ALevelGoesToEveryHighlightedChannelWithTheParameterInOneUndo)
{
    addParameter(3, 2);
    addParameter(5, 2);
    highlight({3, 4, 5});
    tab.reload();
    const QByteArray before = showFile();
    EXPECT_TRUE(tab.setLevelTextAtIndex(QStringLiteral("FL"), tab.levelList().indexForSubindex(2)));
    EXPECT_EQ(level(3, 2), 100);
    EXPECT_EQ(level(5, 2), 100);
    EXPECT_EQ(tab.levelForSubindex(2), 100) << "a typed level reloads at once";
    doc.undoManager().undo();
    EXPECT_EQ(showFile(), before);

    // Out of range, or not a number: refused with a message, nothing changes.
    QStringList messages;
    tab.setMessageHandler([&](const QString &m) { messages << m; });
    // 101 and -1 test both ends of the range. nan needs care because number parsers may accept it,
    // and comparing it with either limit gives false.
    for (const char *text : {"101", "-1", "abc", "nan"})
        EXPECT_FALSE(tab.setLevelTextAtIndex(QLatin1String(text), 0)) << text;
    EXPECT_EQ(messages.size(), 4);
    EXPECT_EQ(showFile(), before);
    EXPECT_FALSE(doc.undoManager().canUndo()) << "a refusal registers nothing";
}

TEST_F(LightTuningControllerTest, SliderLevelsReloadTheTabOnceWhenIdle)
{
    addParameter(3, 7);
    highlight({3});
    tab.reload();
    int reloads = 0;
    tab.setReloadHandler([&] { ++reloads; });
    // The level is stored at once, the last one cut from 130 to 100, while the three requests for
    // a reload merge into one that waits for the event loop.
    for (double level : {10.0, 20.0, 130.0})
        tab.setSubindexLevelUpdate(7, level, true);
    EXPECT_EQ(level(3, 7), 100) << "clamped";
    EXPECT_EQ(reloads, 0);
    drainEvents();
    EXPECT_EQ(reloads, 1);
    tab.setSubindexLevelUpdate(12, 50, true);
    drainEvents();
    EXPECT_EQ(reloads, 1) << "a parameter the channels lack changes nothing";
}

TEST_F(LightTuningControllerTest, HomeButtonsSkipParametersTheChannelsLack)
{
    // The homes differ from each other and from 0, so a wrong or skipped button shows. There is no
    // parameter 4, and the pan and tilt button must still set parameter 2.
    addParameter(3, 2)->setHome(50);
    addParameter(3, 6)->setHome(100);
    highlight({3});
    tab.reload();
    tab.panTiltHomePushed();
    tab.beamHomePushed();
    EXPECT_EQ(level(3, 2), 50);
    EXPECT_EQ(level(3, 4), 0);
    EXPECT_EQ(level(3, 6), 100);
}

TEST_F(LightTuningControllerTest, TenColourParametersGetEightSliders)
{
    for (qint64 s = 18; s <= 27; ++s)
        addParameter(3, s);
    setLevel(3, 20, 42);
    highlight({3});
    tab.reload();
    const auto &sliders = tab.colorSliders();
    const char *labels[] = {"H", "S", "Cn", "Mg", "Yl", "Rd", "Gn", "Bl"};
    for (int slot = 0; slot < 8; ++slot) {
        EXPECT_EQ(sliders[size_t(slot)].label, QLatin1String(labels[slot])) << slot;
        // Slot and parameter run in step: slot 0 is parameter 18 and slot 7 is 25, which is why
        // moving slider 7 below changes parameter 25.
        EXPECT_EQ(tab.levelList().subindexAtIndex(sliders[size_t(slot)].row), 18 + slot);
    }
    EXPECT_EQ(sliders[2].level, 42);
    tab.colorSliderChanged(7, 60);
    EXPECT_EQ(level(3, 25), 60);
    EXPECT_EQ(level(3, 26), 0) << "the ninth colour row has no slider";
    EXPECT_EQ(QZLightTuningController::colorSliderLabelStringForSubindex(17), QString());
    EXPECT_EQ(QZLightTuningController::colorSliderLabelStringForSubindex(35), QStringLiteral("Mt"));
}

TEST_F(LightTuningControllerTest, ThePreviewFollowsTheMixingModel)
{
    // The title comes from the nearest colour in the shared library, so the library has to be
    // filled before the reload.
    QZColorLibrary::initSharedLibraryWithStandardFiles();
    for (qint64 s : {23, 24, 25})
        addParameter(3, s);
    setLevel(3, 23, 100);
    setLevel(3, 24, 50);
    highlight({3});
    tab.reload();
    ASSERT_TRUE(tab.previewColor().has_value());
    EXPECT_NEAR(tab.previewColor()->redComponent(), 1.0, 0.01);
    EXPECT_NEAR(tab.previewColor()->greenComponent(), 0.5, 0.01);
    EXPECT_NEAR(tab.previewColor()->blueComponent(), 0.0, 0.01);
    EXPECT_FALSE(tab.colorTitle().isEmpty()) << "the nearest library colour";

    doc.channelsSetup()->setHighlightForChannelAtNumber(false, 3);
    highlight({4});
    tab.reload();
    EXPECT_FALSE(tab.previewColor().has_value()) << "no colour parameters";
    EXPECT_TRUE(tab.colorTitle().isEmpty());
}

TEST_F(LightTuningControllerTest, DefinedValuesOfTheSelectedRow)
{
    auto pan = addParameter(3, 2);
    auto tilt = addParameter(3, 4);
    addParameter(3, 6)->setHome(30);
    // 64 of 255 is 25.1 percent and 128 of 255 is 50.2, so the two number columns agree within the
    // 0.5 that the checks below allow.
    define(pan, {{"25", "64", "Centre"}, {"0", "0", "Left"}});
    define(tilt, {{"50", "128", "Centre"}});
    highlight({3});
    tab.reload();

    tab.setSelectedRow(tab.levelList().indexForSubindex(6));
    auto menu = tab.definedValueMenuForSelection();
    // A parameter with no values of its own gets the default menu, where entry 1 sets full and
    // entry 3 the home level, here 30.
    EXPECT_TRUE(menu.isDefault);
    tab.definedValueSelected(1);
    EXPECT_EQ(level(3, 6), 100);
    tab.definedValueSelected(3);
    EXPECT_EQ(level(3, 6), 30) << "home";

    tab.setSelectedRow(tab.levelList().indexForSubindex(2));
    menu = tab.definedValueMenuForSelection();
    EXPECT_FALSE(menu.isDefault);
    ASSERT_EQ(menu.titles.size(), 2);
    // A named position goes to pan and tilt, in one undo.
    tab.definedValueSelected(0);
    EXPECT_NEAR(level(3, 2), 25, 0.5);
    EXPECT_NEAR(level(3, 4), 50, 0.5);
    doc.undoManager().undo();
    EXPECT_EQ(level(3, 4), 0);
    EXPECT_EQ(level(3, 2), 0);
}

TEST_F(LightTuningControllerTest, ThePadFollowsTheSelectedRow)
{
    addParameter(3, 2);
    addParameter(3, 4);
    addParameter(3, 7);
    setLevel(3, 2, 10);
    setLevel(3, 4, 80);
    setLevel(3, 7, 33.7f);
    highlight({3});
    tab.reload();
    // The intensity row is selected at first: the pad shows it upright.
    EXPECT_FALSE(tab.xyValuesForSelection().x);
    EXPECT_EQ(*tab.xyValuesForSelection().y, 0);
    tab.setSelectedRow(-1);
    EXPECT_FALSE(tab.xyValuesForSelection().x || tab.xyValuesForSelection().y) << "no row: the pad keeps its values";
    tab.setSelectedRow(tab.levelList().indexForSubindex(4));
    EXPECT_EQ(*tab.xyValuesForSelection().x, 10);
    EXPECT_EQ(*tab.xyValuesForSelection().y, 80);
    tab.setSelectedRow(tab.levelList().indexForSubindex(7));
    EXPECT_FALSE(tab.xyValuesForSelection().x);
    EXPECT_EQ(*tab.xyValuesForSelection().y, 33) << "cut to a whole number";
    // The first argument tells which axis moved. A row other than pan or tilt listens to y alone,
    // so the first call is ignored and the second stores 40.
    tab.xyControlChanged(true, 90, 40);
    EXPECT_NEAR(level(3, 7), 33.7, 0.01) << "sideways moves nothing for another row";
    tab.xyControlChanged(false, 90, 40);
    EXPECT_EQ(level(3, 7), 40);
}

TEST_F(LightTuningControllerTest, AnAddedDefinedValueKeepsTheCurrentLevelsUnderItsName)
{
    for (qint64 ch : {3, 4}) {
        addParameter(ch, 6);
        addParameter(ch, 7);
    }
    addParameter(5, 2);
    setLevel(3, 6, 40);
    setLevel(3, 7, 80);
    highlight({3, 4, 5});
    tab.reload();
    const QByteArray before = showFile();
    tab.addDefinedValueSubindices(QStringLiteral("Wide"), QZLightTuningController::beamSubindices());
    const auto setup = doc.channelsSetup();
    for (qint64 ch : {3, 4}) {
        // The name stores one level per parameter for the channels that have it, taken from the
        // lowest: channel 4 gets 40 and 80 although its own levels were not set.
        EXPECT_NEAR(setup->channelTemplateForNumber(ch)->subchannelForSubindex(6)->levelForDefinedValue(
                        QStringLiteral("Wide")), 40, 0.01) << ch;
        EXPECT_NEAR(setup->channelTemplateForNumber(ch)->subchannelForSubindex(7)->levelForDefinedValue(
                        QStringLiteral("Wide")), 80, 0.01) << ch;
    }
    EXPECT_FALSE(setup->channelTemplateForNumber(5)->subchannelForSubindex(2)->values()) << "no beam: untouched";
    EXPECT_NE(showFile(), before);
    // A name of blanks must add no undo step, or the single undo below would not reach the change
    // made for Wide.
    tab.addDefinedValueSubindices(QStringLiteral("  "), QZLightTuningController::beamSubindices());
    doc.undoManager().undo();
    EXPECT_EQ(showFile(), before) << "one undo takes the whole name back";
}

TEST_F(LightTuningControllerTest, ControllerBurstsCollapseAndOtherParametersGoAtOnce)
{
    addParameter(3, 2);
    addParameter(3, 4);
    highlight({3});
    tab.reload();
    QStringList feedback;
    tab.setFeedbackHandler([&](const QString &name, float value) { feedback << QStringLiteral("%1=%2").arg(name).arg(value); });
    int undoSteps = 0;
    // Twenty levels for pan arrive with one for tilt between them. Waiting levels are kept per
    // parameter, so tilt neither replaces pan nor splits its burst, and two undo steps remain.
    for (int i = 1; i <= 20; ++i) {
        tab.setCCControlFromMIDIActionStringLevelVelocity(QStringLiteral("CCPan"), float(i), i);
        if (i == 10)
            tab.setCCControlFromMIDIActionStringLevelVelocity(QStringLiteral("CC4"), 33, 42);
    }
    EXPECT_EQ(level(3, 2), 0) << "nothing before the main thread's turn";
    drainEvents();
    EXPECT_EQ(level(3, 2), 20) << "the last level of the burst";
    EXPECT_EQ(level(3, 4), 33) << "tilt went through on its own";
    while (doc.undoManager().canUndo()) {
        doc.undoManager().undo();
        ++undoSteps;
    }
    EXPECT_EQ(undoSteps, 2);
    EXPECT_TRUE(feedback.contains(QStringLiteral("CCPan=0.2")));
    EXPECT_TRUE(feedback.contains(QStringLiteral("CCTilt=0.33"))) << "every row goes out again on the reload";
}

TEST_F(LightTuningControllerTest, ControllerArgumentsStepAndHome)
{
    addParameter(3, 2)->setHome(50);
    addParameter(3, 7);
    setLevel(3, 2, 99);
    setLevel(3, 7, 50);
    highlight({3});
    tab.reload();
    // The level 12 sent with these actions is not what gets stored when an argument follows the @
    // sign.
    const auto send = [&](const char *action) {
        tab.setCCControlFromMIDIActionStringLevelVelocity(QLatin1String(action), 12, 15);
        drainEvents();
        tab.reload();
    };
    send("CCBeam@+e10");
    // One e step is 1/255 of full, so ten add 3.9215 to 50. For pan below, 99 plus the same amount
    // would pass 100.
    EXPECT_NEAR(level(3, 7), 53.9215, 0.001);
    send("CCPan@+e10");
    EXPECT_EQ(level(3, 2), 100) << "stops at full";
    send("CCPan@home");
    EXPECT_EQ(level(3, 2), 50);
    send("CCBeam@-e200");
    EXPECT_EQ(level(3, 7), 0);
    const QByteArray before = showFile();
    send("CCIris");
    send("CCTilt@+e5");
    send("Pan");
    EXPECT_EQ(showFile(), before) << "parameters the channels lack, and non-controller names, change nothing";
}

} // namespace
} // namespace tessaline::test
