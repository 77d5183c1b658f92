// The channel display against what a person sees on the screen (the
// window's backing store, not a fresh rendering): a live fade moves it at the
// throttled rate, the throttle holds under a storm of changes, a change made
// between a refresh and its paint is not left stale, nothing is drawn while
// the window is minimised, and the colour settings reach the picture.
// Output passes run by hand against a test clock, so every step is exact.
#include "common/WaitFor.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "document/QZChannelBox.h"
#include "document/QZDisplayConfig.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "platform/CTColor.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDisplayRefresh.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"
#include "playback/QZLiveController.h"
#include "playback/QZPlaybackClock.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueView.h"
#include "ui/QZShowWindowController.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace tessaline::test {
namespace {

class CueViewRefreshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTUserDefaults::standardUserDefaults().removePersistentDomain();
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        show = std::make_unique<QZShowWindowController>(
            std::make_unique<QZCueDocument>(), [](QZShowWindowController &) {}, clock);
        show->mainWindow()->resize(1200, 800);
        show->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(show->mainWindow()));
        view = show->cueView();
        ASSERT_TRUE(view);
        show->updateCueDisplay();
        drainEvents();
    }
    void TearDown() override
    {
        show->windowWillClose();
        show->mainWindow()->hide();
        show.reset();
        manager.stopALL();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
        CTUserDefaults::standardUserDefaults().removePersistentDomain();
    }

    QZCueDocument &doc() const { return show->document(); }
    QZDisplayRefresh &refresh() const { return show->playback()->displayRefresh(); }
    // One output pass, then what it handed to the main thread (its reports,
    // the refresh it posted and the paint that follows).
    void pass()
    {
        manager.runPass();
        drainEvents();
    }
    QRect boxRect(qint64 channel) const
    {
        return view->display().widgetRectForBox(view->display().channelBoxes().at(size_t(channel - 1)));
    }
    // The level text the screen shows in a box.
    QString shownLevel(qint64 channel) const
    {
        const auto &shown = view->shownAppearances();
        return size_t(channel) <= shown.size() ? shown[size_t(channel - 1)].level : QString();
    }
    // The view as the window system shows it.
    QImage onScreen() const
    {
        QWidget *top = show->mainWindow();
        const QPixmap shot = top->windowHandle()->screen()->grabWindow(top->winId());
        return shot.toImage().copy(QRect(view->mapTo(top, QPoint(0, 0)), view->size()));
    }
    static bool hasColour(const QImage &image, const QRect &region, const QColor &colour, int tolerance = 40)
    {
        for (int y = std::max(region.top(), 0); y <= std::min(region.bottom(), image.height() - 1); ++y)
            for (int x = std::max(region.left(), 0); x <= std::min(region.right(), image.width() - 1); ++x) {
                const QColor p = image.pixelColor(x, y);
                if (std::abs(p.red() - colour.red()) < tolerance && std::abs(p.green() - colour.green()) < tolerance &&
                    std::abs(p.blue() - colour.blue()) < tolerance)
                    return true;
            }
        return false;
    }
    // Makes a channel an RGB fixture (subindices 23-25) at three addresses.
    void makeRgbFixture(qint64 channel, qint64 address)
    {
        const auto setup = doc().channelsSetup();
        for (const auto &[subindex, key] : {std::pair<qint64, const char *>{23, "Red"}, {24, "Green"}, {25, "Blue"}}) {
            auto parameter = setup->channelTemplateForNumber(channel)->subchannelForSubindexPartCreateKey(
                subindex, 1, true, QLatin1String(key));
            parameter->setKey(QLatin1String(key));
            parameter->setAddress(address++);
        }
        doc().updateAllForChannelsSetup();
    }
    // The part of a box with its number (and colour bar).
    QRect upperPart(qint64 channel) const
    {
        const QRect box = boxRect(channel);
        return QRect(box.left(), box.top(), box.width(), box.height() - 16);
    }
    // The part of a box where its level is written.
    static QRect levelRegion(const QRect &box) { return QRect(box.left(), box.bottom() - 16, box.width(), 16); }

    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    std::unique_ptr<QZShowWindowController> show;
    QZCueView *view = nullptr;
};

