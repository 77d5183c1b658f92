/*
 * Drives the faders pane of an open show with simulated keys, clicks, MIDI bytes and posted
 * notifications, then checks the widgets, the fader list, the subs and the output slots against
 * each other. The fixture fetches the pane from the show's playback panes; tests that need OSC or
 * MIDI install a process-wide sender or listener with a local socket or a fake behind it.
 * Accessors on the pane and the fader list count from 0, while titles, OSC addresses and MIDI
 * channels count from 1, so index 2 is fader 3. Input that comes from another thread is waited for
 * before anything is checked. Preferences and shared senders outlive a single test, so the order
 * of setup and release matters.
 */
#include "ui/PlaybackPanesFixture.h"

#include "cues/QZSub.h"
#include "cues/QZSubList.h"
#include "foundation/CTXMLObject.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFader.h"
#include "playback/QZFaderList.h"
#include "remote/MIDITestSupport.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"
#include "remote/QZMIDIListener.h"
#include "remote/QZMSCSender.h"
#include "remote/QZOSCSenderInterface.h"
#include "app/inspector/QZLightTuningController.h"
#include "ui/inspector/QZInspectorPane.h"
#include "ui/playback/QZFaderSetupSheet.h"
#include "ui/playback/QZFadersView.h"
#include "ui/patch/CTItemChooser.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtEndian>

namespace tessaline::test {
namespace {

class FadersPane : public PlaybackPanesFixture
{
protected:
    void SetUp() override
    {
        PlaybackPanesFixture::SetUp();
        pane = show->playbackPanes()->faders();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the pane
        // without checking it again.
        ASSERT_TRUE(pane);
    }
    void TearDown() override
    {
        // The test body's locals, such as the UDP socket, are already gone here. The shared
        // objects are closed before the base class takes the show down, and this runs as well for
        // tests that opened neither of them.
        QZOSCSenderInterface::closeSharedOSCSenderInterface();
        QZMIDIListener::releaseSharedMIDIListener();
        PlaybackPanesFixture::TearDown();
    }
    QZFaderList &faders() const { return show->playback()->faderList(); }
    // Gives the text the setup sheet should show beside preset 12, taken from the sub list itself
    // so that the test does not spell out its format. Without a sub list it returns a null string.
    QString sub12Description() const
    {
        const QZSubList *subs = show->playback()->subList();
        return subs ? subs->descriptionForSubNamed(QStringLiteral("12")) : QString();
    }
    QZFadersView *pane = nullptr;
};

// Whether an OSC message with the address and one float argument arrives
// (other messages on the way are passed over).
bool heardFloat(UdpSocket &surface, const QByteArray &address, float value)
{
    // Stays true once a match has come in, so a later packet with another address or value cannot
    // undo it.
    bool heard = false;
    return waitFor([&] {
        std::array<char, 512> packet{};
        const qint64 n = surface.receive(packet.data(), packet.size(), std::chrono::milliseconds(10), nullptr);
        // The length test comes first: it drops timeouts and errors as well as short packets, and
        // keeps the read at n - 4 inside the buffer. The terminating zero is part of the
        // comparison, so "/cmd.tessaline/SUB-3" does not match a message for SUB-30.
        if (n < 4 || !QByteArray(packet.data(), int(n)).startsWith(address + '\0'))
            return heard;
        // OSC stores arguments last and big-endian, so for a message with a single float the last
        // four bytes are the value, and the type tags need no parsing. The bytes 3F 00 00 00 give
        // 0.5.
        const quint32 bits = qFromBigEndian<quint32>(packet.data() + n - 4);
        float got;
        std::memcpy(&got, &bits, sizeof got);
        // The comparison is exact, so callers pass the float literal that the sender's value
        // rounds to, such as 0.3f.
        heard = heard || got == value;
        return heard;
    });
}

// Fader 3 shows sub 3: dragged to half, the sub's master follows, the output
// carries it, and the fader and the sub go to the OSC surface.
TEST_F(FadersPane, AFaderMovesItsSubAndEchoesToTheOSCSurface)
{
    UdpSocket surface;
    ASSERT_EQ(surface.open(), 0);
    // Port 0 lets the system pick a free port. The sender's address is therefore built from
    // localPort() after the bind.
    ASSERT_EQ(surface.bind(UdpSocket::ipv4(127, 0, 0, 1), 0), 0);
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("osc_allow_send_sub_change"));
    QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(QStringLiteral("127.0.0.1:%1").arg(surface.localPort()));
    auto sub = std::dynamic_pointer_cast<QZSub>(makeCue(*doc().subs(), 3, 5, 5, 100));
    ASSERT_TRUE(sub);
    pane->controller().allNeedDisplay();
    EXPECT_EQ(pane->labelAtIndex(2)->text(), QStringLiteral("3"));

