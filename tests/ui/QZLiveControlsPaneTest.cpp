#include "ui/PlaybackPanesFixture.h"
#include "ui/Screenshot.h"

#include "document/QZCueDocWindowAttributes.h"
#include "document/QZLiveScene.h"
#include "document/QZLiveScenes.h"
#include "cues/QZLiveCue.h"
#include "playback/QZDisplayRefresh.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZLiveController.h"
#include "playback/QZOutputReadiness.h"
#include "app/playback/QZLiveScenesTableModel.h"
#include "platform/CTError.h"
#include "platform/CTUndoManager.h"
#include "ui/playback/QZFadersView.h"
#include "ui/CTKeyControlView.h"
#include "ui/playback/QZLiveControlsPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTemporaryDir>

#include <cmath>

namespace tessaline::test {
namespace {

class LiveControlsPane : public PlaybackPanesFixture
{
protected:
    void SetUp() override
    {
        PlaybackPanesFixture::SetUp();
        pane = show->playbackPanes()->liveControls();
        ASSERT_TRUE(pane);
        live = &show->playback()->liveController();
    }
    // Types the next cue into the GO field and runs GO from the button.
    void goTo(const QString &number)
    {
        pane->goCueField()->setFocus();
        pane->goCueField()->selectAll();
        QTest::keyClicks(pane->goCueField(), number);
        QTest::keyClick(pane->goCueField(), Qt::Key_Return);
        QTest::mouseClick(pane->goButton(), Qt::LeftButton);
    }
    // Each user action is one undo step: the undo group of an event closes
    // when the event loop comes round again.
    static void endOfEvent() { QCoreApplication::processEvents(); }
    // Waits until the slot (from 1) of universe 0 is within one step of the level.
    bool waitForSlotNear(int slot, int level)
    {
        return waitFor([&] {
            // The newest packet waiting counts: older ones carry older levels.
            std::array<char, 1024> packet{};
            for (int read = 0; read < 1000; ++read) {
                const qint64 n = receiver.receive(packet.data(), packet.size(), std::chrono::milliseconds(read ? 1 : 10), nullptr);
                if (n <= 0)
                    break;
                if (const auto value = artDmxSlot(packet.data(), n, slot, 0))
                    lastSlotSeen = *value;
            }
            return lastSlotSeen >= 0 && std::abs(lastSlotSeen - level) <= 1;
        });
    }
    int lastSlotSeen = -1;
    QZLiveControlsPane *pane = nullptr;
    QZLiveController *live = nullptr;
};

// The GO button is the command line's GO: the same controller starts the
// fade, which reaches the wire, and the running cue shows in the pane.
TEST_F(LiveControlsPane, GoButtonFadesToTheTypedCueOnTheWire)
{
    makeCue(*doc().cues(), 1, 1, 10, 50);
    makeCue(*doc().cues(), 2, 11, 12, 100);
    // GOs follow each other faster than the double-GO guard allows.
    CTUserDefaults::standardUserDefaults().setBoolForKey(false, QStringLiteral("no_double_go"));
    live->windowDidBecomeKey();
    QTest::mouseClick(pane->quickModeBox(), Qt::LeftButton, Qt::NoModifier, QPoint(6, pane->quickModeBox()->height() / 2));
    EXPECT_TRUE(live->quickmode()) << "quick mode: the fade takes no time";

    goTo(QStringLiteral("1"));
    EXPECT_TRUE(waitForSlot(1, 128));
    EXPECT_TRUE(waitForSlot(10, 128));
    EXPECT_TRUE(waitFor([&] { return pane->runningCueField()->text() == QStringLiteral("1"); }));

    goTo(QStringLiteral("2"));
    EXPECT_TRUE(waitForSlot(12, 255));
    EXPECT_EQ(live->backStack(), QList<float>({1, 2}));
    // Back from the button runs the cue before.
    QTest::mouseClick(pane->backButton(), Qt::LeftButton);
    EXPECT_TRUE(waitForSlot(12, 0));
    EXPECT_TRUE(waitForSlot(10, 128));
}

// Until the outputs are on, the pane says so and its GO button is answered
// in the messages; once they are on, the button plays the cue.
TEST_F(LiveControlsPane, UntilTheOutputIsOnThePaneSaysSoAndGoWaits)
{
    // In no time: the GO's levels are whole on the wire in its first passes.
    auto cue = makeCue(*doc().cues(), 1, 1, 10, 50);
    cue->setUp(0);
    cue->setDown(0);
    QZOutputReadiness::setWaiting(true);
    EXPECT_TRUE(pane->outputWaitingLabel()->isVisibleTo(pane));
    EXPECT_TRUE(pane->outputWaitingLabel()->text().startsWith(QStringLiteral("Output is not on yet")));
    goTo(QStringLiteral("1"));
    EXPECT_TRUE(live->lastGoRefusal().contains(QLatin1String(QZOutputReadiness::kWaitingText)));
    EXPECT_FALSE(doc().liveCue()->isRunning());
    QZOutputReadiness::setWaiting(false);
    EXPECT_FALSE(pane->outputWaitingLabel()->isVisibleTo(pane));
    QTest::mouseClick(pane->goButton(), Qt::LeftButton);
    EXPECT_TRUE(waitForSlot(1, 128)) << live->lastGoRefusal().toStdString();
}

// A show read from its file opens ready to run: the GO field holds its first
// cue, and the GO button plays it onto the wire.
TEST_F(LiveControlsPane, AShowReadFromItsFileGoesToItsFirstCue)
{
    for (float number : {1.0f, 2.0f}) {
        auto cue = makeCue(*doc().cues(), number, number == 1 ? 1 : 11, number == 1 ? 10 : 12, 50);
        cue->setUp(0);
        cue->setDown(0);
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("saved.qzcues"));
    CTError error;
    ASSERT_TRUE(show->saveDocumentTo(path, QLatin1String(QZCueDocument::kShowFileType), &error))
        << error.localizedDescription.toStdString();
    shows.closeAllDocuments();
    ASSERT_TRUE(shows.openDocumentAtPath(path, &error)) << error.localizedDescription.toStdString();
    show = shows.showAt(0);
    ASSERT_TRUE(show);
    show->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(show->mainWindow()));
    pane = show->playbackPanes()->liveControls();
    live = &show->playback()->liveController();
    EXPECT_EQ(pane->goCueField()->text(), QStringLiteral("1"));

