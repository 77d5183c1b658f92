/*
 * Lays out, hit-tests and draws the channel display of a new show without a window. Options go in
 * first, then the boxes are made for a viewport, and only then are points looked up or pictures
 * drawn, since both rest on those boxes. Box frames count y upwards, so later rows have smaller y,
 * while widgetRectForBox gives the pixel rectangle used for hits and for reading images. The
 * appearances hold the text and attributes of the boxes, index for index, and are handed to the
 * drawing.
 */
#include "app/ChannelDisplayPicture.h"
#include "app/QZChannelDisplay.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTUserDefaults.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <vector>

namespace tessaline::test {
namespace {

// A new show (100 channels, patched one to one) laid out headless.
class ChannelDisplayTest : public ::testing::Test
{
protected:
    // Preferences outlive a test, so they are cleared before the show is set up; settings left by
    // another test could otherwise change the result.
    void SetUp() override
    {
        CTUserDefaults::standardUserDefaults().removePersistentDomain();
        doc.windowControllerDidLoadNib();
    }
    // Starts from default options on each call, so flags from an earlier layout do not carry over.
    void layout(qint64 flags, QSizeF viewport = QSizeF(600, 400))
    {
        QZChannelDisplayOptions options;
        options.channelDisplayMode = flags;
        display.setOptions(options);
        display.createChannelBoxesForViewport(viewport);
    }
    // Null when the channel has no box, as for an unpatched one that is hidden. The pointer goes
    // into the display's current boxes, so look it up again after a new layout.
    const QZChannelBox *boxFor(qint64 channel) const
    {
        for (const QZChannelBox &box : display.channelBoxes())
            if (box.channel() == channel)
                return &box;
        return nullptr;
    }

    QZCueDocument doc;
    // Built from doc, so it has to be declared after it.
    QZChannelDisplay display{doc};
};

TEST_F(ChannelDisplayTest, CompactBoxesFillRowsOfTheViewportWidth)
{
    layout(0);
    const auto &boxes = display.channelBoxes();
    ASSERT_EQ(boxes.size(), 100u);
    // Twenty boxes fit: the last starts at 14 + 28 * 19 = 546, while a 21st would start at 574 and
    // run past the 600 of the viewport.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(boxes[size_t(i)].frame().x(), 14 + 28 * i) << i + 1;
        EXPECT_EQ(boxes[size_t(i)].frame().y(), boxes[0].frame().y());
    }
    // The top row starts at 361. With 35 for the box and 2 above it, this gives the frame height
    // of 398 checked below, not the viewport's 400.
    EXPECT_EQ(boxes[0].frame().y(), 400 - 2 - 2 - 35);
    EXPECT_EQ(boxes[20].frame().x(), 14);
    EXPECT_EQ(boxes[20].frame().y(), boxes[0].frame().y() - 35);
    EXPECT_EQ(display.frameSize(), QSizeF(600, 398));

