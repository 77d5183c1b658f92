#include "ui/Screenshot.h"
#include "ui/ShowWindowFixture.h"

#include "app/TessalineAppDelegate.h"
#include "app/inspector/QZInspectorController.h"
#include "app/inspector/QZLightTuningController.h"
#include "cues/QZCue.h"
#include "cues/QZCueAction.h"
#include "cues/QZCueList.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocWindowAttributes.h"
#include "document/QZCueDocument.h"
#include "document/QZDisplayConfig.h"
#include "document/QZShowSettings.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZColorLibrary.h"
#include "patch/QZDMXTable.h"
#include "patch/QZDMXTableEntry.h"
#include "patch/QZSubchannel.h"
#include "platform/CTAttributedString.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "app/QZShowRemoteControl.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZCueView.h"
#include "ui/QZDarkView.h"
#include "ui/QZShowWindowController.h"
#include "ui/CTTextEntrySheet.h"
#include "ui/inspector/QZLightTuningView.h"
#include "ui/inspector/QZCueInspectorView.h"
#include "ui/inspector/QZInspectorPane.h"
#include "ui/inspector/InspectorTables.h"
#include "ui/inspector/QZXYControlView.h"
#include "ui/playback/QZCueActionEditSheet.h"
#include "ui/playback/QZLiveControlsPane.h"
#include "ui/playback/QZPlaybackPanes.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"
#include "cues/QZCueActions.h"
#include "app/inspector/QZActionRowsModel.h"

#include "TableEditing.h"
#include "app/AppTestSupport.h"
#include "common/WaitFor.h"
#include "remote/MIDITestSupport.h"
#include "remote/QZMIDIAction.h"
#include "remote/QZMIDIActions.h"
#include "remote/QZMIDIListener.h"
#include "remote/QZMIDIShowControl.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QComboBox>
#include <QPointer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QLineEdit>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QScreen>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>

#include <array>
#include <chrono>
#include <cstring>
#include <mutex>