    QSlider *slider = pane->sliderAtIndex(2);
    slider->setFocus();
    // One Page Up moves the fader by 10 percent, so five presses from 0 give 50. The keys go
    // through the slider, so the pane has to carry the change on to the fader.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_DOUBLE_EQ(faders().faderAtIndex(2)->level(), 50);
    EXPECT_DOUBLE_EQ(sub->masterLevel(), 50);
    // Half of 255 is 127.5, which goes out as 128.
    EXPECT_TRUE(waitForSlot(5, 128));
    // The sub's feedback goes first, then the fader's echo.
    EXPECT_TRUE(heardFloat(surface, "/cmd.tessaline/SUB-3", 0.5f));
    EXPECT_TRUE(heardFloat(surface, "/fader.tessaline/3/level", 0.5f));
}

// A surface found on the network is brought in line with the show: every
// fader goes to it again, also one it was sent before, and the channel
// controls show the levels of the highlighted channel as they stand now.
TEST_F(FadersPane, ASurfaceSyncSendsEveryFaderAndReloadsTheChannelControls)
{
    UdpSocket surface;
    ASSERT_EQ(surface.open(), 0);
    ASSERT_EQ(surface.bind(UdpSocket::ipv4(127, 0, 0, 1), 0), 0);
    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("osc_allow_send_sub_change"));
    QZOSCSenderInterface::initSharedOSCSenderInterfaceWithString(QStringLiteral("127.0.0.1:%1").arg(surface.localPort()));
    // Index 8 is the last of the nine faders and has the address /fader.tessaline/9/level.
    QSlider *slider = pane->sliderAtIndex(8);
    slider->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(slider, Qt::Key_PageUp);
    // Proves that the surface already had this level once. The second arrival below is then a real
    // repeat and not a first send.
    ASSERT_TRUE(heardFloat(surface, "/fader.tessaline/9/level", 0.3f));
    std::array<char, 512> packet{};
    // Empties the socket until nothing has come for 100 ms. A leftover 0.3 from the key presses
    // would otherwise satisfy the check after the sync.
    while (surface.receive(packet.data(), packet.size(), std::chrono::milliseconds(100), nullptr) > 0) {
    }

    auto *window = show->mainWindow();
    window->commandField()->setFocus();
    // Typing a channel number highlights channel 5, and the channel controls follow once the
    // pending events have run.
    QTest::keyClicks(window->commandField(), QStringLiteral("5"));
    drainEvents();
    QZLightTuningController &controls = window->findChild<QZInspectorPane *>()->channelControlsController();
    const auto entry = doc().currentCueForMode(doc().displayMode());
    {
        // Changed behind the tab's back, as only a reload shows it.
        std::lock_guard lock(doc().liveStateLock());
        entry->setChannelSubindexLevel(5, 0, 42);
    }
    ASSERT_TRUE(controls.hasSubindex(0));
    // The controls must still hold the old level here. If they had already followed the change,
    // the last check would pass without any reload.
    ASSERT_NE(controls.levelForSubindex(0), entry->levelForChannelSubindex(5, 0));

    // Posting the notification stands in for finding a surface, so the test needs no network
    // discovery.
    CTNotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(OSCOutFoundConnectionNotification));
    EXPECT_TRUE(heardFloat(surface, "/fader.tessaline/9/level", 0.3f));
    EXPECT_EQ(controls.levelForSubindex(0), entry->levelForChannelSubindex(5, 0));
}