    // The centre of each box, in widget pixels, hits that box.
    for (qint64 channel : {1, 20, 21, 77, 100}) {
        const QZChannelBox *hit = display.validChannelBoxForPoint(display.widgetRectForBox(*boxFor(channel)).center());
        ASSERT_TRUE(hit) << channel;
        EXPECT_EQ(hit->channel(), channel);
    }
    EXPECT_FALSE(display.channelBoxForPoint(QPointF(5, 5))) << "the margin holds no box";
}

TEST_F(ChannelDisplayTest, UnpatchedChannelsBreakOrLeaveSpaceAsTheFlagsSay)
{
    for (qint64 address : {25, 26, 27})
        doc.channelsSetup()->unpatchAddress(address);
    using O = QZChannelDisplayOptions;

    // Only patched channels, breaking at a run of unpatched ones: one new row.
    layout(O::kShowOnlyPatched | O::kBreakAtUnpatched);
    // The show is patched one to one, so three unpatched addresses hide channels 25 to 27 and
    // leave 97 boxes.
    EXPECT_EQ(display.channelBoxes().size(), 97u);
    EXPECT_FALSE(boxFor(26));
    EXPECT_EQ(boxFor(28)->frame().x(), 14);
    EXPECT_EQ(boxFor(28)->frame().y(), boxFor(24)->frame().y() - 35);

    // Leaving space: one empty (wide) box width for the run.
    layout(O::kShowOnlyPatched | O::kLeaveSpace);
    // Boxes are 29 apart here, still 20 to a row, so channel 24 is in column 3 of the second row,
    // counting from 0. Column 4 stays empty for all three missing channels, and channel 28 takes
    // column 5.
    EXPECT_EQ(boxFor(24)->frame().x(), 14 + 3 * 29);
    EXPECT_EQ(boxFor(28)->frame().x(), 14 + 5 * 29);
    EXPECT_EQ(boxFor(28)->frame().y(), boxFor(24)->frame().y());

    // Columns: the break goes to the half line instead of a new row.
    layout(O::kShowOnlyPatched | O::kBreakAtUnpatched | O::kColumns);
    EXPECT_EQ(boxFor(28)->frame().y(), boxFor(24)->frame().y());
    // Half of the 600 wide viewport is 300, where the second column begins.
    EXPECT_GE(boxFor(28)->frame().x(), 300);
}

TEST_F(ChannelDisplayTest, RowsBelowTheBottomMoveUpAndTheDisplayGrows)
{
    // A hundred boxes at 20 to a row make five rows of 35, far more than a height of 100 can hold.
    layout(0, QSizeF(600, 100));
    double lowest = 1e9;
    for (const QZChannelBox &box : display.channelBoxes())
        lowest = std::min(lowest, box.frame().y());
    // The lowest row is lifted to 20, which puts the top row at 20 + 4 * 35 = 160. Its upper edge
    // is 195, so the display becomes 197 high.
    EXPECT_EQ(lowest, 20);
    EXPECT_EQ(display.frameSize().height(), display.channelBoxes()[0].frame().bottom() + 2);
    EXPECT_GT(display.frameSize().height(), 100) << "taller than the viewport: it scrolls";
}

// Numbers over 99 in compact boxes are drawn whole at every zoom the window
// offers, each inside its own box (not "00 101 102 03" along a row).
TEST_F(ChannelDisplayTest, ThreeDigitChannelNumbersAreDrawnWhole)
{
    ASSERT_TRUE(doc.setUndoableNumberOfChannels(520));
    const QFontMetricsF metrics(display.fontForAttributes(0));
    for (const double zoom : {0.9, 1.0, 1.5}) {
        QZChannelDisplayOptions options;
        options.zoom = zoom;
        display.setOptions(options);
        display.createChannelBoxesForViewport(QSizeF(1366, 400));
        const auto looks = display.appearances(display.channelBoxContext());
        const auto &boxes = display.channelBoxes();
        ASSERT_EQ(looks.size(), 520u);
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(looks[i].number, QString::number(boxes[i].channel())) << "zoom " << zoom;
            EXPECT_LE(metrics.horizontalAdvance(looks[i].number), boxes[i].frame().width() - 1)
                << qPrintable(looks[i].number) << " at zoom " << zoom;
        }
    }
}

TEST_F(ChannelDisplayTest, ACustomLayoutIsRecordedOnlyFromIntensity)
{
    // Subindex 0 is intensity. With another subindex current, asking for a custom layout must
    // store nothing.
    doc.setCurrentSubindex(1);
    layout(QZChannelDisplayOptions::kCustomLayout);
    EXPECT_TRUE(display.storedChannelBoxes().empty());
    doc.setCurrentSubindex(0);
    layout(QZChannelDisplayOptions::kCustomLayout);
    ASSERT_EQ(display.storedChannelBoxes().size(), 100u);

    // Once stored, the layout is shown as it is, whatever the viewport.
    std::vector<QZChannelBox> moved = display.storedChannelBoxes();
    moved[0].setFrame(QRectF(300, 50, 29, 35));
    display.setStoredChannelBoxes(moved, display.storedChannelBoxesHeight());
    // Called directly rather than through layout(), so the custom flag set above stays in force
    // while only the viewport changes.
    display.createChannelBoxesForViewport(QSizeF(900, 300));
    EXPECT_EQ(display.channelBoxes()[0].frame(), QRectF(300, 50, 29, 35));
    layout(0);
    EXPECT_TRUE(display.storedChannelBoxes().empty()) << "the automatic layout drops the stored one";
}