namespace tessaline::test {
namespace {

using namespace std::chrono_literals;

// A new show in its window, sending Art-Net to a receiver on 127.0.0.1,
// with an RGB fixture on channel 1 (red, green, blue at addresses 201-203)
// and a moving light on channel 2 (pan, tilt).
class InspectorPaneTest : public ShowWindowFixture
{
protected:
    void SetUp() override
    {
        ShowWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        window = show->mainWindow();
        pane = window->findChild<QZInspectorPane *>();
        ASSERT_TRUE(pane);

        QZCueDocument &doc = show->document();
        // The running output pass reads the patch: edit it as the patch
        // window does, under the live-state lock and then the setup's own.
        std::lock_guard live(doc.liveStateLock());
        const auto setup = doc.channelsSetup();
        std::lock_guard<QZChannelsSetup> edit(*setup);
        qint64 address = 201;
        const std::pair<qint64, QList<std::pair<qint64, const char *>>> fixtures[] = {
            {1, {{23, "Red"}, {24, "Green"}, {25, "Blue"}}}, {2, {{2, "Pan"}, {4, "Tilt"}}}};
        for (const auto &[channel, parameters] : fixtures)
            for (const auto &[subindex, key] : parameters) {
                auto sc = setup->channelTemplateForNumber(channel)->subchannelForSubindexPartCreateKey(
                    subindex, 1, true, QLatin1String(key));
                sc->setKey(QLatin1String(key));
                sc->setAddress(address++);
            }
        doc.updateAllForChannelsSetup();
    }
    // The show file's text without the live output levels, which the
    // output loop keeps changing.
    QString showFile() const
    {
        return QString::fromUtf8(doc().xmlObject()->nsdataWithDocType(QString()))
            .remove(QRegularExpression(QStringLiteral("<outputstate[^<]*(</outputstate>|/>)")));
    }
    double level(qint64 channel, qint64 subindex) const
    {
        return doc().currentCueForMode(doc().displayMode())->levelForChannelSubindex(channel, subindex);
    }
    // Typed into the command field, as the operator highlights channels.
    void highlight(const QString &channels)
    {
        QLineEdit *field = window->commandField();
        field->setFocus();
        QTest::keyClicks(field, channels);
        drainEvents();
    }
    QZLightTuningView &channelTab() const { return *pane->channelTabView(); }
    QZConsoleMainWindow *window = nullptr;
    QZInspectorPane *pane = nullptr;
};

TEST_F(InspectorPaneTest, TheInspectorSitsBelowTheChannelDisplayAndCollapses)
{
    ASSERT_EQ(window->centralWidget(), pane->upperSplitter());
    QSplitter *splitter = pane->splitter();
    ASSERT_EQ(pane->upperSplitter()->widget(1), splitter);
    EXPECT_EQ(splitter->widget(1), pane);
    EXPECT_GT(pane->mapTo(window, QPoint(0, 0)).y(), window->channelArea()->mapTo(window, QPoint(0, 0)).y());
    // No stored position: the inspector opens at its standard height.
    EXPECT_EQ(pane->positionForMainSplitViewDivider(), QZInspectorTabs::kDefaultOpenHeight);
    EXPECT_TRUE(pane->canHideInspector());
    pane->toggleInspector();
    EXPECT_FALSE(pane->canHideInspector());
    EXPECT_EQ(pane->positionForMainSplitViewDivider(), 0);
    // Asking for a tab opens the inspector on it.
    pane->showTab(QZInspectorTabs::ChannelControls);
    EXPECT_TRUE(pane->canHideInspector());
    EXPECT_EQ(pane->tabWidget()->currentWidget(), pane->channelTabView());

    // Each tab renders; with TESSALINE_INSPECTOR_TABS_DIR set, the pictures are kept there.
    const QString dir = qEnvironmentVariable("TESSALINE_INSPECTOR_TABS_DIR");
    for (int tab = 0; tab < QZInspectorTabs::TabCount; ++tab) {
        pane->showTab(tab);
        EXPECT_EQ(doc().settings().selectedTab(), tab) << "the show keeps the tab";
        const QImage picture = pane->grab().toImage();
        EXPECT_FALSE(picture.isNull()) << tab;
        if (!dir.isEmpty())
            picture.save(QStringLiteral("%1/inspector-tab-%2.png").arg(dir).arg(tab));
    }
}

// Hue 240, saturation 100 chosen in the colour well of an RGB fixture: blue
// at full, red and green out, on the wire, and one undo puts it back.
TEST_F(InspectorPaneTest, AColourFromTheWellSetsTheFixturesLevelsInOneUndo)
{
    ASSERT_TRUE(doc().liveMode()) << "a new show opens live: levels go out at once";
    highlight(QStringLiteral("1>4"));
    ASSERT_TRUE(doc().channelsSetup()->highlightForChannelAtNumber(1));
    pane->showTab(QZInspectorTabs::ChannelControls);
    ASSERT_TRUE(waitFor([&] { return channelTab().controller().hasSubindex(25); }));
    const QString before = QString::number(level(1, 23)) + QString::number(level(1, 24));

    QTest::mouseClick(channelTab().colorWell(), Qt::LeftButton);
    auto *dialog = channelTab().findChild<QColorDialog *>(QStringLiteral("colorWellDialog"));
    ASSERT_TRUE(dialog);
    dialog->setCurrentColor(QColor::fromHsvF(240.0f / 360.0f, 1.0f, 1.0f));
    dialog->accept();

    EXPECT_NEAR(level(1, 23), 0, 0.5);
    EXPECT_NEAR(level(1, 24), 0, 0.5);
    EXPECT_NEAR(level(1, 25), 100, 0.5);
    EXPECT_TRUE(nextPacketCarries(203, 255)) << "blue at full on the wire";
    EXPECT_TRUE(nextPacketCarries(201, 0));
    ASSERT_TRUE(waitFor([&] { return channelTab().colorWell()->isEnabled(); }));
    const QColor shown = channelTab().colorWell()->palette().color(QPalette::Button);
    EXPECT_GT(shown.blue(), 200);
    EXPECT_LT(shown.red(), 60);

    EXPECT_EQ(doc().undoManager().undoActionName(), QStringLiteral("Set Colour"));
    doc().undoManager().undo();
    EXPECT_NEAR(level(1, 25), 0, 0.5) << "one undo takes the whole colour back";
    EXPECT_EQ(QString::number(level(1, 23)) + QString::number(level(1, 24)), before);
    EXPECT_TRUE(nextPacketCarries(203, 0));
}

// A drag of the intensity slider sets the highlighted channels on every
// move, and one undo takes the whole drag back.
TEST_F(InspectorPaneTest, ASliderDragIsOneUndoStep)
{
    highlight(QStringLiteral("3>5"));
    pane->showTab(QZInspectorTabs::ChannelControls);
    QSlider *slider = channelTab().levelSlider();
    ASSERT_TRUE(waitFor([&] { return slider->isEnabled(); }));
    slider->setSliderDown(true);
    for (int value : {100, 300, 500, 750})
        slider->setValue(value);
    slider->setSliderDown(false);
    for (qint64 ch : {3, 4, 5})
        EXPECT_NEAR(level(ch, 0), 75, 0.01) << ch;
    EXPECT_EQ(level(6, 0), 0);
    EXPECT_TRUE(nextPacketCarries(4, 191));

    doc().undoManager().undo();
    for (qint64 ch : {3, 4, 5})
        EXPECT_EQ(level(ch, 0), 0) << ch;
    EXPECT_FALSE(doc().undoManager().canUndo());
}

// A level typed into the table: "fl" is full; a number outside 0-100 is
// refused and the old level shows again.
TEST_F(InspectorPaneTest, TypedLevelsInTheTable)
{
    highlight(QStringLiteral("3"));
    pane->showTab(QZInspectorTabs::ChannelControls);
    QTableView *table = channelTab().table();
    ASSERT_TRUE(waitFor([&] { return table->model()->rowCount() == 1; }));
    const auto typeLevel = [&](const QString &text) {
        const QModelIndex cell = table->model()->index(0, 1);
        table->setCurrentIndex(cell);
        table->edit(cell);
        QWidget *editor = table->focusWidget();
        ASSERT_TRUE(qobject_cast<QLineEdit *>(editor));
        qobject_cast<QLineEdit *>(editor)->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        drainEvents();
    };
    typeLevel(QStringLiteral("fl"));
    EXPECT_EQ(level(3, 0), 100);
    EXPECT_EQ(doc().undoManager().undoActionName(), QStringLiteral("Intensity Level"));
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), QStringLiteral("FL"));
    typeLevel(QStringLiteral("150"));
    EXPECT_EQ(level(3, 0), 100) << "refused";
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), QStringLiteral("FL"));
    typeLevel(QStringLiteral("-4"));
    EXPECT_EQ(level(3, 0), 100) << "refused";
    typeLevel(QStringLiteral("40"));
    EXPECT_NEAR(level(3, 0), 40, 0.01);
}

// The XY pad of a moving light: with the tilt row selected, sideways
// scrolling moves pan and upward scrolling tilt; at 100 it stays there.
TEST_F(InspectorPaneTest, ScrollingTheXYPadMovesPanAndTilt)
{
    highlight(QStringLiteral("2"));
    pane->showTab(QZInspectorTabs::ChannelControls);
    QZLightTuningController &controller = channelTab().controller();
    ASSERT_TRUE(waitFor([&] { return controller.hasSubindex(4); }));
    channelTab().table()->selectRow(int(controller.levelList().indexForSubindex(4)));
    QZXYControlView *pad = channelTab().xyControlView();
    pad->setReverseScrollSource([] { return false; });
    const auto scroll = [&](QPoint pixels, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWheelEvent event(QPointF(10, 10), pad->mapToGlobal(QPointF(10, 10)), pixels, pixels * 2, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pad, &event);
        drainEvents();
    };
    scroll(QPoint(-30, 0));
    EXPECT_NEAR(level(2, 2), 30, 0.01) << "pan";
    EXPECT_EQ(level(2, 4), 0) << "tilt";
    scroll(QPoint(0, 80));
    EXPECT_NEAR(level(2, 4), 80, 0.01);
    scroll(QPoint(0, 50));
    EXPECT_NEAR(level(2, 4), 100, 0.01);
    EXPECT_EQ(pad->ypercent(), 100);
    // Fine steps: a delta of 10 moves 0.5.
    channelTab().coarseFineControl()->setCurrentIndex(1);
    scroll(QPoint(-10, 0));
    EXPECT_NEAR(level(2, 2), 30.5, 0.01);
    EXPECT_TRUE(nextPacketCarries(205, 255)) << "tilt at full on the wire";

    // With the pan row selected the axes swap: sideways moves tilt.
    channelTab().coarseFineControl()->setCurrentIndex(0);
    channelTab().table()->selectRow(int(controller.levelList().indexForSubindex(2)));
    EXPECT_NEAR(pad->xpercent(), 100, 0.01) << "the pad shows tilt across";
    scroll(QPoint(20, 0));
    EXPECT_NEAR(level(2, 4), 80, 0.01);
    EXPECT_NEAR(level(2, 2), 30.5, 0.01);
}