// A 3 s fade to a cue in live mode: the boxes show the levels on the way
// up, each refresh a little higher, not only the end.
TEST_F(CueViewRefreshTest, ALiveFadeMovesTheDisplay)
{
    const auto cues = doc().cues();
    auto first = cues->cueForCueNumberCreateChannelsSetup(1, true, doc().channelsSetup().get());
    auto second = cues->cueForCueNumberCreateChannelsSetup(2, true, doc().channelsSetup().get());
    for (qint64 ch = 1; ch <= 10; ++ch) {
        doc().setCueChannelSubindexLevel(second, ch, 0, 100);
        doc().setCueChannelSubindexMark(second, ch, 0, true);
    }
    second->setUp(3);
    second->setDown(3);
    doc().setModeToLive(true);
    show->updateCueDisplay();
    pass();
    ASSERT_EQ(shownLevel(1), QStringLiteral("0"));
    const QImage before = onScreen();

    show->playback()->liveController().goToCueNamed(QStringLiteral("2"));
    pass();
    std::vector<int> seen;
    QImage midway;
    for (int step = 1; step <= 40; ++step) {
        clock->advance(0.1);
        pass();
        pass();
        const QString shown = shownLevel(1);
        const int level = shown == QStringLiteral("FL") ? 100 : shown.toInt();
        if (seen.empty() || seen.back() != level)
            seen.push_back(level);
        if (step == 15) {
            midway = onScreen();
            // With TESSALINE_SCREENSHOT_DIR set, the window mid-fade for the README.
            if (const QString folder = qEnvironmentVariable("TESSALINE_SCREENSHOT_DIR"); !folder.isEmpty()) {
                EXPECT_TRUE(show->mainWindow()->grab().save(folder + QStringLiteral("/channel-display-fade.png")));
            }
        }
    }
    ASSERT_GE(seen.size(), 10u) << "the boxes moved with the fade, not only at its end";
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]) << "levels only rise during a fade up";
    EXPECT_EQ(seen.back(), 100);
    EXPECT_NE(before.copy(levelRegion(boxRect(1))), midway.copy(levelRegion(boxRect(1))))
        << "the screen shows an intermediate level midway";
    EXPECT_EQ(shownLevel(10), QStringLiteral("FL"));
    EXPECT_EQ(shownLevel(11), QStringLiteral("0"));
}