TEST_F(ChannelDisplayTest, PicturesWriteLevelsInEachLevelMode)
{
    doc.setCueChannelSubindexLevel(doc.currentCueForMode(0), 1, 0, 100);
    QZChannelDisplayOptions options;
    QImage pictures[3];
    for (qint64 mode : {0, 1, 2}) {
        options.levelDisplayMode = mode;
        display.setOptions(options);
        display.createChannelBoxesForViewport(QSizeF(600, 400));
        const auto looks = display.appearances(display.channelBoxContext());
        // One full level written three ways: as FL, as hexadecimal ff and as decimal 255.
        EXPECT_EQ(looks[0].level, QStringList({"FL", "ff", "255"})[mode]);
        EXPECT_EQ(looks[0].levelAttributes, 9);
        pictures[mode] = display.renderImage();
        ASSERT_EQ(pictures[mode].size(), QSize(600, 398));
    }
    const QRect box = display.widgetRectForBox(display.channelBoxes()[0]);
    // The level is written in the lowest 16 pixels of a box, so the number above it cannot affect
    // the counts or comparisons.
    const QRect level(box.left(), box.bottom() - 16, box.width(), 16);
    int raisedPixels[3] = {};
    for (int mode = 0; mode < 3; ++mode)
        for (int y = level.top(); y <= level.bottom(); ++y)
            for (int x = level.left(); x <= level.right(); ++x) {
                const QColor p = pictures[mode].pixelColor(x, y);
                // Counts clearly blue pixels with wide margins, because smoothed text edges blend
                // with the background.
                raisedPixels[mode] += p.blue() > 150 && p.red() < 90 && p.green() < 90;
            }
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_GT(raisedPixels[mode], 3) << "mode " << mode << " draws its level in the raised colour";
    EXPECT_NE(pictures[0].copy(level), pictures[1].copy(level));
    EXPECT_NE(pictures[1].copy(level), pictures[2].copy(level));
    // Channel 2, level 0, is static: its level is drawn in the static colour.
    const QRect box2 = display.widgetRectForBox(display.channelBoxes()[1]);
    // Looks for clearly green pixels in the same lower strip of the second box; one is enough.
    bool staticDrawn = false;
    for (int y = box2.bottom() - 16; y <= box2.bottom(); ++y)
        for (int x = box2.left(); x <= box2.right(); ++x) {
            const QColor p = pictures[0].pixelColor(x, y);
            staticDrawn = staticDrawn || (p.green() > 150 && p.red() < 90 && p.blue() < 90);
        }
    EXPECT_TRUE(staticDrawn);

    // The web picture is a JPEG of the display's size, also drawn without a view.
    const QImage web = QImage::fromData(display.webDisplayData(), "JPEG");
    // JPEG changes pixel values, so only the size is compared here.
    EXPECT_EQ(web.size(), QSize(600, 398));
    const QImage headless = QImage::fromData(channelDisplayJPEG(doc, nullptr, options, QSizeF(600, 400)), "JPEG");
    EXPECT_EQ(headless.size(), QSize(600, 398));
    // The loop left options in mode 2, so the picture drawn without a view must match the third
    // one.
    EXPECT_EQ(channelDisplayImage(doc, nullptr, options, QSizeF(600, 400)).copy(level), pictures[2].copy(level));
}

// A fade step repaints the boxes' levels: the repaint draws only the lower
// parts (the numbers of the next row stay as they are) and leaves the same
// picture as drawing everything anew.
TEST_F(ChannelDisplayTest, RepaintingTheLevelsDrawsOnlyThemAndMatchesAFullDrawing)
{
    layout(0);
    const auto cue = doc.currentCueForMode(0);
    // Holds the show at its starting levels. The loop below then gives channels 1 to 100 the
    // levels 1 to 100, so every box has something to repaint.
    QImage picture(display.frameSize().toSize(), QImage::Format_RGB32);
    {
        QPainter painter(&picture);
        display.draw(painter);
    }
    for (qint64 channel = 1; channel <= 100; ++channel)
        doc.setCueChannelSubindexLevel(cue, channel, 0, float(channel % 101));
    const auto looks = display.appearances(display.channelBoxContext());
    QRegion levels;
    for (size_t i = 0; i < display.channelBoxes().size(); ++i)
        levels += display.widgetRectForBoxPart(i, QZChannelDisplay::kLowerPart);
    std::vector<quint8> drawn;
    {
        QPainter painter(&picture);
        // The clip would hide anything painted outside the levels, so the picture alone could not
        // show needless work; the parts reported in drawn do.
        painter.setClipRegion(levels);
        display.drawRegion(painter, levels, looks, drawn);
    }
    ASSERT_EQ(drawn.size(), size_t(100));
    for (size_t i = 0; i < drawn.size(); ++i)
        EXPECT_EQ(drawn[i], QZChannelDisplay::kLowerPart) << "box " << i + 1;
    // A new QImage has undefined pixels, so the comparison also needs the full drawing to cover
    // the whole picture.
    QImage fresh(picture.size(), QImage::Format_RGB32);
    {
        QPainter painter(&fresh);
        // Uses the same appearances as the partial repaint, so a difference can only come from the
        // way of drawing.
        display.draw(painter, QRectF(), looks);
    }
    EXPECT_EQ(picture, fresh);
}

} // namespace
} // namespace tessaline::test