// An OSC controller bound to "CCPan" reaches the channel controls of the
// show's window, and brings the tab forward when the preference asks.
TEST_F(InspectorPaneTest, ChannelControlCommandsFromRemoteControlSetTheHighlightedChannels)
{
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("oscmidi_always_live"));
    highlight(QStringLiteral("2"));
    pane->showTab(QZInspectorTabs::CueInfo);
    ASSERT_TRUE(waitFor([&] { return channelTab().controller().hasSubindex(2); }));
    show->remoteControl()->commandLineAdapter().channelControlCommand(QStringLiteral("CCPan"), 40);
    EXPECT_EQ(pane->tabWidget()->currentIndex(), int(QZInspectorTabs::ChannelControls));
    EXPECT_TRUE(waitFor([&] { return level(2, 2) == 40; }));
    EXPECT_TRUE(nextPacketCarries(204, 102));
    EXPECT_TRUE(waitFor([&] { return channelTab().panSlider()->value() == 400; }));
}

// MIDI controllers bound to channel controls by the show's MIDI actions:
// bytes from the port move the intensity of the highlighted channel and the
// pan of the moving light, on the wire and on the sliders.
TEST_F(InspectorPaneTest, MIDIControllersBoundToChannelControlsMoveTheHighlightedChannels)
{
    auto input = std::make_shared<FakeMIDIInput::State>();
    QZMIDIListener::initSharedMIDIListenerWithChannelDeviceIDSource(1, 5, QStringLiteral("All"),
                                                                    std::make_unique<FakeMIDIInput>(input));
    struct Release
    {
        ~Release() { QZMIDIListener::releaseSharedMIDIListener(); }
    } release;
    for (const auto &[message, command] : {std::pair<const char *, const char *>{"cc-7", "CCIntensity"}, {"cc-8", "CCPan"}}) {
        auto action = show->remoteControl()->midi().actions().addNewMIDIAction();
        action->setupWithString(QLatin1String(message));
        action->setAction(QLatin1String(command));
    }
    const auto play = [&](const QByteArray &bytes) {
        playFromReceivingThread(*input, bytes);
        ASSERT_TRUE(waitFor([] { return QZMIDIListener::sharedQueueIsEmpty(); }));
        drainEvents();
    };
    highlight(QStringLiteral("3"));
    pane->showTab(QZInspectorTabs::ChannelControls);
    ASSERT_TRUE(waitFor([&] { return channelTab().levelSlider()->isEnabled(); }));
    play(midiBytes({0xB0, 7, 127}));
    EXPECT_TRUE(waitFor([&] { return level(3, 0) == 100; }));
    EXPECT_TRUE(nextPacketCarries(3, 255));
    EXPECT_TRUE(waitFor([&] { return channelTab().levelSlider()->value() == channelTab().levelSlider()->maximum(); }));
    play(midiBytes({0xB0, 7, 0}));
    EXPECT_TRUE(waitFor([&] { return level(3, 0) == 0; }));

    QTest::keyClick(window->commandField(), Qt::Key_Escape);
    window->commandField()->clear();
    highlight(QStringLiteral("2"));
    ASSERT_TRUE(waitFor([&] { return channelTab().controller().hasSubindex(2); }));
    play(midiBytes({0xB0, 8, 64}));
    EXPECT_TRUE(waitFor([&] { return std::abs(level(2, 2) - 50.39) < 0.05; })) << level(2, 2);
    EXPECT_EQ(level(3, 0), 0) << "no longer highlighted";
    EXPECT_TRUE(waitFor([&] { return channelTab().panSlider()->value() == 504; }));
}

// "Add…" beside the pad names the moving light's position; the popup then
// offers it and choosing it there sets pan and tilt back.
TEST_F(InspectorPaneTest, APositionAddedByNameIsOfferedInThePopup)
{
    highlight(QStringLiteral("2"));
    pane->showTab(QZInspectorTabs::ChannelControls);
    QZLightTuningController &controller = channelTab().controller();
    ASSERT_TRUE(waitFor([&] { return controller.hasSubindex(2); }));
    controller.setSubindexLevelUpdate(2, 20, true);
    controller.setSubindexLevelUpdate(4, 60, true);
    drainEvents();
    QTest::mouseClick(channelTab().addPositionDefinedValueButton(), Qt::LeftButton);
    CTTextEntrySheet *sheet = nullptr;
    ASSERT_TRUE(waitFor([&] {
        sheet = window->findChild<CTTextEntrySheet *>();
        return sheet && sheet->isVisible();
    }));
    sheet->inputField()->setText(QStringLiteral("Downstage"));
    sheet->accept();

    controller.setSubindexLevelUpdate(2, 90, true);
    controller.setSubindexLevelUpdate(4, 10, true);
    drainEvents();
    channelTab().table()->selectRow(int(controller.levelList().indexForSubindex(2)));
    QComboBox *popup = channelTab().definedValuePopup();
    ASSERT_EQ(popup->count(), 1);
    EXPECT_TRUE(popup->itemText(0).contains(QStringLiteral("Downstage")));
    popup->activated(0);
    EXPECT_NEAR(level(2, 2), 20, 0.01);
    EXPECT_NEAR(level(2, 4), 60, 0.01);
}