// A fade step works out only the boxes whose levels move; what changes
// beside the levels still reaches the screen mid-fade: a channel whose colour
// fades at a steady intensity, and a channel unpatched while the fade runs.
TEST_F(CueViewRefreshTest, AFadeStepWorksOutOnlyMovingBoxesAndOtherChangesStillShow)
{
    // Channel 3 is an RGB fixture (addresses 201-203): blue in cue 1, red in
    // cue 2, its intensity 50 in both. Channels 1, 2 and 4-10 fade up.
    const auto setup = doc().channelsSetup();
    makeRgbFixture(3, 201);
    const auto cues = doc().cues();
    auto first = cues->cueForCueNumberCreateChannelsSetup(1, true, setup.get());
    auto second = cues->cueForCueNumberCreateChannelsSetup(2, true, setup.get());
    for (qint64 ch = 1; ch <= 10; ++ch) {
        doc().setCueChannelSubindexLevel(second, ch, 0, 100);
        doc().setCueChannelSubindexMark(second, ch, 0, true);
    }
    for (const auto &[cue, red, blue] : {std::tuple{first, 0.0f, 100.0f}, std::tuple{second, 100.0f, 0.0f}}) {
        doc().setCueChannelSubindexLevel(cue, 3, 0, 50);
        doc().setCueChannelSubindexLevel(cue, 3, 23, red);
        doc().setCueChannelSubindexLevel(cue, 3, 25, blue);
        for (qint64 s : {0, 23, 24, 25})
            doc().setCueChannelSubindexMark(cue, 3, s, true);
    }
    second->setUp(4);
    second->setDown(4);
    doc().setModeToLive(true);
    show->updateCueDisplay();
    pass();
    const auto &shown = view->shownAppearances();
    ASSERT_EQ(shown.at(11).numberAttributes, 0) << "channel 12 starts patched";

    show->playback()->liveController().goToCueNamed(QStringLiteral("2"));
    pass();
    clock->advance(0.1);
    pass();
    pass();
    // Level steps only: each works out the ten moving boxes, not all.
    const quint64 full = refresh().fullRefreshCount();
    const quint64 simple = refresh().simpleRefreshCount();
    const quint64 worked = view->looksWorkedOut();
    for (int step = 0; step < 5; ++step) {
        clock->advance(0.1);
        pass();
        pass();
    }
    ASSERT_EQ(refresh().fullRefreshCount(), full);
    ASSERT_GE(refresh().simpleRefreshCount(), simple + 4);
    EXPECT_LE(view->looksWorkedOut() - worked, 10 * (refresh().simpleRefreshCount() - simple));
    EXPECT_NE(shownLevel(1), QStringLiteral("0"));

    // The colours drawn, then channel 12 unpatched in place and a full
    // refresh asked for.
    doc().currentDisplayConfig()->setDisplayChannelColors(true);
    doc().cueDisplayNeedsUpdate();
    clock->advance(0.1);
    pass();
    pass();
    const QRgb midway = shown.at(2).colorBar;
    ASSERT_TRUE(shown.at(2).hasColorBar);
    {
        std::lock_guard live(doc().liveStateLock());
        setup->unpatchAddress(12);
        setup->makeSubchannelRefs();
    }
    doc().cueDisplayNeedsUpdate();
    QRgb earlier = midway;
    for (int step = 0; step < 40; ++step) {
        clock->advance(0.1);
        pass();
        pass();
        // Mid-fade, step by step (its end redraws everything anyway).
        if (step == 10 || step == 12) {
            EXPECT_NE(shown.at(2).colorBar, earlier) << "the colour bar follows the fade, step " << step;
            earlier = shown.at(2).colorBar;
            EXPECT_EQ(shown.at(11).numberAttributes, 2) << "channel 12 shows unpatched";
        }
    }
    EXPECT_EQ(shownLevel(1), QStringLiteral("FL"));
    EXPECT_EQ(shownLevel(3), QStringLiteral("50"));
    EXPECT_EQ(QColor::fromRgba(shown.at(2).colorBar), QColor(255, 0, 0));
    EXPECT_EQ(shown.at(11).numberAttributes, 2) << "channel 12 shows unpatched";
    const QImage picture = onScreen();
    EXPECT_TRUE(hasColour(picture, upperPart(3), QColor(255, 0, 0), 30));
    EXPECT_TRUE(hasColour(picture, upperPart(12), view->display().options().colorForUnpatchedChannelDisplay, 20));
}

// A thousand changes within one second of the show's clock: the window is
// refreshed at most ten times, and at the end it shows the last levels.
TEST_F(CueViewRefreshTest, AThousandChangesInOneSecondRefreshAtMostTenTimes)
{
    const auto cue = doc().currentCueForMode(0);
    ASSERT_TRUE(cue);
    clock->advance(1);
    const quint64 refreshes = refresh().fullRefreshCount() + refresh().simpleRefreshCount();
    const quint64 paints = view->fullPaintCount() + view->partialPaintCount();
    for (int i = 0; i < 1000; ++i) {
        doc().setCueChannelSubindexLevel(cue, 1 + i % 10, 0, float(i % 100));
        doc().cueDisplayNeedsUpdate();
        manager.runPass();
        QCoreApplication::processEvents();
        clock->advance(0.001);
    }
    const quint64 ran = refresh().fullRefreshCount() + refresh().simpleRefreshCount() - refreshes;
    EXPECT_LE(ran, 10u);
    EXPECT_GE(ran, 9u);
    EXPECT_LE(view->fullPaintCount() + view->partialPaintCount() - paints, 10u);
    clock->advance(0.2);
    pass();
    for (qint64 ch = 1; ch <= 10; ++ch)
        EXPECT_EQ(shownLevel(ch), QString::number((990 + ch - 1) % 100)) << ch;
}

// The model moves on between a refresh and the paint it asked for: the
// paint draws what the refresh saw, and the next refresh repaints the box
// that changed in between (no box keeps an old level on screen).
TEST_F(CueViewRefreshTest, AChangeBetweenARefreshAndItsPaintIsNotLeftStale)
{
    const auto cue = doc().currentCueForMode(0);
    const QColor raised = view->display().options().colorForIncreasedLevelDisplay;
    doc().setCueChannelSubindexLevel(cue, 2, 0, 30);
    show->updateCueDisplay();
    doc().setCueChannelSubindexLevel(cue, 5, 0, 70);
    drainEvents();
    EXPECT_EQ(shownLevel(2), QStringLiteral("30"));
    show->updateCueDisplay();
    drainEvents();
    EXPECT_EQ(shownLevel(5), QStringLiteral("70"));
    const QImage picture = onScreen();
    EXPECT_TRUE(hasColour(picture, levelRegion(boxRect(2)), raised));
    EXPECT_TRUE(hasColour(picture, levelRegion(boxRect(5)), raised)) << "box 5 was repainted";
    EXPECT_FALSE(hasColour(picture, levelRegion(boxRect(6)), raised));
}

