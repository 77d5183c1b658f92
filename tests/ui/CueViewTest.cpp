/*
 * Drives the channel display of a real show window with simulated keys, clicks and drags, then
 * checks what comes out. Input goes to the view or to the command field. Results are read back as
 * field text, channel highlights, level texts, grabbed pixels, painted regions or Art-Net packets.
 * The base fixture supplies the show, and SetUp takes the window and view from it, so they can be
 * used only after SetUp has succeeded. Within a test the steps build on each other: a click or
 * command starts from the selection and text the step before it left.
 */
#include "ui/ShowWindowFixture.h"

#include "commandline/QZCommandLineController.h"
#include "document/QZCueDocument.h"
#include "document/QZDisplayConfig.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueView.h"
#include "ui/QZShowWindowController.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>

#include <array>
#include <chrono>
#include <cstring>

namespace tessaline::test {
namespace {

using namespace std::chrono_literals;

// Whether a region of a picture holds a pixel of roughly this colour (text
// is antialiased, so its strokes carry the colour at full strength only in
// their middle).
bool regionHasColour(const QImage &image, const QRect &region, const QColor &colour)
{
    // Clipped to the picture, so pixelColor is not asked for a point outside it. A region wholly
    // outside gives an empty loop and false.
    for (int y = std::max(region.top(), 0); y <= std::min(region.bottom(), image.height() - 1); ++y)
        for (int x = std::max(region.left(), 0); x <= std::min(region.right(), image.width() - 1); ++x) {
            const QColor p = image.pixelColor(x, y);
            // Each component may be off by at most 39: for a wanted 255, 216 matches and 215 does
            // not.
            if (std::abs(p.red() - colour.red()) < 40 && std::abs(p.green() - colour.green()) < 40 &&
                std::abs(p.blue() - colour.blue()) < 40)
                return true;
        }
    return false;
}

// The lower part of a box, where its level is written.
QRect levelRegion(const QRect &box)
{
    // QRect::bottom() is top + height - 1. A box with top 0 and height 40 has bottom 39, so the
    // strip covers rows 23 to 38.
    return QRect(box.left(), box.bottom() - 16, box.width(), 16);
}

class CueViewTest : public ShowWindowFixture
{
protected:
    void SetUp() override
    {
        ShowWindowFixture::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function. Without this check the
        // lines below would go on with a fixture that is not ready.
        if (HasFatalFailure())
            return;
        window = show->mainWindow();
        view = show->cueView();
        ASSERT_TRUE(view);
        show->updateCueDisplay();
    }
    QPoint centreOf(qint64 channel) const
    {
        // Channels count from 1 and boxes from 0, so this holds only while the boxes stand in
        // channel order. A custom layout breaks that, and its test indexes the boxes directly.
        return view->display().widgetRectForBox(view->display().channelBoxes().at(size_t(channel - 1))).center();
    }
    QString levelShown(qint64 channel) const
    {
        // Works the looks out at the moment of the call, so a right answer here does not prove
        // that anything was painted. Tests that care about the picture look at pixels or paint
        // events as well.
        const auto looks = view->display().appearances(view->display().channelBoxContext());
        return looks.at(size_t(channel - 1)).level;
    }
    bool highlighted(qint64 channel) const { return show->document().channelsSetup()->highlightForChannelAtNumber(channel); }