// A position saved again under its name replaces that entry once the
// operator agrees: the popup offers one "Mark", and it gives the new levels.
TEST_F(InspectorPaneTest, APositionSavedAgainUnderItsNameReplacesIt)
{
    auto alerts = std::make_shared<ScriptedAlerts>();
    AlertPresenter::setCurrent(alerts);
    const auto restore = qScopeGuard([] { AlertPresenter::setCurrent(nullptr); });
    highlight(QStringLiteral("2"));
    pane->showTab(QZInspectorTabs::ChannelControls);
    QZLightTuningController &controller = channelTab().controller();
    ASSERT_TRUE(waitFor([&] { return controller.hasSubindex(2); }));
    const auto saveAs = [&](const QString &name) {
        QTest::mouseClick(channelTab().addPositionDefinedValueButton(), Qt::LeftButton);
        CTTextEntrySheet *sheet = nullptr;
        ASSERT_TRUE(waitFor([&] {
            sheet = window->findChild<CTTextEntrySheet *>();
            return sheet && sheet->isVisible();
        }));
        sheet->inputField()->setText(name);
        sheet->accept();
        drainEvents();
    };
    const auto setPosition = [&](float pan, float tilt) {
        controller.setSubindexLevelUpdate(2, pan, true);
        controller.setSubindexLevelUpdate(4, tilt, true);
        drainEvents();
    };
    setPosition(20, 60);
    saveAs(QStringLiteral("Mark"));
    EXPECT_TRUE(alerts->asked.isEmpty()) << "a new name asks nothing";

    setPosition(30, 40);
    alerts->answers = {1}; // Cancel
    saveAs(QStringLiteral("Mark"));
    ASSERT_EQ(alerts->asked.size(), 1);
    EXPECT_TRUE(alerts->asked.at(0).contains(QStringLiteral("Mark"))) << alerts->asked.at(0).toStdString();
    alerts->answers = {0}; // Replace
    saveAs(QStringLiteral("Mark"));
    EXPECT_EQ(alerts->asked.size(), 2);
    const auto panValues = doc().channelsSetup()->channelTemplateForNumber(2)->subchannelForSubindex(2)->values();
    ASSERT_TRUE(panValues);
    ASSERT_TRUE(panValues->entryForLabel(QStringLiteral("Mark")));
    EXPECT_NEAR(panValues->entryForLabel(QStringLiteral("Mark"))->level(), 30, 0.01);
    // One undo step puts the levels it replaced back; redo replaces them again.
    doc().undoManager().undo();
    EXPECT_NEAR(panValues->entryForLabel(QStringLiteral("Mark"))->level(), 20, 0.01);
    doc().undoManager().redo();
    EXPECT_NEAR(panValues->entryForLabel(QStringLiteral("Mark"))->level(), 30, 0.01);

    setPosition(90, 10);
    channelTab().table()->selectRow(int(controller.levelList().indexForSubindex(2)));
    QComboBox *popup = channelTab().definedValuePopup();
    ASSERT_EQ(popup->count(), 1) << "one entry of the name";
    popup->activated(0);
    EXPECT_NEAR(level(2, 2), 30, 0.01);
    EXPECT_NEAR(level(2, 4), 40, 0.01);
}

// Up time typed into the cue page: the cue and the show file change, an
// unchanged Enter copies it to the down time, and undo takes each back.
TEST_F(InspectorPaneTest, AnUpTimeTypedInTheInspectorEditsTheCue)
{
    doc().setModeToLive(false);
    doc().setDisplayMode(0);
    pane->reloadNow();
    pane->showTab(QZInspectorTabs::CueInfo);
    const auto cue = doc().currentCueForMode(0);
    ASSERT_TRUE(cue);
    const QString before = showFile();
    const double down = cue->down();
    const double upBefore = cue->up();

    QLineEdit *up = pane->cueView()->upField();
    up->setFocus();
    up->selectAll();
    QTest::keyClicks(up, QStringLiteral("7.5"));
    QTest::keyClick(up, Qt::Key_Return);
    EXPECT_EQ(cue->up(), 7.5);
    EXPECT_EQ(cue->down(), down) << "a changed field only sets the up time";
    const QString after = showFile();
    EXPECT_NE(after, before);
    EXPECT_TRUE(after.contains("7.5"));

    QTest::keyClick(up, Qt::Key_Return);
    EXPECT_EQ(cue->down(), 7.5) << "Enter in the unchanged field copies it down";

    doc().undoManager().undo();
    EXPECT_EQ(cue->down(), down);
    EXPECT_EQ(cue->up(), 7.5);
    doc().undoManager().undo();
    EXPECT_EQ(cue->up(), upBefore);
    EXPECT_EQ(showFile(), before);
    EXPECT_TRUE(waitFor([&] { return up->text() == cue->upString(); })) << "the field follows the undo";
}

