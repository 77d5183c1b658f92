/*
 * Checks that line and label annotations are drawn over the channel display and that clicks on
 * labels reach the command line. The fixture opens an untitled show in a window; annotation()
 * builds one annotation from named fields, and installAnnotations() applies them to the document
 * through a copy of its display list. pixelOf() turns layout points into the widget pixels that
 * the tests sample and click.
 */
#include "commandline/QZCommandLineController.h"
#include "document/QZCueDocument.h"
#include "document/QZDisplayAnnotation.h"
#include "document/QZDisplayConfig.h"
#include "document/QZDisplayConfigManager.h"
#include "foundation/CTXMLObject.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZFadeBufferManager.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueView.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QTest>

namespace tessaline::test {
namespace {

// A "g" element as a display configuration file holds it.
QZDisplayAnnotation::Ptr annotation(std::initializer_list<std::pair<const char *, QString>> fields)
{
    // Each pair becomes one child element of "g", with the field's name as the element name and
    // the value as its text.
    const auto g = CTXMLObject::objectWithIdent(QStringLiteral("g"));
    for (const auto &[name, value] : fields)
        g->addChildWithIdentData(QLatin1String(name), value);
    return QZDisplayAnnotation::displayAnnotationWithXMLObject(*g);
}

class QZCueViewAnnotationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTUserDefaults::standardUserDefaults().removePersistentDomain();
        // Set before the document opens, so that a show which looks up the shared manager finds
        // this one.
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        ASSERT_TRUE(shows.openUntitledDocument());
        show = shows.showAt(0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(show->mainWindow()));
        view = show->cueView();
        show->mainWindow()->resize(900, 900);
        show->updateCueDisplay();
    }
    void TearDown() override
    {
        // Documents close while the shared manager is still set; the pointer is cleared afterwards
        // because manager dies with the fixture.
        shows.closeAllDocuments();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    // Installs annotations in a copy of the show's current configuration.
    void installAnnotations(const QZDisplayConfig::Annotations &annotations)
    {
        // The changes go into a copy, and the document takes them over in one step through
        // applyDisplayConfigurations().
        auto list = show->document().userDisplayManager()->copy();
        list->currentDisplayConfig()->setAnnotations(annotations);
        // Full red and blue without green gives exactly 255, 0, 255, so a pixel can be compared
        // without a tolerance.
        list->currentDisplayConfig()->setColorForGraphicDisplay(CTColor::colorWithCalibratedRed(1, 0, 1));
        show->document().applyDisplayConfigurations(list);
        show->updateCueDisplay();
    }
    // A point of the layout (y upwards) in the view's pixels.
    QPoint pixelOf(double x, double y) const
    {
        const double z = view->display().zoom();
        // Widget pixels count downwards, so y is taken from the frame height: at zoom 1 and a
        // height of 400, layout y 12 is pixel row 388.
        return QPointF(x * z, view->display().frameSize().height() - y * z).toPoint();
    }

    // Declared before shows, so it outlives the windows when the fixture is destroyed.
    QZFadeBufferManager manager{false};
    QZShowWindows shows;
    QZShowWindowController *show = nullptr;
    QZCueView *view = nullptr;
};

TEST_F(QZCueViewAnnotationsTest, LinesAreDrawnOverTheDisplayInTheGraphicColour)
{
    installAnnotations({annotation({{"t", "1"}, {"x", "10"}, {"y", "12"}, {"ex", "300"}, {"ey", "12"}, {"sw", "5"}})});
    ASSERT_EQ(view->display().channelBoxForPoint(pixelOf(150, 12)), nullptr) << "the line lies below the boxes";
    const QImage picture = view->grab().toImage();
    EXPECT_EQ(picture.pixelColor(pixelOf(150, 12)).rgb(), QColor(255, 0, 255).rgb());
    // This point is 18 layout units above the line, well clear of its width, so the colour must be
    // absent.
    EXPECT_NE(picture.pixelColor(pixelOf(150, 30)).rgb(), QColor(255, 0, 255).rgb());
}

// A click on a label: its text picks the channels of the groups that contain
// it; a command label types its command (here one that runs at once); off every label the line clears.
TEST_F(QZCueViewAnnotationsTest, ClickedLabelsSelectGroupsOrTypeTheirCommand)
{
    // The label text "front" differs from this group name in case and is only a part of it, yet
    // has to match.
    show->document().channelsSetup()->channelTemplateForNumber(3)->parts().first()->setGroup(QStringLiteral("Front wash"));
    installAnnotations({annotation({{"t", "2"}, {"x", "10"}, {"y", "10"}, {"s", "front"}}),
                        annotation({{"t", "2"}, {"x", "200"}, {"y", "10"}, {"s", "Go to 40"}, {"cmd", "5@40"}})});
    QZCommandLineController *line = show->commandLine();

    // Clicks go 4 units right of and 3 above a label's x and y, which puts them on its text.
    QTest::mouseClick(view, Qt::LeftButton, {}, pixelOf(14, 13));
    EXPECT_TRUE(line->currentCommand().contains(QLatin1Char('3'))) << line->currentCommand().toStdString();

    line->clearCommandLine();
    QTest::mouseClick(view, Qt::LeftButton, {}, pixelOf(204, 13));
    // A two-digit level completes the command: it has run.
    show->updateCueDisplay();
    // Appearances count from 0, so index 4 is channel 5, the one the command "5@40" sets.
    EXPECT_EQ(view->display().appearances(view->display().channelBoxContext()).at(4).level, QStringLiteral("40"));
    // Puts a selection on the line again, so that the next click, between the two labels, has
    // something to clear.
    QTest::mouseClick(view, Qt::LeftButton, {}, pixelOf(14, 13));

    QTest::mouseClick(view, Qt::LeftButton, {}, pixelOf(150, 13));
    EXPECT_EQ(line->currentCommand(), QString()) << "no label there";
}

} // namespace
} // namespace tessaline::test