    QTest::mouseClick(pane->goButton(), Qt::LeftButton);
    EXPECT_TRUE(live->lastGoRefusal().isEmpty()) << live->lastGoRefusal().toStdString();
    EXPECT_TRUE(waitForSlot(1, 128));
    EXPECT_TRUE(waitForSlot(10, 128));
    EXPECT_TRUE(waitFor([&] { return pane->runningCueField()->text() == QStringLiteral("1"); }));
    EXPECT_TRUE(waitFor([&] { return pane->goCueField()->text() == QStringLiteral("2"); }));
}

TEST_F(LiveControlsPane, GrandMasterAtHalfHalvesTheIntensityBytes)
{
    makeCue(*doc().cues(), 1, 1, 4, 100);
    QTest::mouseClick(pane->quickModeBox(), Qt::LeftButton, Qt::NoModifier, QPoint(6, pane->quickModeBox()->height() / 2));
    goTo(QStringLiteral("1"));
    ASSERT_TRUE(waitForSlot(4, 255));

    QSlider *master = pane->masterSlider();
    EXPECT_EQ(master->value(), QZLiveControlsPane::kSliderScale);
    master->setFocus();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(master, Qt::Key_PageDown);
    EXPECT_FLOAT_EQ(show->playback()->masterLevel(), 0.5f);
    EXPECT_TRUE(waitForSlot(4, 128));

    // A master level set elsewhere comes back to the slider.
    show->playback()->setMasterLevel(0.25f);
    EXPECT_TRUE(waitFor([&] { return master->value() == QZLiveControlsPane::kSliderScale / 4; }));
}

TEST_F(LiveControlsPane, SceneButtonsRunTheirCueAndFollowTheScenes)
{
    makeCue(*doc().cues(), 7, 3, 3, 100);
    QZLiveScenes &scenes = doc().windowAttributes().scenes();
    for (const char *cue : {"7", "SUB-99"}) {
        auto scene = std::make_shared<QZLiveScene>();
        scene->setLabel(QStringLiteral("Scene %1").arg(QLatin1String(cue)));
        scene->setCueString(QLatin1String(cue));
        scenes.addSceneAtIndex(scene, scenes.count());
    }
    pane->refresh();
    const auto buttons = pane->sceneButtons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Scene 7"));
    EXPECT_LT(buttons[0]->y(), buttons[1]->y()) << "one column, top down";

    // A scene naming a missing sub does nothing; the cue's scene runs it.
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_TRUE(live->backStack().isEmpty());
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return live->backStack() == QList<float>({7}); }));
}