// The cue's actions and preset groups, typed into their tables: only an
// action kind with a parameter takes one, a group number shows the group's
// "what", and one undo takes each edit back.
TEST_F(InspectorPaneTest, ActionParametersAndPresetGroupsTypedInTheirTables)
{
    doc().setModeToLive(false);
    doc().setDisplayMode(0);
    const auto group = doc().groups()->cueForCueNumberCreateChannelsSetup(5, true, doc().channelsSetup().get());
    ASSERT_TRUE(group);
    group->setWhat(CTAttributedString(QStringLiteral("Warm wash")));
    QZInspectorController &inspector = pane->inspectorController();
    inspector.cueAddAction();
    inspector.cueAddAction();
    ASSERT_EQ(inspector.numberOfActions(), 2);
    const auto osc = inspector.actionAtIndex(0);
    inspector.setActionType(osc, QZCueAction::kOSCAction);
    inspector.setActionType(inspector.actionAtIndex(1), QZCueAction::kStopAllAction);
    inspector.cueAddPresetGroup(-1);
    pane->reloadNow();
    pane->showTab(QZInspectorTabs::CueOptions);

    QTableView *actions = pane->cueView()->actionsTable();
    QAbstractItemModel *model = actions->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Parameter"));
    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(1, 1)) & Qt::ItemIsEditable) << "stop all has no parameter";
    EXPECT_TRUE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable) << "the kind is chosen from its popup";
    editCell(actions, 0, 1, QStringLiteral("/go"));
    EXPECT_EQ(osc->parameter(), QStringLiteral("/go"));
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("/go"));
    doc().undoManager().undo();
    EXPECT_TRUE(osc->parameter().isEmpty());

    QTableView *groups = pane->cueView()->presetGroupsTable();
    ASSERT_EQ(groups->model()->rowCount(), 1);
    drainEvents(); // the undo's reload of the tab
    editCell(groups, 0, 0, QStringLiteral("5"));
    EXPECT_EQ(inspector.presetAtIndex(0), QStringLiteral("5"));
    EXPECT_EQ(groups->model()->index(0, 1).data().toString(), QStringLiteral("Warm wash"));
    EXPECT_FALSE(groups->model()->flags(groups->model()->index(0, 1)) & Qt::ItemIsEditable);
}

// A cue given an action entirely from the window: "+" on the options page,
// Edit on the new row of no kind opens the kind popup, "EFXstart" is chosen,
// Edit again opens the sheet with the show's chase, OK. A GO into the cue
// starts the chase, whose steps come and go on the wire.
TEST_F(InspectorPaneTest, AnActionMadeInTheInspectorStartsTheChaseOnGO)
{
    doc().setModeToLive(false);
    doc().setDisplayMode(0);
    const auto makeCue = [&](float number, qint64 channel) {
        auto cue = doc().cues()->cueForCueNumberCreateChannelsSetup(number, true, doc().channelsSetup().get());
        doc().setCueChannelSubindexLevel(cue, channel, 0, 100);
        doc().setCueChannelSubindexMark(cue, channel, 0, true);
        cue->setUp(0);
        cue->setDown(0);
        return cue;
    };
    const auto cue4 = makeCue(4, 10);
    makeCue(101, 3);
    makeCue(102, 4);
    QZEffectList &effects = show->playback()->effectList();
    effects.addNewPresetEffect();
    const auto chase = effects.effectAtIndex(0);
    chase->setName(QStringLiteral("Chase"));
    chase->setPresetReferences({101, 102});
    doc().setCurrentCueAndUpdate(cue4);
    pane->showTab(QZInspectorTabs::CueOptions);
    drainEvents();

    QTableView *actions = pane->cueView()->actionsTable();
    auto *add = pane->cueView()->optionsPage()->findChild<QPushButton *>(QStringLiteral("addAction"));
    auto *edit = pane->cueView()->optionsPage()->findChild<QPushButton *>(QStringLiteral("editAction"));
    ASSERT_TRUE(add && edit);
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(actions->model()->rowCount(), 1);
    EXPECT_EQ(actions->model()->index(0, 0).data().toString(), QStringLiteral("none"));
    EXPECT_EQ(selectedRowOfTable(*actions), 0) << "the new row is the one to edit";

    QTest::mouseClick(edit, Qt::LeftButton);
    auto *kinds = actions->findChild<QComboBox *>(QStringLiteral("actionTypePopup"));
    ASSERT_TRUE(kinds) << "Edit on an action of no kind opens the kind popup";
    EXPECT_EQ(kinds->count(), 28);
    kinds->setFocus();
    QTest::keyClick(kinds, Qt::Key_Down);
    drainEvents();
    ASSERT_EQ(cue4->actions()->numberOfActions(), 1);
    EXPECT_EQ(cue4->actions()->actionAtIndex(0)->actionType(), QZCueAction::kEFXStartAction);
    EXPECT_EQ(actions->model()->index(0, 0).data().toString(), QStringLiteral("EFXstart"));
    EXPECT_EQ(doc().undoManager().undoActionName(), QStringLiteral("Action Type"));

    QTest::mouseClick(edit, Qt::LeftButton);
    auto *sheet = window->findChild<QZCueActionEditSheet *>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->chooserPopup()->currentText(), QStringLiteral("Chase"));
    QTest::mouseClick(sheet->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(cue4->actions()->stringValue(), QStringLiteral("EFXstart:Chase"));
    EXPECT_EQ(actions->model()->index(0, 1).data().toString(), QStringLiteral("Chase"));

    doc().setModeToLive(true);
    QZLiveControlsPane *live = show->playbackPanes()->liveControls();
    ASSERT_TRUE(live);
    live->goCueField()->setFocus();
    live->goCueField()->selectAll();
    QTest::keyClicks(live->goCueField(), QStringLiteral("4"));
    QTest::keyClick(live->goCueField(), Qt::Key_Return);
    QTest::mouseClick(live->goButton(), Qt::LeftButton);
    EXPECT_TRUE(nextPacketCarries(10, 255)) << "cue 4 itself";
    EXPECT_TRUE(waitFor([&] { return chase->effectIsRunning(); }));
    EXPECT_TRUE(nextPacketCarries(3, 255)) << "the chase's first step";
    EXPECT_TRUE(nextPacketCarries(4, 255)) << "its second";
    EXPECT_TRUE(nextPacketCarries(3, 255)) << "and round again";
    chase->stopEffect();
}