    QZConsoleMainWindow *window = nullptr;
    QZCueView *view = nullptr;
};

// Typed into the window's command field: the boxes show the levels and the
// next Art-Net packet carries them.
TEST_F(CueViewTest, TypedLevelsShowInTheBoxesAndLeaveOverArtNet)
{
    ASSERT_TRUE(waitFor([&] { return manager.isWaiting(); }));
    std::array<char, 1024> packet{};
    // With no wait time this empties the queue of packets sent before the command and stops at the
    // first negative result.
    while (receiver.receive(packet.data(), packet.size(), 0ms, nullptr) >= 0) {
    }

    QLineEdit *field = window->commandField();
    field->setFocus();
    // The level is typed in two parts, so the field can be checked while the command is still
    // incomplete.
    QTest::keyClicks(field, QStringLiteral("1>10@5"));
    EXPECT_EQ(field->text(), QStringLiteral("1>10@5"));
    QTest::keyClicks(field, QStringLiteral("0"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), QString()) << "the command ran";

    const QColor raised = view->display().options().colorForIncreasedLevelDisplay;
    QImage picture;
    // Each try grabs a new picture and looks at index 9, channel 10, the last of the range. The
    // picture that passes is kept for the checks below.
    ASSERT_TRUE(waitFor([&] {
        picture = view->grab().toImage();
        return regionHasColour(picture, levelRegion(view->display().widgetRectForBox(view->display().channelBoxes()[9])), raised);
    })) << "the timer's refresh drew the new levels";
    for (qint64 ch = 1; ch <= 10; ++ch) {
        EXPECT_EQ(levelShown(ch), QStringLiteral("50")) << ch;
        const QRect box = view->display().widgetRectForBox(view->display().channelBoxes()[size_t(ch - 1)]);
        EXPECT_TRUE(regionHasColour(picture, levelRegion(box), raised)) << ch;
    }
    EXPECT_EQ(levelShown(11), QStringLiteral("0"));
    EXPECT_FALSE(regionHasColour(picture, levelRegion(view->display().widgetRectForBox(view->display().channelBoxes()[10])), raised));

    bool received = false;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!received && std::chrono::steady_clock::now() < deadline) {
        // A short wait for each packet lets the loop look at its deadline again even when nothing
        // arrives.
        const qint64 n = receiver.receive(packet.data(), packet.size(), 200ms, nullptr);
        // Needs the 18 header bytes and the 11 slots read below; a negative result from a timeout
        // is skipped here too. The 8 compared bytes include the zero that ends "Art-Net", and 0x50
        // is the high byte of the opcode for DMX data.
        if (n < 18 + 11 || std::memcmp(packet.data(), "Art-Net", 8) != 0 || quint8(packet[9]) != 0x50)
            continue;
        // A packet the loop sent before the command ran may still be in flight.
        if (quint8(packet[18]) != 128)
            continue;
        received = true;
        // Level 50 of 100 is 127.5 on the 0-255 scale and goes out as 128. The cast matters
        // because a signed char would read 128 as -128.
        for (int slot = 0; slot < 10; ++slot)
            EXPECT_EQ(quint8(packet[18 + slot]), 128) << slot + 1;
        EXPECT_EQ(quint8(packet[18 + 10]), 0);
    }
    EXPECT_TRUE(received);
}

TEST_F(CueViewTest, ClicksAndDragsSelectChannels)
{
    // A click at the centre of a box selects its channel; a second plain
    // click leaves it selected, a Shift-click takes it away again.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centreOf(7));
    EXPECT_TRUE(highlighted(7));
    EXPECT_EQ(window->commandField()->text(), QStringLiteral("7"));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centreOf(7), 300);
    EXPECT_TRUE(highlighted(7));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, centreOf(7), 300);
    EXPECT_FALSE(highlighted(7));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centreOf(3), 300);
    EXPECT_TRUE(highlighted(3));

    // A click between the boxes clears the command line and the selection.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2), 300);
    EXPECT_EQ(window->commandField()->text(), QString());
    EXPECT_FALSE(highlighted(3));

    // A drag adds each box it crosses, once the pointer has been down 0.25 s.
    const auto send = [&](QEvent::Type type, qint64 channel, Qt::MouseButtons buttons, quint64 time) {
        const QPointF at = centreOf(channel);
        QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        // Times are in milliseconds and set by hand, so the test need not wait: 10100 is 0.1 s
        // after the press, 10300 is 0.3 s.
        event.setTimestamp(time);
        QCoreApplication::sendEvent(view, &event);
    };
    send(QEvent::MouseButtonPress, 11, Qt::LeftButton, 10000);
    send(QEvent::MouseMove, 12, Qt::LeftButton, 10100);
    EXPECT_FALSE(highlighted(12)) << "too soon after the press";
    // The same box again: the early move must not have marked it as already crossed.
    send(QEvent::MouseMove, 12, Qt::LeftButton, 10300);
    send(QEvent::MouseMove, 13, Qt::LeftButton, 10400);
    // For a release, the buttons argument holds those still down afterwards, hence none.
    send(QEvent::MouseButtonRelease, 13, Qt::NoButton, 10500);
    EXPECT_TRUE(highlighted(11));
    EXPECT_TRUE(highlighted(12));
    EXPECT_TRUE(highlighted(13));
    EXPECT_EQ(window->commandField()->text(), QStringLiteral("11&12&13"));
}