// A controller on fader 3's level control, received on the MIDI thread,
// moves the slider on screen and the sub.
TEST_F(FadersPane, AMIDIControllerMovesTheSliderOnScreen)
{
    // The state is shared because the listener takes ownership of the fake input. The test keeps
    // its own pointer to feed bytes in afterwards.
    auto input = std::make_shared<FakeMIDIInput::State>();
    ASSERT_TRUE(QZMIDIListener::initSharedMIDIListenerWithChannelDeviceIDSource(1, 5, QStringLiteral("All"),
                                                                                std::make_unique<FakeMIDIInput>(input)));
    auto sub = std::dynamic_pointer_cast<QZSub>(makeCue(*doc().subs(), 3, 5, 5, 100));
    QSlider *slider = pane->sliderAtIndex(2);
    // Pins the controller number that the bytes below rely on: 0xB0 is a control change on channel
    // 1, followed by controller 4 and the value 127.
    ASSERT_EQ(faders().faderAtIndex(2)->midiFaderControl(), 4);
    playFromReceivingThread(*input, midiBytes({0xB0, 4, 127}));
    // The bytes arrive on another thread and reach the slider later, hence the wait. The slider
    // holds whole steps, kSliderScale to a percent, so 127 of 127 becomes 100 * kSliderScale.
    EXPECT_TRUE(waitFor([&] { return slider->value() == 100 * QZFadersView::kSliderScale; }));
    EXPECT_DOUBLE_EQ(sub->masterLevel(), 100);
    EXPECT_TRUE(waitForSlot(5, 255));
    // Another channel's controller is not fader 3's.
    playFromReceivingThread(*input, midiBytes({0xB1, 4, 0}));
    // An unchanged slider proves something only after the message has been taken from the queue.
    // The wait for an empty queue and the event round after it give a wrong move the time to show.
    EXPECT_TRUE(waitFor([] { return QZMIDIListener::sharedQueueIsEmpty(); }));
    QTest::qWait(0);
    EXPECT_EQ(slider->value(), 100 * QZFadersView::kSliderScale);
}

// One "next preset" press on a controller steps one preset (the faders have
// one observer of received MIDI); a surface's pitch bend that no fader takes
// moves the fader its channel names; a new MIDI output takes the levels.
TEST_F(FadersPane, MIDIPresetPressesSurfaceFadersAndANewMIDIOutput)
{
    auto input = std::make_shared<FakeMIDIInput::State>();
    ASSERT_TRUE(QZMIDIListener::initSharedMIDIListenerWithChannelDeviceIDSource(1, 5, QStringLiteral("All"),
                                                                                std::make_unique<FakeMIDIInput>(input)));
    // Three presets make a doubled step visible: one press stops at index 1, whereas two steps
    // would reach index 2.
    faders().faderAtIndex(0)->setPresetList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    pane->controller().allNeedDisplay();
    ASSERT_EQ(faders().faderAtIndex(0)->midiNextControl(), 23);
    playFromReceivingThread(*input, midiBytes({0xB0, 23, 127}));
    // The label alone could read "2" for a moment between two steps. The empty queue and the extra
    // event round below let a second step happen before the index is checked.
    EXPECT_TRUE(waitFor([&] { return QZMIDIListener::sharedQueueIsEmpty() && pane->labelAtIndex(0)->text() == QStringLiteral("2"); }));
    QTest::qWait(0);
    EXPECT_EQ(faders().faderAtIndex(0)->currentIndex(), 1) << "one press, one preset";

    // 0xE1 is a pitch bend on channel 2, so it names the fader at index 1. The low seven bits come
    // first: 0x00 and 0x40 give 64 * 128 = 8192 of 16383, just over 50 percent.
    playFromReceivingThread(*input, midiBytes({0xE1, 0x00, 0x40}));
    const double half = 8192 / 16383.0 * 100 * QZFadersView::kSliderScale;
    // The slider can only hold whole steps, so it may be off by one. The fader keeps the unrounded
    // level and is checked much more closely below.
    EXPECT_TRUE(waitFor([&] { return std::abs(pane->sliderAtIndex(1)->value() - half) <= 1; }))
        << pane->sliderAtIndex(1)->value();
    EXPECT_NEAR(faders().faderAtIndex(1)->level(), 8192 / 16383.0 * 100, 1e-6);

    CTUserDefaults::standardUserDefaults().setBoolForKey(true, QStringLiteral("midi_allow_send_fader_change"));
    // The grand master stands at full, which gives fader 3 a known level for the new output:
    // controller 4 with the value 127.
    faders().faderAtIndex(2)->setPresetList({QStringLiteral("m")});
    auto output = std::make_shared<FakeMIDIOutput::State>();
    ASSERT_TRUE(QZMSCSender::initSharedMSCSenderWithDeviceIDFormatDestinationChannel(
        1, 1, QStringLiteral("Faders"), 1, std::make_unique<FakeMIDIOutput>(output)));
    CTNotificationCenter::defaultCenter().postNotificationName(QStringLiteral("midiOutChanged"));
    bool masterSent = false;
    // The list is read straight after the post, so the levels have to go out before
    // postNotificationName returns. Messages for other faders may lie around this one, and their
    // order does not matter.
    for (const auto &[destination, bytes] : output->sent)
        masterSent = masterSent || bytes == midiBytes({0xB0, 4, 127});
    EXPECT_TRUE(masterSent) << "fader 3 shows the grand master at full";
    // TearDown does not release this sender, so the test does it here. It also removes the
    // preference, which later tests would otherwise find switched on.
    QZMSCSender::releaseSharedMSCSender();
    CTUserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("midi_allow_send_fader_change"));
}