// The actions list names every kind apart, keeps its selected row through
// the refreshes of a running show, and a kind chosen is one undo step.
TEST_F(InspectorPaneTest, TheActionsListNamesEachKindAndKeepsItsSelection)
{
    doc().setModeToLive(false);
    doc().setDisplayMode(0);
    const auto cue = doc().currentCueForMode(0);
    ASSERT_TRUE(cue);
    cue->setActions(QZCueActions::cueActionsWithString(
        QStringLiteral("fx:set 3;fx:ifset 2;fx:linkwhile;fx:next 7;midi-upcc:1/7/90;stopall:;EFXstop:ALL;bad;"
                       "command:1@50")));
    pane->showTab(QZInspectorTabs::CueOptions);
    pane->reloadNow();
    QTableView *actions = pane->cueView()->actionsTable();
    const QStringList kinds{QStringLiteral("fx:set"),    QStringLiteral("fx:ifset"), QStringLiteral("fx:linkwhile"),
                            QStringLiteral("fx:next"),   QStringLiteral("midi-upcc"), QStringLiteral("stopall"),
                            QStringLiteral("EFXstop"),   QStringLiteral("applescript"), QStringLiteral("command")};
    ASSERT_EQ(actions->model()->rowCount(), kinds.size());
    for (int row = 0; row < kinds.size(); ++row)
        EXPECT_EQ(actions->model()->index(row, 0).data().toString(), kinds[row]) << "row " << row;

    actions->selectRow(3);
    const auto effect = [&] {
        QZEffectList &effects = show->playback()->effectList();
        effects.addNewPresetEffect();
        return effects.effectAtIndex(0);
    }();
    effect->startEffect();
    for (int refresh = 0; refresh < 3; ++refresh) {
        pane->reloadNow();
        drainEvents();
    }
    EXPECT_EQ(selectedRowOfTable(*actions), 3) << "Edit and \"-\" still have their row";
    effect->stopEffect();

    // Kinds the sheet has no fields for: a script's file is chosen in a
    // file panel, a command is typed into its cell.
    auto *edit = pane->cueView()->optionsPage()->findChild<QPushButton *>(QStringLiteral("editAction"));
    ASSERT_TRUE(edit);
    actions->selectRow(7);
    QTest::mouseClick(edit, Qt::LeftButton);
    auto *panel = window->findChild<QFileDialog *>(QStringLiteral("scriptPanel"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    panel->reject();
    actions->selectRow(8);
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_TRUE(qobject_cast<QLineEdit *>(actions->indexWidget(actions->model()->index(8, 1))))
        << "the command's cell is open for typing";
    QTest::keyClick(actions->indexWidget(actions->model()->index(8, 1)), Qt::Key_Escape);
    drainEvents();

    // Choosing the kind an action has already is no edit.
    drainEvents();
    const int undoSteps = doc().undoManager().undoGroupCount();
    pane->inspectorController().setActionTypeMenuIndexAtIndex(0, 23); // fx:set
    drainEvents();
    EXPECT_EQ(doc().undoManager().undoGroupCount(), undoSteps);
    pane->inspectorController().setActionTypeMenuIndexAtIndex(0, 26); // fx:next
    EXPECT_EQ(cue->actions()->actionAtIndex(0)->stringValue(), QStringLiteral("fx:next 3"));
    doc().undoManager().undo();
    EXPECT_EQ(cue->actions()->actionAtIndex(0)->stringValue(), QStringLiteral("fx:set 3"));
}

// The kind of an action being chosen stays open while an effect runs: the
// refreshes of the running show wait for the editor to close.
TEST_F(InspectorPaneTest, AnOpenKindEditorStaysOpenWhileAnEffectRuns)
{
    doc().setModeToLive(false);
    doc().setDisplayMode(0);
    const auto cue = doc().currentCueForMode(0);
    ASSERT_TRUE(cue);
    cue->setActions(QZCueActions::cueActionsWithString(QStringLiteral("fx:set 3;stopall:")));
    pane->showTab(QZInspectorTabs::CueOptions);
    pane->reloadNow();
    QTableView *actions = pane->cueView()->actionsTable();
    ASSERT_EQ(actions->model()->rowCount(), 2);
    const QModelIndex kind = actions->model()->index(1, QZActionRowsModel::TypeColumn);
    actions->setFocus();
    actions->setCurrentIndex(kind);
    QTest::keyClick(actions, Qt::Key_F2);
    QPointer<QComboBox> editor = qobject_cast<QComboBox *>(actions->indexWidget(kind));
    ASSERT_TRUE(editor) << "the kind popup is open in the cell";

    QZEffectList &effects = show->playback()->effectList();
    effects.addNewPresetEffect();
    const auto effect = effects.effectAtIndex(0);
    effect->startEffect();
    // The running show refreshes the windows many times in this while.
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until && editor && editor->isVisible()) {
        pane->reloadNow();
        QTest::qWait(50);
    }
    effect->stopEffect();
    ASSERT_TRUE(editor) << "the editor was closed under the operator";
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(actions->indexWidget(kind), editor.data());
    QTest::keyClick(editor, Qt::Key_Escape);
    drainEvents();
    EXPECT_EQ(actions->model()->rowCount(), 2);
}

// A gobo or a frame is homed alone: Home beside the table sets the selected
// parameter to its home level and leaves the others.
TEST_F(InspectorPaneTest, HomeSetsTheSelectedParameterAlone)
{
    const auto setup = doc().channelsSetup();
    setup->channelTemplateForNumber(2)->subchannelForSubindex(2)->setHome(50);
    setup->channelTemplateForNumber(2)->subchannelForSubindex(4)->setHome(50);
    const auto cue = doc().currentCueForMode(doc().displayMode());
    doc().setCueChannelSubindexLevel(cue, 2, 2, 20);
    doc().setCueChannelSubindexLevel(cue, 2, 4, 30);
    highlight(QStringLiteral("2"));
    pane->showTab(QZInspectorTabs::ChannelControls);
    QZLightTuningController &controller = channelTab().controller();
    ASSERT_TRUE(waitFor([&] { return controller.hasSubindex(2) && controller.hasSubindex(4); }));
    auto *home = channelTab().findChild<QPushButton *>(QStringLiteral("levelHome"));
    ASSERT_TRUE(home);
    channelTab().table()->clearSelection();
    drainEvents();
    EXPECT_FALSE(home->isEnabled()) << "nothing selected to home";

    channelTab().table()->selectRow(int(controller.levelList().indexForSubindex(2)));
    drainEvents();
    ASSERT_TRUE(home->isEnabled());
    QTest::mouseClick(home, Qt::LeftButton);
    drainEvents();
    EXPECT_NEAR(level(2, 2), 50, 0.01) << "pan homed";
    EXPECT_NEAR(level(2, 4), 30, 0.01) << "tilt left alone";
    EXPECT_TRUE(nextPacketCarries(204, 128));
}

// What the operator sees on the channel tab of an orange RGB fixture and a
// moving light: the well in the colour, the table and the enabled sliders.
// With TESSALINE_INSPECTOR_SCREENSHOT set, the window is saved there.
// An RGB fixture and a light with a colour frame highlighted together: the
// well shows the mix, and the name field names that colour, not the frame's.
// A colour entered by its short name then shows with its full name.
TEST_F(InspectorPaneTest, TheColourNameNamesTheColourShownAndTakesTheFullName)
{
    QZColorLibrary::initSharedLibraryWithStandardFiles();
    {
        std::lock_guard live(doc().liveStateLock());
        const auto setup = doc().channelsSetup();
        std::lock_guard<QZChannelsSetup> edit(*setup);
        auto frame = setup->channelTemplateForNumber(2)->subchannelForSubindexPartCreateKey(1, 1, true,
                                                                                            QStringLiteral("Frame"));
        frame->setKey(QStringLiteral("Frame"));
        frame->setAddress(220);
        frame->setValues(QZDMXTable::DMXTableWithDataArray(
            {{QStringLiteral("0"), QStringLiteral("R02")}, {QStringLiteral("50"), QStringLiteral("R27")}}, frame.get()));
    }
    doc().updateAllForChannelsSetup();
    highlight(QStringLiteral("1>2"));
    pane->showTab(QZInspectorTabs::ChannelControls);
    QZLightTuningController &controller = channelTab().controller();
    ASSERT_TRUE(waitFor([&] { return controller.hasSubindex(25) && controller.hasSubindex(1); }));
    controller.setSubindexLevelUpdate(25, 100, true);
    QLineEdit *name = channelTab().colorTitle();
    ASSERT_TRUE(waitFor([&] { return !name->text().isEmpty(); }));
    EXPECT_FALSE(name->text().startsWith(QStringLiteral("R02"))) << name->text().toStdString();

    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("T10"));
    QTest::keyClick(name, Qt::Key_Return);
    drainEvents();
    EXPECT_EQ(name->text(), QStringLiteral("T10 Midnight Blue"));
    saveScreenshot(channelTab(), "colour-name.png");
}