TEST_F(CueViewTest, AStoredCustomLayoutIsHitWhereItsBoxesAre)
{
    // The show's configuration holds channel 40 alone at the top left, and
    // a box past the show's channels, which is ignored.
    QZDisplayConfig &config = *show->document().currentDisplayConfig();
    // The view's height in layout units, without the zoom. Box y runs upwards: at a height of 600
    // the boxes span 540 to 575, which is 25 below the top edge.
    const double height = view->height() / config.zoom();
    config.setChannelDisplayMode(QZDisplayConfig::kCustomLayoutFlag);
    config.setChannelBoxes(QZDisplayConfig::ChannelBoxes{
        std::make_shared<QZChannelBox>(40, QRectF(10, height - 60, 40, 35)),
        std::make_shared<QZChannelBox>(4000, QRectF(100, height - 60, 40, 35))});
    config.setChannelBoxesHeight(height);
    show->updateCueDisplay();
    // The box for channel 4000 stays in the layout; it is the click on it that finds no channel.
    ASSERT_EQ(view->display().channelBoxes().size(), 2u);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->display().widgetRectForBox(view->display().channelBoxes()[0]).center());
    EXPECT_TRUE(highlighted(40));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->display().widgetRectForBox(view->display().channelBoxes()[1]).center(), 300);
    EXPECT_EQ(window->commandField()->text(), QString()) << "nothing valid hit: the line is cleared";
}

TEST_F(CueViewTest, DoubleClickTogglesTheLevelWhenThePreferenceSaysSo)
{
    CTUserDefaults::standardUserDefaults().setIntegerForKey(2, QString::fromLatin1(QZCueView::kDoubleClickModeKey));
    // mouseDClick sends a complete first click before the double-click event, so selection and
    // toggle are both exercised.
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, centreOf(5));
    EXPECT_TRUE(highlighted(5)) << "the first click of the pair selects";
    EXPECT_EQ(levelShown(5), QStringLiteral("FL"));
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, centreOf(5), 400);
    EXPECT_EQ(levelShown(5), QStringLiteral("0"));
    show->document().undoManager().undo();
    // Two toggles went 0, FL, 0. Undoing only the second gives FL; had both shared one step, the
    // level would read 0.
    EXPECT_EQ(levelShown(5), QStringLiteral("FL")) << "each toggle is one undo step";
}

TEST_F(CueViewTest, KeysOnTheDisplayGoToTheCommandLineAndTabAddsNothing)
{
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("12"));
    EXPECT_EQ(window->commandField()->text(), QStringLiteral("12"));
    QTest::keyClick(view, Qt::Key_Backspace);
    EXPECT_EQ(window->commandField()->text(), QStringLiteral("1"));
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(window->commandField()->text(), QStringLiteral("1"));
    QTest::keyClick(window->commandField(), Qt::Key_Escape);
    EXPECT_EQ(window->commandField()->text(), QString());
}

TEST_F(CueViewTest, ARefreshRepaintsOnlyTheBoxesThatChanged)
{
    // Paint everything once, then count what the next refresh asks to repaint.
    view->repaint();
    struct Regions : QObject
    {
        QRegion painted;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Adds up the regions of all paint events, since one refresh may be painted in
            // several.
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent *>(event)->region();
            // Returning false passes the event on, so the view still paints itself.
            return false;
        }
    } regions;
    // Installed after repaint(), which paints at once; otherwise that full paint would count and
    // box 20 would seem repainted.
    view->installEventFilter(&regions);
    const auto cue = show->document().currentCueForMode(0);
    show->document().setCueChannelSubindexLevel(cue, 2, 0, 30);
    show->updateCueDisplay();
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitFor([&] { return !regions.painted.isEmpty(); }));
    // Only the level changed: the lower part of the box, where it is written.
    const QRect level2 = view->display().widgetRectForBoxPart(1, QZChannelDisplay::kLowerPart);
    EXPECT_TRUE(regions.painted.contains(level2.center()));
    EXPECT_FALSE(regions.painted.contains(centreOf(20))) << "an unchanged box is not repainted";
    view->removeEventFilter(&regions);
}

} // namespace
} // namespace tessaline::test