// Boxes changed far apart are painted as a region of several rectangles:
// the screen then holds exactly what one paint of the whole view draws.
TEST_F(CueViewRefreshTest, APaintOfScatteredBoxesDrawsWhatAFullPaintDraws)
{
    const auto cue = doc().currentCueForMode(0);
    const QImage before = onScreen();
    const quint64 partial = view->partialPaintCount();
    const std::vector<qint64> changed{2, 9, 33, 47, 70};
    for (const qint64 ch : changed)
        doc().setCueChannelSubindexLevel(cue, ch, 0, float(10 + ch));
    show->updateCueDisplay();
    drainEvents();
    ASSERT_GT(view->partialPaintCount(), partial);
    const QImage scattered = onScreen();
    for (const qint64 ch : changed)
        EXPECT_NE(before.copy(levelRegion(boxRect(ch))), scattered.copy(levelRegion(boxRect(ch))))
            << "box " << ch << " was repainted";

    view->repaint();
    drainEvents();
    EXPECT_EQ(scattered, onScreen());
}

// Minimised, refreshes draw nothing; shown again, one full paint brings the
// screen up to date.
TEST_F(CueViewRefreshTest, NothingIsDrawnWhileMinimisedAndOnePaintCatchesUp)
{
    const auto cue = doc().currentCueForMode(0);
    show->mainWindow()->showMinimized();
    drainEvents();
    ASSERT_FALSE(view->isOnScreen());
    const quint64 paints = view->fullPaintCount() + view->partialPaintCount();
    for (int i = 1; i <= 20; ++i) {
        doc().setCueChannelSubindexLevel(cue, 3, 0, float(i * 4));
        show->updateCueDisplay();
        drainEvents();
    }
    EXPECT_EQ(view->fullPaintCount() + view->partialPaintCount(), paints) << "nothing drawn while minimised";
    EXPECT_EQ(shownLevel(3), QStringLiteral("0"));

    const quint64 full = view->fullPaintCount();
    show->mainWindow()->showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(show->mainWindow()));
    EXPECT_TRUE(waitFor([&] { return shownLevel(3) == QStringLiteral("80"); }));
    EXPECT_GE(view->fullPaintCount(), full + 1);
    EXPECT_TRUE(hasColour(onScreen(), levelRegion(boxRect(3)), view->display().options().colorForIncreasedLevelDisplay));
}

// "PrefColorChange" reaches the open display when the preference asks for
// it: the configuration takes the preferred colours and the screen shows them.
TEST_F(CueViewRefreshTest, PreferredColourChangesReachTheOpenDisplay)
{
    using Role = QZDisplayConfig::ColorRole;
    const CTColor teal = CTColor::colorWithCalibratedRed(0.2, 0.4, 0.6);
    const QColor drawn = teal.toQColor();
    for (const Role role : {Role::DisplayBackground, Role::LiveDisplayBackground})
        QZDisplayConfig::setPreferedColorForKey(teal, QZDisplayConfig::preferenceKeyForRole(role));
    const QRect corner(0, 0, 6, 6);

    CTNotificationCenter::defaultCenter().postNotificationName(QStringLiteral("PrefColorChange"));
    drainEvents();
    EXPECT_FALSE(hasColour(onScreen(), corner, drawn, 8)) << "the preference is off";

    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("PrefChangeUpdatesCurrentColors"));
    CTNotificationCenter::defaultCenter().postNotificationName(QStringLiteral("PrefColorChange"));
    drainEvents();
    EXPECT_EQ(view->display().options().colorForDisplayBackground, drawn);
    EXPECT_TRUE(hasColour(onScreen(), corner, drawn, 8));
}