// The colour name field takes the title it shows ("T05 Fire Red") as well
// as the short name, and names no colour while the mix gives no light (the
// well black).
TEST_F(InspectorPaneTest, TheColourNameFieldTakesTheTitleItShowsAndNamesNothingForBlack)
{
    QZColorLibrary::initSharedLibraryWithStandardFiles();
    highlight(QStringLiteral("1"));
    pane->showTab(QZInspectorTabs::ChannelControls);
    QZLightTuningController &controller = channelTab().controller();
    ASSERT_TRUE(waitFor([&] { return controller.hasSubindex(25) && controller.previewColor(); }));
    drainEvents();
    QLineEdit *name = channelTab().colorTitle();
    EXPECT_EQ(name->text(), QString()) << "the well is black: " << name->text().toStdString();

    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("T05 Fire Red"));
    QTest::keyClick(name, Qt::Key_Return);
    drainEvents();
    EXPECT_EQ(name->text(), QStringLiteral("T05 Fire Red"));
    EXPECT_GT(level(1, 23), 50) << "the red of the fire red";
}

TEST_F(InspectorPaneTest, TheChannelTabShowsTheHighlightedChannels)
{
    QZColorLibrary::initSharedLibraryWithStandardFiles();
    highlight(QStringLiteral("1>2@60"));
    QTest::keyClick(window->commandField(), Qt::Key_Return);
    highlight(QStringLiteral("1>2"));
    pane->showTab(QZInspectorTabs::ChannelControls);
    QZLightTuningController &controller = channelTab().controller();
    ASSERT_TRUE(waitFor([&] { return controller.hasSubindex(25) && controller.hasSubindex(4); }));
    channelTab().table()->selectRow(int(controller.levelList().indexForSubindex(4)));
    controller.setSubindexLevelUpdate(23, 100, true);
    controller.setSubindexLevelUpdate(24, 50, true);
    controller.setSubindexLevelUpdate(2, 35, true);
    controller.setSubindexLevelUpdate(4, 70, true);
    ASSERT_TRUE(waitFor([&] { return channelTab().tiltSlider()->value() == 700; }));
    window->resize(1000, 980);
    drainEvents();
    pane->setPositionForMainSplitViewDivider(300);
    drainEvents();

    const QImage picture = window->grab().toImage();
    QPushButton *well = channelTab().colorWell();
    const QColor inWell = picture.pixelColor(well->mapTo(window, well->rect().center()));
    EXPECT_GT(inWell.red(), 200);
    EXPECT_NEAR(inWell.green(), 128, 40);
    EXPECT_LT(inWell.blue(), 60);
    EXPECT_TRUE(channelTab().panSlider()->isEnabled());
    EXPECT_FALSE(channelTab().irisSlider()->isEnabled()) << "no channel has iris";
    EXPECT_EQ(channelTab().table()->model()->rowCount(), 6);
    EXPECT_EQ(channelTab().xyControlView()->xpercent(), 35);
    EXPECT_FALSE(channelTab().colorTitle()->text().isEmpty()) << "the nearest library colour";
    EXPECT_EQ(channelTab().table()->model()->index(5, 0).data().toString(), QStringLiteral("Tilt"));
    if (const QString shot = qEnvironmentVariable("TESSALINE_INSPECTOR_SCREENSHOT"); !shot.isEmpty())
        picture.save(shot);
}

