#include "app/AppTestSupport.h"
#include "app/QZShowRemoteControl.h"
#include "app/setup/TessalineSetupWindowController.h"
#include "document/QZCueDocument.h"
#include "patch/QZSubindexList.h"
#include "platform/CTUndoManager.h"
#include "playback/QZDocumentPlayback.h"
#include "remote/QZMIDIActions.h"
#include "remote/QZMIDIMessage.h"
#include "remote/QZOSCActions.h"

namespace tessaline::test {
namespace {

QZMIDIMessage midi(std::initializer_list<int> bytes)
{
    QZMIDIMessage m;
    for (int b : bytes)
        m.addMessageByte(b);
    return m;
}

TEST(SetupWindowLearning, AMIDIMessageBecomesTheTextOfTheActionItCanTrigger)
{
    struct Case
    {
        QZMIDIMessage message;
        bool shown;
    };
    const int defaultChannel = 1;
    const Case cases[] = {
        {midi({0x90, 60, 100}), true},  // note on, default channel
        {midi({0x90, 60, 0}), false},   // note on with velocity 0 is a note off
        {midi({0x91, 60, 100}), false}, // note on, other channel
        {midi({0xB0, 7, 64}), true},    // control change, default channel
        {midi({0xB3, 7, 64}), false},   // control change, other channel
        {midi({0xE5, 0, 64}), true},    // pitch bend: any channel
        {midi({0xC2, 5}), true},        // program change: any channel
        {midi({0xF8}), false},          // clock
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.count());
        const QString text = TessalineSetupWindowController::detectTextForMIDIMessage(c.message, defaultChannel);
        EXPECT_EQ(!text.isEmpty(), c.shown) << text.toStdString();
    }
    // What is shown is the text a new action is set up from.
    EXPECT_EQ(TessalineSetupWindowController::detectTextForMIDIMessage(midi({0x90, 60, 100}), 1),
              QZMIDIAction::stringWithTypeNoteChannel(9, 60, 0));
    EXPECT_EQ(TessalineSetupWindowController::detectTextForMIDIMessage(midi({0xE5, 0, 64}), 1),
              QZMIDIAction::stringWithTypeNoteChannel(14, 0, 6));
}

class SetupWindowControllerTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        doc.windowControllerDidLoadNib();
        playback = std::make_unique<QZDocumentPlayback>(doc);
        remote = std::make_unique<QZShowRemoteControl>(doc, *playback);
        controller = std::make_unique<TessalineSetupWindowController>(doc, [this] { return remote.get(); }, nullptr);
    }
    void TearDown() override
    {
        controller.reset();
        remote.reset();
        playback.reset();
        AppTest::TearDown();
    }
    QZCueDocument doc;
    std::unique_ptr<QZDocumentPlayback> playback;
    std::unique_ptr<QZShowRemoteControl> remote;
    std::unique_ptr<TessalineSetupWindowController> controller;
};

TEST_F(SetupWindowControllerTest, AChannelAddressBecomesACommandSettingThatChannelToTheReceivedValue)
{
    controller->setDetectOSCText(QStringLiteral("/qzchannel/5"));
    controller->addOSCAction();
    drainEvents(); // each add is its own undo step, as two clicks are
    controller->setDetectOSCText(QStringLiteral("/fader/1"));
    controller->addOSCAction();
    const auto &actions = controller->oscActions()->actions();
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].addressPatternString(), QStringLiteral("/qzchannel/5"));
    EXPECT_EQ(actions[0].command(), QStringLiteral("5@%p"));
    EXPECT_TRUE(actions[1].command().isEmpty());

    // Undone in order, the rows go again; they are kept in the show meanwhile.
    drainEvents();
    doc.undoManager().undo();
    EXPECT_EQ(controller->oscActions()->numberOfActions(), 1);
    doc.undoManager().undo();
    EXPECT_EQ(controller->oscActions()->numberOfActions(), 0);
    doc.undoManager().redo();
    ASSERT_EQ(controller->oscActions()->numberOfActions(), 1);
    EXPECT_EQ(controller->oscActions()->actions()[0].command(), QStringLiteral("5@%p"));
}

TEST_F(SetupWindowControllerTest, ANewMIDIActionTakesTheLearnedMessageOrNote60)
{
    // No GO note set ("midi_gonote" -1): the first row still gets a note.
    controller->addMIDIAction();
    controller->setDetectMIDIText(QZMIDIAction::stringWithTypeNoteChannel(11, 7, 0));
    controller->addMIDIAction();
    const auto &actions = controller->midiActions()->actions();
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0]->trigger(), 60);
    EXPECT_EQ(actions[1]->stringRepresentation(), QZMIDIAction::stringWithTypeNoteChannel(11, 7, 0));
}

TEST_F(SetupWindowControllerTest, UserSubindexTitlesAreNumberedWhenTheDefaultTitleIsTaken)
{
    const auto &user = doc.userDefinedSubchannels();
    ASSERT_TRUE(user);
    const qint64 before = user->count();
    doc.updateSubindexList();
    const qint64 next = doc.subindexList()->nextAvailableCustomSubindex();
    // Someone already named subindices as the next two would be.
    user->addNewSubindexRefWithSubindexKey(next + 7, QString::asprintf("user-defined-%i", int(next)));
    user->addNewSubindexRefWithSubindexKey(next + 8, QString::asprintf("user-defined-%i", int(next + 1)));
    controller->addSubchannel();
    controller->addSubchannel();
    ASSERT_EQ(user->count(), before + 4);
    QStringList titles;
    for (qint64 i = before; i < user->count(); ++i)
        titles << user->keyAtIndex(i);
    EXPECT_TRUE(titles.contains(QStringLiteral("user-defined-#2"))) << titles.join(u',').toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("user-defined-#3"))) << titles.join(u',').toStdString();
    // Row 0 is never deleted.
    controller->deleteSubchannel(0);
    EXPECT_EQ(user->count(), before + 4);
}

} // namespace
} // namespace tessaline::test