TEST_F(LiveControlsPane, SecondFaderFollowsItsModeAndAtZeroOffersTheManualGo)
{
    QSlider *second = pane->secondSlider();
    EXPECT_EQ(pane->secondFaderModeBox()->currentText(), QStringLiteral("Manual"));
    second->setFocus();
    QTest::keyClick(second, Qt::Key_Home);
    EXPECT_FLOAT_EQ(live->manualFaderLevel(), 0);
    EXPECT_FALSE(pane->goButton()->isVisible());
    EXPECT_TRUE(pane->manualGoButton()->isVisible());

    // In subs master mode the slider shows and sets the subs master.
    pane->secondFaderModeBox()->setFocus();
    QTest::keyClick(pane->secondFaderModeBox(), Qt::Key_Down);
    EXPECT_EQ(live->secondFaderMode(), 1);
    EXPECT_EQ(second->value(), int(show->playback()->subsMasterLevel() * QZLiveControlsPane::kSliderScale));
    second->setFocus();
    QTest::keyClick(second, Qt::Key_PageDown);
    EXPECT_NEAR(show->playback()->subsMasterLevel(), 0.9, 1e-6);
    EXPECT_FLOAT_EQ(live->manualFaderLevel(), 0) << "the manual level is kept apart";
}

// Where the style draws the slider's handle, in the slider's coordinates.
QRect handleRect(const QSlider &slider)
{
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.upsideDown = slider.orientation() == Qt::Vertical ? !slider.invertedAppearance() : slider.invertedAppearance();
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
}

// A manual fade pulled by the second fader: the handle stays where the
// operator put it, and taking hold of it again moves the fade on from there.
TEST_F(LiveControlsPane, TheManualFaderShowsThePulledFadeAndMovesItOnSmoothly)
{
    makeCue(*doc().cues(), 1, 1, 1, 100);
    QSlider *second = pane->secondSlider();
    ASSERT_GE(second->height(), 80);
    second->setFocus();
    QTest::keyClick(second, Qt::Key_Home);
    ASSERT_FLOAT_EQ(live->manualFaderLevel(), 0);
    ASSERT_TRUE(pane->manualGoButton()->isVisible());
    QTest::mouseClick(pane->manualGoButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return doc().liveCue()->isRunning(); })) << live->lastGoRefusal().toStdString();

    // A click in the groove above the handle: one page up, a tenth of the fade.
    const QRect atZero = handleRect(*second);
    EXPECT_GT(atZero.center().y(), second->height() * 3 / 4) << "the handle is drawn at the bottom";
    const QWidget *mode = pane->secondFaderModeBox();
    EXPECT_FALSE(QRect(second->mapTo(pane, atZero.topLeft()), atZero.size())
                     .intersects(QRect(mode->mapTo(pane, QPoint()), mode->size())))
        << "the handle at 0 is not under the mode pop-up";
    QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, QPoint(atZero.center().x(), atZero.top() - 20));
    EXPECT_NEAR(live->manualFaderLevel(), 0.1, 1e-6);
    EXPECT_TRUE(waitForSlotNear(1, 26)) << "a tenth of the way to full: " << lastSlotSeen;
    QCoreApplication::processEvents();
    const QRect atTenth = handleRect(*second);
    EXPECT_EQ(second->value(), QZLiveControlsPane::kSliderScale / 10);
    EXPECT_LT(atTenth.center().y(), atZero.center().y());
    EXPECT_GT(atTenth.center().y(), second->height() * 3 / 4) << "drawn at the tenth, not at the top";

    // Taken by the handle and raised a little: the fade follows from where it was.
    QPoint at = atTenth.center();
    QTest::mousePress(second, Qt::LeftButton, Qt::NoModifier, at);
    for (int step = 0; step < 4; ++step) {
        at.ry() -= 2;
        QMouseEvent move(QEvent::MouseMove, at, second->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(second, &move);
        EXPECT_LT(live->manualFaderLevel(), 0.3) << "no jump on taking hold of the handle";
    }
    QTest::mouseRelease(second, Qt::LeftButton, Qt::NoModifier, at);
    const float level = live->manualFaderLevel();
    EXPECT_GT(level, 0.1f);
    EXPECT_LT(level, 0.3f);
    EXPECT_EQ(second->value(), int(std::lround(level * QZLiveControlsPane::kSliderScale)));
    EXPECT_TRUE(waitForSlotNear(1, int(std::lround(level * 255)))) << level << " on the wire: " << lastSlotSeen;
}

