#include "playback/ShowFixture.h"
#include "common/WaitFor.h"

#include "document/QZCueDocWindowAttributes.h"
#include "ui/playback/QZEffectsWindow.h"
#include "ui/playback/QZSequencesWindow.h"
#include "ui/playback/QZStoredWindowFrame.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace tessaline::test {
namespace {

// The effects and sequences windows of a show, and the same show written and
// read back into a second one.
class StoredWindowFrames : public ::testing::Test
{
protected:
    void SetUp() override { QZFadeBufferManager::setSharedFadeBufferManager(&manager); }
    void TearDown() override
    {
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    static QZCueDocWindowAttributes &attributes(Show &show) { return show.doc.windowAttributes(); }
    // Opens the show's two windows, waiting until they are on screen and take moves.
    static std::pair<std::unique_ptr<QZEffectsWindow>, QZSequencesWindow *> open(Show &show, QWidget &owner)
    {
        auto effects = std::make_unique<QZEffectsWindow>(show.playback->effectList(), show.doc.undoManager());
        effects->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(effects.get()));
        QZSequencesWindow *sequences = &QZSequencesWindow::showSequencesWindow(*show.playback, owner);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sequences));
        drainEvents();
        return {std::move(effects), sequences};
    }
    static QRect screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
};

TEST_F(StoredWindowFrames, ConvertToAndFromTheShowFilesBottomLeftOrigin)
{
    const int bottom = QGuiApplication::primaryScreen()->geometry().bottom() + 1;
    const QRect frame = QZStoredWindowFrame::onScreenFrame(QPointF(100, 50), QSizeF(300, 200));
    EXPECT_EQ(frame, QRect(100, bottom - 250, 300, 200));
    EXPECT_EQ(QZStoredWindowFrame::storedLocation(frame), QPointF(100, 50));
}

// A window the show never kept a place for (a notes or sequences window
// never moved) opens in the middle of the screen, not in the corner over
// the show window's menus and controls; opening it stores nothing.
TEST_F(StoredWindowFrames, AWindowNeverPlacedOpensInTheMiddleOfTheScreen)
{
    Show show(clock, &manager);
    QWidget owner;
    auto [effects, sequences] = open(show, owner);
    ASSERT_LT(sequences->frameGeometry().width(), screen().width());
    EXPECT_NE(sequences->frameGeometry().topLeft(), screen().topLeft());
    EXPECT_TRUE(screen().contains(sequences->frameGeometry()));
    // Beside the window it was opened from (the one in front), never exactly over it.
    EXPECT_NE(sequences->frameGeometry().center(), effects->frameGeometry().center());
    EXPECT_EQ(attributes(show).sequencesWindowLocation().x(), QZCueDocWindowAttributes::kUnset);
    effects.reset();
    delete sequences;
}

// Moved and resized, the windows store their frames with the show (which is
// then changed); the show written and read again opens them there. Only
// opening them changes nothing.
TEST_F(StoredWindowFrames, TheWindowsReopenWhereTheShowHadThem)
{
    auto first = std::make_unique<Show>(clock, &manager);
    QWidget owner;
    auto opened = open(*first, owner);
    std::unique_ptr<QZEffectsWindow> &effects = opened.first;
    QZSequencesWindow *sequences = opened.second;
    EXPECT_FALSE(first->doc.isDocumentEdited()) << "opening is no change";
    EXPECT_EQ(attributes(*first).effectsWindowLocation().x(), QZCueDocWindowAttributes::kUnset);

    // Sizes the windows can take, and room on the screen for them.
    const QSize effectsSize = effects->minimumSizeHint() + QSize(10, 20);
    const QRect effectsFrame(QPoint(screen().left() + 30, screen().top() + 10), effectsSize);
    const QRect sequencesFrame(QPoint(40, 60), sequences->size());
    effects->resize(effectsFrame.size());
    effects->move(effectsFrame.topLeft());
    sequences->resize(sequencesFrame.size());
    sequences->move(sequencesFrame.topLeft());
    const QPointF effectsStored = QZStoredWindowFrame::storedLocation(effects->geometry());
    ASSERT_TRUE(waitFor([&] {
        return attributes(*first).effectsWindowLocation() == effectsStored
            && attributes(*first).sequencesWindowLocation()
                   == QZStoredWindowFrame::storedLocation(sequences->geometry());
    }));
    EXPECT_EQ(attributes(*first).effectsWindowSize(), QSizeF(effectsSize));
    EXPECT_TRUE(first->doc.isDocumentEdited());

    const QRect savedEffects = effects->geometry(), savedSequences = sequences->geometry();
    CTError error;
    const auto data = first->doc.dataOfTypeError(QLatin1String(QZCueDocument::kShowFileType), &error);
    ASSERT_TRUE(data);
    effects.reset();
    delete sequences;

    auto second = std::make_unique<Show>(clock, &manager);
    ASSERT_TRUE(second->doc.readFromDataOfTypeError(*data, QLatin1String(QZCueDocument::kShowFileType), &error));
    QWidget secondOwner;
    auto [effects2, sequences2] = open(*second, secondOwner);
    // The window manager's frame may shift a restored window by its margin.
    const QPoint margin = effects2->geometry().topLeft() - effects2->frameGeometry().topLeft();
    EXPECT_LE((effects2->geometry().topLeft() - savedEffects.topLeft()).manhattanLength(), margin.manhattanLength());
    EXPECT_EQ(effects2->size(), savedEffects.size());
    // Only its origin is kept: its bottom left, as the show counts it.
    EXPECT_LE((sequences2->geometry().topLeft() - savedSequences.topLeft()).manhattanLength(),
              margin.manhattanLength());
    effects2.reset();
    delete sequences2;
}

// A frame stored on a screen that is not there (or larger than the screen)
// opens on the main screen.
TEST_F(StoredWindowFrames, AFrameOffEveryScreenComesBackOntoTheScreen)
{
    const struct
    {
        QPointF location;
        QSizeF size;
    } cases[] = {
        {{5000, -3000}, {400, 300}},
        {{-2500, 4000}, {400, 300}},
        {{10, 10}, {5000, 4000}},
    };
    for (const auto &c : cases) {
        Show show(clock, &manager);
        attributes(show).setEffectsWindowLocation(c.location);
        attributes(show).setEffectsWindowSize(c.size);
        attributes(show).setSequencesWindowLocation(c.location);
        QWidget owner;
        auto [effects, sequences] = open(show, owner);
        // A window larger than the screen keeps its top left on it.
        for (const QWidget *window : {static_cast<QWidget *>(effects.get()), static_cast<QWidget *>(sequences)}) {
            const QRect area = window->geometry();
            EXPECT_TRUE(screen().contains(window->frameGeometry().topLeft())) << c.location.x() << "," << c.location.y();
            EXPECT_TRUE(screen().contains(area.center())) << c.location.x() << "," << c.location.y();
            EXPECT_LE(area.width(), screen().width());
            EXPECT_LE(area.height(), screen().height());
        }
        EXPECT_FALSE(show.doc.isDocumentEdited()) << "opening is no change";
        effects.reset();
        delete sequences;
    }
}

} // namespace
} // namespace tessaline::test