// A colour copied from the well of one RGB fixture and pasted on another
// gives the second the same levels, through the application's colour
// pasteboard shared by the shows; undo takes the paste back.
TEST_F(InspectorPaneTest, AColourCopiedFromOneChannelPastesTheSameLevelsOnAnother)
{
    TessalineAppDelegate::Options options;
    options.schedule = [](std::chrono::milliseconds, std::function<void()>) {};
    TessalineAppDelegate app(shows, std::move(options));
    const auto setup = doc().channelsSetup();
    qint64 address = 301;
    {
        // The patch is what the output loop reads: edited under the show's
        // live-state lock and the patch's own, in the loop's order.
        std::lock_guard<std::recursive_mutex> guard(doc().liveStateLock());
        std::lock_guard<QZChannelsSetup> patch(*setup);
        for (const auto &[subindex, key] : {std::pair<qint64, const char *>{23, "Red"}, {24, "Green"}, {25, "Blue"}}) {
            auto sc = setup->channelTemplateForNumber(3)->subchannelForSubindexPartCreateKey(subindex, 1, true,
                                                                                             QLatin1String(key));
            sc->setKey(QLatin1String(key));
            sc->setAddress(address++);
        }
    }
    doc().updateAllForChannelsSetup();
    highlight(QStringLiteral("1"));
    pane->showTab(QZInspectorTabs::ChannelControls);
    QZLightTuningController &controller = channelTab().controller();
    ASSERT_TRUE(waitFor([&] { return controller.hasSubindex(25); }));
    controller.setSubindexLevelUpdate(23, 80, true);
    controller.setSubindexLevelUpdate(24, 20, true);
    controller.setSubindexLevelUpdate(25, 50, true);
    ASSERT_TRUE(waitFor([&] {
        return controller.previewColor() && controller.previewColor()->redComponent() > 0.7;
    }));
    auto *copy = channelTab().colorWell()->findChild<QAction *>(QStringLiteral("copyColorAction"));
    auto *paste = channelTab().colorWell()->findChild<QAction *>(QStringLiteral("pasteColorAction"));
    ASSERT_TRUE(copy && paste);
    EXPECT_TRUE(channelTab().colorWell()->actions().contains(copy)) << "in the well's menu";
    copy->trigger();

    QTest::keyClick(window->commandField(), Qt::Key_Escape);
    window->commandField()->clear();
    highlight(QStringLiteral("3"));
    ASSERT_TRUE(waitFor([&] { return controller.hasSubindex(25) && !setup->highlightForChannelAtNumber(1); }));
    ASSERT_EQ(level(3, 23), 0);
    paste->trigger();
    for (qint64 subindex : {23, 24, 25})
        EXPECT_NEAR(level(3, subindex), level(1, subindex), 0.5) << subindex;
    EXPECT_TRUE(nextPacketCarries(301, 204)) << "red at 80 on the wire";
    doc().undoManager().undo();
    EXPECT_EQ(level(3, 23), 0);
    EXPECT_NEAR(level(1, 23), 80, 0.01) << "the copied channel keeps its colour";
}

// A "what" text is written into the cue when its typing ends, or when the
// show saves while it is still being typed.
TEST_F(InspectorPaneTest, TypedWhatTextReachesTheCueWhenTypingEndsOrTheShowSaves)
{
    doc().setModeToLive(false);
    doc().setDisplayMode(0);
    pane->showTab(QZInspectorTabs::CueInfo);
    const auto cue = doc().currentCueForMode(0);
    QTextEdit *what = pane->cueView()->whatView();
    what->setFocus();
    what->selectAll();
    QTest::keyClicks(what, QStringLiteral("Sunrise"));
    EXPECT_NE(cue->whatAsciiTextString(), QStringLiteral("Sunrise")) << "pending while typed";
    QZInspectorPane::documentWillSave(*window);
    EXPECT_EQ(cue->whatAsciiTextString(), QStringLiteral("Sunrise"));

    QTest::keyClicks(what, QStringLiteral(" glow"));
    pane->cueView()->upField()->setFocus();
    EXPECT_EQ(cue->whatAsciiTextString(), QStringLiteral("Sunrise glow")) << "leaving the view ends the typing";
    doc().undoManager().undo();
    EXPECT_EQ(cue->whatAsciiTextString(), QStringLiteral("Sunrise"));
}

// The divider's place goes into the show file and comes back when the show's
// window opens again.
TEST_F(InspectorPaneTest, TheDividerIsKeptWithTheShow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Divider.qzshow"));
    // The show keeps its window's frame too: a window that fits the screen
    // opens again at the same size (a larger one is made to fit).
    window->setGeometry(window->screen()->availableGeometry());
    drainEvents();
    pane->setPositionForMainSplitViewDivider(200);
    ASSERT_EQ(pane->positionForMainSplitViewDivider(), 200);
    ASSERT_TRUE(show->saveDocumentAs(path));
    EXPECT_EQ(doc().windowAttributes().storedSplitPosition(), 200);
    shows.closeAllDocuments();
    CTUserDefaults::standardUserDefaults().removePersistentDomain();

    ASSERT_TRUE(shows.openDocumentAtPath(path));
    show = shows.showAt(0);
    window = show->mainWindow();
    pane = window->findChild<QZInspectorPane *>();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    drainEvents();
    EXPECT_EQ(pane->positionForMainSplitViewDivider(), 200);
}

// The zoom slider sets the display's zoom, follows it, and hides while the
// display is too narrow for it (possible with the inspector collapsed).
TEST_F(InspectorPaneTest, TheZoomSliderZoomsTheDisplayAndHidesWhenNarrow)
{
    QSlider *slider = pane->zoomSlider();
    ASSERT_TRUE(slider);
    QZCueView *view = show->cueView();
    slider->setValue(120);
    EXPECT_DOUBLE_EQ(view->display().zoom(), 1.2);
    EXPECT_DOUBLE_EQ(doc().currentDisplayConfig()->zoom(), 1.2);
    view->setZoom(0.9);
    pane->reloadNow();
    EXPECT_EQ(slider->value(), 90);

    pane->toggleInspector();
    window->resize(500, window->height());
    drainEvents();
    ASSERT_LT(pane->splitter()->widget(0)->width(), QZInspectorPane::kMinimumWidthForZoomSlider);
    EXPECT_FALSE(slider->isVisible());
    window->resize(800, window->height());
    drainEvents();
    EXPECT_TRUE(slider->isVisible());
}

} // namespace
} // namespace tessaline::test