// A timed fade reports its progress from the output thread; the text reaches
// the pane by the throttled display refresh. With TESSALINE_PLAYBACK_SHOTS
// set to a folder, the panes are rendered there for the README.
TEST_F(LiveControlsPane, ARunningFadeShowsItsProgress)
{
    auto cue = makeCue(*doc().cues(), 1, 1, 12, 80);
    cue->setUp(30);
    cue->setDown(30);
    makeCue(*doc().cues(), 2, 13, 16, 60);
    for (const char *scene : {"1", "2"}) {
        auto s = std::make_shared<QZLiveScene>();
        s->setLabel(QStringLiteral("Cue %1").arg(QLatin1String(scene)));
        s->setCueString(QLatin1String(scene));
        doc().windowAttributes().scenes().addSceneAtIndex(s, doc().windowAttributes().scenes().count());
    }
    goTo(QStringLiteral("1"));
    EXPECT_TRUE(waitFor([&] { return !pane->runningFadeLabel()->text().isEmpty(); }));
    EXPECT_EQ(pane->runningCueField()->text(), QStringLiteral("1"));
    EXPECT_TRUE(doc().liveCue()->isRunning());

    if (const QString folder = qEnvironmentVariable("TESSALINE_PLAYBACK_SHOTS"); !folder.isEmpty()) {
        auto *faders = show->playbackPanes()->faders();
        faders->sliderAtIndex(0)->setValue(75 * QZFadersView::kSliderScale);
        faders->sliderAtIndex(1)->setValue(40 * QZFadersView::kSliderScale);
        EXPECT_TRUE(waitFor([&] { return pane->runningFadeLabel()->text() != QStringLiteral("0%"); }));
        show->updateCueDisplay();
        EXPECT_TRUE(pane->grab().save(folder + QStringLiteral("/live-controls.png")));
        EXPECT_TRUE(faders->grab().save(folder + QStringLiteral("/faders-pane.png")));
    }
}

// Stop ends the fade: "Finished:" stands alone, even when a report of the
// fade's progress sent before the Stop arrives after it.
TEST_F(LiveControlsPane, AfterStopNoProgressStandsBesideFinished)
{
    auto cue = makeCue(*doc().cues(), 1, 1, 12, 80);
    cue->setUp(30);
    cue->setDown(30);
    goTo(QStringLiteral("1"));
    ASSERT_TRUE(waitFor([&] { return !pane->runningFadeLabel()->text().isEmpty(); }));
    QTest::mouseClick(pane->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return pane->runningCueLabel()->text() == QStringLiteral("Finished:"); }));
    show->playback()->fadeProgress(); // the late report
    EXPECT_TRUE(live->runningFadeLabel().isEmpty()) << live->runningFadeLabel().toStdString();
    EXPECT_TRUE(waitFor([&] { return pane->runningFadeLabel()->text() == live->runningFadeLabel(); }));
    EXPECT_TRUE(pane->runningFadeLabel()->text().isEmpty()) << pane->runningFadeLabel()->text().toStdString();
    EXPECT_EQ(pane->runningCueLabel()->text(), QStringLiteral("Finished:"));
}

// Minimised, the pane leaves the fade's progress as it was; shown again, it
// catches up at once.
TEST_F(LiveControlsPane, AFadeNobodySeesIsNotRedrawnUntilTheWindowShows)
{
    auto cue = makeCue(*doc().cues(), 1, 1, 12, 80);
    cue->setUp(30);
    cue->setDown(30);
    goTo(QStringLiteral("1"));
    ASSERT_TRUE(waitFor([&] { return !pane->runningFadeLabel()->text().isEmpty(); }));
    QWidget *window = pane->window();
    window->showMinimized();
    ASSERT_TRUE(waitFor([&] { return window->isMinimized(); }));
    QCoreApplication::processEvents();
    const QString frozen = pane->runningFadeLabel()->text();
    // The fade moves on (its progress text changes) while the pane stays.
    ASSERT_TRUE(waitFor([&] { return live->runningFadeLabel() != frozen; }));
    show->playback()->displayRefresh().updateCueDisplaySimply();
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->runningFadeLabel()->text(), frozen);

    window->showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(waitFor([&] { return pane->runningFadeLabel()->text() != frozen; }));
}