// With "display channel colours" on, a channel whose levels make a colour
// shows it as a bar under its number; off, or without a colour, no bar.
TEST_F(CueViewRefreshTest, ChannelColoursDrawABarUnderTheNumber)
{
    // Channel 3 is an RGB fixture (addresses 201-203), set to pure red.
    makeRgbFixture(3, 201);
    const auto cue = doc().currentCueForMode(0);
    doc().setCueChannelSubindexLevel(cue, 3, 23, 100);
    doc().setCueChannelSubindexLevel(cue, 3, 24, 0);
    doc().setCueChannelSubindexLevel(cue, 3, 25, 0);
    const QColor red(255, 0, 0);
    show->updateCueDisplay();
    drainEvents();
    EXPECT_FALSE(hasColour(onScreen(), upperPart(3), red, 30)) << "the option is off";

    doc().currentDisplayConfig()->setDisplayChannelColors(true);
    show->updateCueDisplay();
    drainEvents();
    const QImage picture = onScreen();
    EXPECT_TRUE(hasColour(picture, upperPart(3), red, 30));
    EXPECT_FALSE(hasColour(picture, upperPart(4), red, 30)) << "a channel without a colour has no bar";
}

// RGB and RGBW pars without an intensity parameter show the light they give
// out (their brightest emitter) where a dimmer shows its level, and the
// toolbar's Colour shortcut takes the display to their colour parameters.
TEST_F(CueViewRefreshTest, AParWithoutIntensityShowsTheLightItGivesOut)
{
    // Channel 5 is an RGBW par with no intensity at all.
    {
        std::lock_guard live(doc().liveStateLock());
        const auto fixture = doc().channelsSetup()->channelTemplateForNumber(5);
        while (fixture->numberOfParts() > 0)
            fixture->removePartAtIndex(0);
        qint64 address = 301;
        for (const auto &[subindex, key] : {std::pair<qint64, const char *>{23, "Red"}, {24, "Green"}, {25, "Blue"},
                                            {29, "White"}}) {
            auto parameter = fixture->subchannelForSubindexPartCreateKey(subindex, 1, true, QLatin1String(key));
            parameter->setKey(QLatin1String(key));
            parameter->setAddress(address++);
        }
    }
    doc().updateAllForChannelsSetup();
    ASSERT_LT(doc().channelsSetup()->channelTemplateForNumber(5)->intensityIndex(), 0);
    const auto cue = doc().currentCueForMode(0);
    for (const auto &[subindex, level] : {std::pair<qint64, float>{23, 0}, {24, 80}, {25, 30}, {29, 0}})
        doc().setCueChannelSubindexLevel(cue, 5, subindex, level);
    show->updateDisplay();
    drainEvents();
    EXPECT_EQ(shownLevel(5), QStringLiteral("80"));
    EXPECT_EQ(shownLevel(6), QStringLiteral("0")) << "a dimmer at 0 still reads 0";

    QAction *colour = show->mainWindow()->findChild<QAction *>(QStringLiteral("parameterColour"));
    ASSERT_TRUE(colour);
    EXPECT_TRUE(colour->isEnabled()) << "the patch has colour";
    colour->trigger();
    drainEvents();
    EXPECT_EQ(doc().currentSubindex(), 23) << "the first colour parameter: red";
    EXPECT_EQ(shownLevel(5), QStringLiteral("0"));
}

// A layout whose boxes align their numbers right: a level wider than the
// number ("32" under "5") stays whole when the box alone is redrawn (a level
// change), as in a full redraw.
TEST_F(CueViewRefreshTest, RightAlignedBoxesShowTheirLevelsWhole)
{
    std::vector<QZChannelBox> boxes = view->display().channelBoxes();
    for (QZChannelBox &box : boxes)
        box.setAlignment(QZChannelBox::kAlignRight);
    view->display().setChannelBoxes(boxes);
    view->repaint();
    drainEvents();
    const auto cue = doc().currentCueForMode(0);
    const quint64 partial = view->partialPaintCount();
    doc().setCueChannelSubindexLevel(cue, 5, 0, 32);
    doc().setCueChannelSubindexLevel(cue, 7, 0, 100);
    show->updateCueDisplay();
    drainEvents();
    ASSERT_GT(view->partialPaintCount(), partial);
    ASSERT_EQ(shownLevel(5), QStringLiteral("32"));
    const QImage updated = onScreen();

    view->repaint();
    drainEvents();
    EXPECT_EQ(updated, onScreen()) << "the box redrawn alone shows what a full redraw shows";
}

} // namespace
} // namespace tessaline::test