// Preset buttons step through a fader's presets; they are enabled only
// while the fader may change.
TEST_F(FadersPane, NextAndPreviousStepThroughThePresets)
{
    faders().faderAtIndex(0)->setPresetList({QStringLiteral("1"), QStringLiteral("m"), QStringLiteral("sm")});
    pane->controller().allNeedDisplay();
    ASSERT_TRUE(pane->nextButtonAtIndex(0)->isEnabled());
    EXPECT_FALSE(pane->nextButtonAtIndex(1)->isEnabled()) << "one preset only";
    QTest::mouseClick(pane->nextButtonAtIndex(0), Qt::LeftButton);
    EXPECT_EQ(pane->labelAtIndex(0)->text(), QStringLiteral("Master"));
    EXPECT_EQ(pane->sliderAtIndex(0)->value(), 100 * QZFadersView::kSliderScale) << "a master brings its level along";
    EXPECT_FALSE(pane->prevButtonAtIndex(0)->isEnabled()) << "a fader that is up keeps its preset";

    // With live change allowed, the buttons work although the fader stands at full.
    faders().setAllowsLiveChange(true);
    pane->controller().allNeedDisplay();
    QTest::mouseClick(pane->prevButtonAtIndex(0), Qt::LeftButton);
    // The steps wrap around: from "m" at index 1 the first click goes to "1" at index 0, and the
    // second goes to "sm" at index 2.
    QTest::mouseClick(pane->prevButtonAtIndex(0), Qt::LeftButton);
    EXPECT_EQ(pane->labelAtIndex(0)->text(), QStringLiteral("S-Master"));
}

// An imported setup with a fader out of range: that fader is refused and
// named, the others are taken, and one undo brings the old faders back.
TEST_F(FadersPane, ImportRefusesFadersOutOfRangeAndUndoesInOneStep)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("setup.qzfaders"));
    // Starts from the faders as they are, so the file is valid except for the values changed
    // below.
    auto root = faders().xmlobject();
    const auto list = root->oneChildWithIdent(QStringLiteral("faders"))->allChildrenWithIdent(QStringLiteral("qzfader"));
    // Leaves a fader with a single preset. Its label then tells whether the imported fader was
    // taken or the old one stayed.
    const auto setPreset = [](const CTXMLObject::Ptr &fader, const char *preset) {
        auto subs = fader->oneChildWithIdent(QStringLiteral("subs"));
        subs->resetChildern();
        subs->addChildWithIdentData(QStringLiteral("s"), QLatin1String(preset));
    };
    setPreset(list[0], "m");
    setPreset(list[1], "qm");
    // MIDI has 16 channels, so 40 cannot be used. The fader's new preset is fine, which shows that
    // one bad value refuses the fader as a whole.
    list[1]->oneChildWithIdent(QStringLiteral("midi-channel"))->setIntegerData(40);
    setPreset(list[2], "sm");
    list[2]->oneChildWithIdent(QStringLiteral("level"))->setData(QStringLiteral("250.000000"));
    setPreset(list[3], "sm");
    ASSERT_TRUE(root->writeToFileWithDocType(path, QString()));

    CTUndoManager &undo = doc().undoManager();
    // Clears the history first, so that canUndo() being false after one undo proves the import was
    // a single step.
    undo.removeAllActions();
    // The result holds a list once the file has been read, naming the refused faders. It is empty
    // when the file cannot be read, as with the missing file at the end.
    const auto refused = pane->controller().importFaderListFromFilePath(path);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, QStringList({QStringLiteral("fader 2: MIDI channel 40"), QStringLiteral("fader 3: level 250.000000")}));
    EXPECT_EQ(faders().numberOfFaders(), 9);
    EXPECT_EQ(pane->labelAtIndex(0)->text(), QStringLiteral("Master"));
    // A refused fader keeps its place and its old preset, so the faders after it do not move up.
    EXPECT_EQ(pane->labelAtIndex(1)->text(), QStringLiteral("2"));
    EXPECT_EQ(pane->labelAtIndex(2)->text(), QStringLiteral("3"));
    EXPECT_EQ(pane->labelAtIndex(3)->text(), QStringLiteral("S-Master"));

    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(pane->labelAtIndex(0)->text(), QStringLiteral("1"));
    EXPECT_EQ(pane->labelAtIndex(3)->text(), QStringLiteral("4"));
    EXPECT_FALSE(pane->controller().importFaderListFromFilePath(dir.filePath(QStringLiteral("missing.qzfaders"))));
}