// Scenes added in the table, one dragged above the other, then undone: the
// buttons follow each step, and a button runs its scene's cue.
TEST_F(LiveControlsPane, ScenesTableAddsReordersAndUndoes)
{
    makeCue(*doc().cues(), 1, 1, 1, 100);
    makeCue(*doc().cues(), 2, 2, 2, 100);
    QZLiveScenesTableModel *model = pane->scenesModel();
    CTUndoManager &undo = doc().undoManager();
    undo.removeAllActions();
    QTest::mouseClick(pane->addSceneButton(), Qt::LeftButton);
    endOfEvent();
    QTest::mouseClick(pane->addSceneButton(), Qt::LeftButton);
    endOfEvent();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("2.0"));
    const auto labels = [&] {
        QStringList texts;
        for (QPushButton *button : pane->sceneButtons())
            texts << button->text();
        return texts;
    };
    ASSERT_EQ(labels().size(), 2);

    // The second row dropped on the first, as the view does at the end of a drag.
    std::unique_ptr<QMimeData> dragged(model->mimeData({model->index(1, 0)}));
    model->dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, {});
    endOfEvent();
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("2.0"));
    EXPECT_EQ(labels(), QStringList({model->index(0, 0).data().toString(), model->index(1, 0).data().toString()}));

    // Rename in place, then undo the rename and the move.
    EXPECT_TRUE(model->setData(model->index(0, 0), QStringLiteral("Blue"), Qt::EditRole));
    endOfEvent();
    EXPECT_EQ(labels().first(), QStringLiteral("Blue"));
    undo.undo();
    undo.undo();
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("2.0"));

    QTest::mouseClick(pane->sceneButtons().at(1), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return live->backStack() == QList<float>({2}); }));

    // Delete takes the selected row.
    pane->scenesTable()->selectRow(0);
    QTest::mouseClick(pane->deleteSceneButton(), Qt::LeftButton);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("2.0"));
}

// Channels typed live are captured and kept through GO; the pane's Unmark
// releases them, so the next GO takes them to the cue's levels.
TEST_F(LiveControlsPane, UnmarkReleasesTheCapturedChannelsAtTheNextGo)
{
    makeCue(*doc().cues(), 1, 1, 2, 100);
    CTUserDefaults::standardUserDefaults().setBoolForKey(false, QStringLiteral("no_double_go"));
    live->windowDidBecomeKey();
    QTest::mouseClick(pane->quickModeBox(), Qt::LeftButton, Qt::NoModifier, QPoint(6, pane->quickModeBox()->height() / 2));
    doc().setModeToLive(true);
    QLineEdit *command = show->mainWindow()->commandField();
    QTest::keyClicks(command, QStringLiteral("3@50"));
    QTest::keyClick(command, Qt::Key_Return);
    ASSERT_TRUE(waitForSlot(3, 128));
    auto *captured = pane->findChild<QLabel *>(QStringLiteral("capturedLabel"));
    ASSERT_TRUE(captured);
    ASSERT_TRUE(waitFor([&] { return captured->text().startsWith(QStringLiteral("Captured: 1 channel")); }))
        << captured->text().toStdString();
    auto *unmark = pane->findChild<QPushButton *>(QStringLiteral("unmarkButton"));
    ASSERT_TRUE(unmark);
    EXPECT_TRUE(unmark->isVisible());
    saveScreenshot(*show->mainWindow(), "live-pane-unmark.png");

    QTest::mouseClick(unmark, Qt::LeftButton);
    EXPECT_TRUE(captured->text().isEmpty()) << captured->text().toStdString();
    EXPECT_FALSE(unmark->isVisible());
    EXPECT_TRUE(pane->keyControl()->hasFocus()) << "the live keys go on working";
    goTo(QStringLiteral("1"));
    EXPECT_TRUE(waitForSlot(1, 255));
    EXPECT_TRUE(waitForSlot(3, 0)) << "released: the cue's level, not the captured one";
}

} // namespace
} // namespace tessaline::test