// The setup sheet edits a copy: Cancel leaves the fader, OK gives it the
// new MIDI settings and presets.
TEST_F(FadersPane, TheSetupSheetChangesTheFaderOnlyOnOK)
{
    makeCue(*doc().subs(), 12, 1, 1, 100);
    QZFader &fader = *faders().faderAtIndex(1);
    // Cancel goes first because both passes expect the original values when the sheet opens. After
    // OK the fader has other settings, and the checks on its type would fail.
    for (bool ok : {false, true}) {
        QTest::mouseClick(pane->setupButtonAtIndex(1), Qt::LeftButton);
        QZFaderSetupSheet *sheet = pane->setupSheet();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Fader 2"));
        EXPECT_EQ(sheet->faderControlField()->value(), 3);
        EXPECT_EQ(sheet->faderTypePopup()->currentText(), QStringLiteral("Control Change"));
        sheet->channelField()->setFocus();
        // The typed 5 has to replace the old channel 1 and not be added to it.
        sheet->channelField()->selectAll();
        QTest::keyClicks(sheet->channelField(), QStringLiteral("5"));
        sheet->faderTypePopup()->setFocus();
        // One step down the popup leads from Control Change to Pitch Bend.
        QTest::keyClick(sheet->faderTypePopup(), Qt::Key_Down);
        // The sub chooser offers the next number, each sub, and the masters.
        for (const char *item : {"12-", "Next (+1)"}) {
            QTest::mouseClick(sheet->addPresetButton(), Qt::LeftButton);
            CTItemChooser *chooser = sheet->subChooser();
            ASSERT_TRUE(chooser);
            // The five items are the next number, sub 12 and the three masters.
            EXPECT_EQ(chooser->popup()->count(), 5);
            EXPECT_EQ(chooser->popup()->itemText(4), QStringLiteral("Cue Master"));
            chooser->popup()->setCurrentIndex(chooser->popup()->findText(QLatin1String(item), Qt::MatchStartsWith));
            QTest::mouseClick(chooser->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }
        QAbstractItemModel *presets = sheet->presetsTable()->model();
        ASSERT_EQ(presets->rowCount(), 3);
        EXPECT_EQ(presets->index(2, 0).data().toString(), QStringLiteral("13"));
        EXPECT_EQ(presets->index(1, 1).data().toString(), sub12Description());
        // Delete without a selected row changes nothing.
        QTest::mouseClick(sheet->deletePresetButton(), Qt::LeftButton);
        EXPECT_EQ(presets->rowCount(), 3);
        QTest::mouseClick(ok ? sheet->okButton() : sheet->cancelButton(), Qt::LeftButton);
        // The sheet must be gone before the next pass clicks the setup button, or setupSheet()
        // could still return the old one.
        EXPECT_TRUE(waitFor([&] { return !pane->setupSheet(); }));
        EXPECT_EQ(fader.midiChannel(), ok ? 5 : 1) << ok;
        EXPECT_EQ(fader.midiFaderType(), ok ? QZFader::kPitchBend : QZFader::kControlChange) << ok;
        EXPECT_EQ(fader.presetList().size(), ok ? 3 : 1) << ok;
        EXPECT_EQ(pane->nextButtonAtIndex(1)->isEnabled(), ok) << "two presets or more at level 0";
    }
}

// The configurations table lists the stored configurations; a name typed in
// its cell renames one, Remove removes the selected one, and each undoes.
TEST_F(FadersPane, TheConfigurationsTableRenamesAndRemovesWithUndo)
{
    CTUndoManager &undo = doc().undoManager();
    QDialog *sheet = pane->showConfigurationsTable();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    QTableView *table = pane->configurationsTable();
    // Runs two rounds, so that events posted during the first round are handled too before the
    // table is read.
    const auto settle = [] {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    pane->controller().addConfiguration(QStringLiteral("Opening"));
    settle();
    pane->controller().addConfiguration(QStringLiteral("Finale"));
    settle();
    ASSERT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(table->model()->index(1, 0).data().toString(), QStringLiteral("Finale"));
    EXPECT_TRUE(pane->controller().configurationItems().last().title == QStringLiteral("Finale"));

    // A plain model index is good only until the model changes. This one serves just to open the
    // editor, and the later checks ask for a new one.
    const QModelIndex first = table->model()->index(0, 0);
    table->setFocus();
    table->setCurrentIndex(first);
    QTest::keyClick(table, Qt::Key_F2);
    // While a cell is being edited, indexWidget() returns its editor, so the test types into the
    // same field an operator would.
    auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(first));
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Act 1"));
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(faders().nameOfConfigurationAtIndex(0), QStringLiteral("Act 1"));
    undo.undo();
    settle();
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("Opening"));

    table->selectRow(1);
    QTest::mouseClick(pane->removeConfigurationButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(table->model()->rowCount(), 1);
    undo.undo();
    settle();
    ASSERT_EQ(table->model()->rowCount(), 2);
    // Undo has to put the configuration back at its old index and under its old name, not merely
    // restore the number of rows.
    EXPECT_EQ(faders().nameOfConfigurationAtIndex(1), QStringLiteral("Finale"));
}

// The type popups show note on, control change and pitch bend; any other
// kind shows as none, and none is stored as 0.
TEST(FaderSetupSheetTypes, PopupItemsMapToMessageKinds)
{
    // The kinds are the upper four bits of a MIDI status byte: 0xB0 gives 11, a control change,
    // which is item 2.
    for (const auto &[kind, item] : std::vector<std::pair<qint64, int>>{{9, 1}, {11, 2}, {14, 3}, {12, 0}, {10, 0}, {0, 0}})
        EXPECT_EQ(QZFaderSetupSheetController::popupIndexForMIDIType(kind), item) << kind;
    // The mapping is not reversible for kinds the popup does not offer: 12 shows as item 0, and
    // item 0 is stored as 0.
    EXPECT_EQ(QZFaderSetupSheetController::midiTypeForPopupIndex(0), 0);
    EXPECT_EQ(QZFaderSetupSheetController::midiTypeForPopupIndex(3), 14);
}

// The sub chooser's items map to presets: the next number, the subs by
// number, then the grand, subs and cue masters.
TEST_F(FadersPane, SubChooserItemsNameTheirPresets)
{
    makeCue(*doc().subs(), 4, 1, 1, 100);
    makeCue(*doc().subs(), 7, 1, 1, 100);
    // The controller works without a dialog, so the mapping can be checked directly. Two subs give
    // six items: the next number, 4, 7 and the three masters.
    QZFaderSetupSheetController sheet(faders(), 0);
    ASSERT_EQ(sheet.subChooserItems().size(), 6);
    EXPECT_EQ(sheet.subChooserItems()[0], QStringLiteral("Next (+1)"));
    EXPECT_TRUE(sheet.subChooserItems()[2].startsWith(QStringLiteral("7-")));
    const QStringList presets{"++", "4", "7", "m", "sm", "qm"};
    for (int item = 0; item < 6; ++item)
        EXPECT_EQ(sheet.presetForSubChooserItem(item), presets[item]) << item;
    // An index just past the end and a negative one both give a null string, which differs from a
    // preset that is there.
    EXPECT_TRUE(sheet.presetForSubChooserItem(6).isNull());
    EXPECT_TRUE(sheet.presetForSubChooserItem(-1).isNull());
}

} // namespace
} // namespace tessaline::test
