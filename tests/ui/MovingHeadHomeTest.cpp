// A moving head set up in the show window from a profile the program ships
// rests at the profile's home, judged on a loopback Art-Net receiver.
#include "ui/ShowWindowFixture.h"

#include "cues/QZLiveCue.h"
#include "foundation/CTTextConversions.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZSubchannel.h"
#include "platform/CTUndoManager.h"
#include "ui/patch/PatchWindows.h"
#include "ui/patch/QZChannelSetupSheet.h"
#include "ui/CTMessageWindowController.h"
#include "foundation/CTLog.h"
#include "common/WaitFor.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <QTemporaryDir>

namespace tessaline::test {
namespace {

class MovingHeadHome : public ShowWindowFixture
{
protected:
    // Channels first to last set up as the shipped profile through the
    // Patch menu's sheet: Set Type, the profile, OK.
    void patchShippedProfile(qint64 first, qint64 last, const QString &profile)
    {
        const auto setup = doc().channelsSetup();
        setup->unhilightAllChannelTemplates();
        for (qint64 ch = first; ch <= last; ++ch)
            setup->setHighlightForChannelAtNumber(true, ch);
        QZChannelSetupSheet *sheet = openChannelSetupSheet(*show, first);
        ASSERT_TRUE(sheet);
        sheet->findChild<QTableView *>(QStringLiteral("partsTable"))->selectRow(0);
        QMenu *menu = sheet->findChild<QMenu *>(QStringLiteral("setTypeMenu"));
        ASSERT_TRUE(menu);
        sheet->fillPartTypeMenu(*menu, true);
        QAction *choice = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == profile)
                choice = action;
        ASSERT_TRUE(choice) << profile.toStdString();
        choice->trigger();
        QPushButton *ok = sheet->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    qint64 addressOf(qint64 channel, qint64 subindex) const
    {
        const auto sc = doc().channelsSetup()->subchannelForNumberSubindex(channel, subindex);
        return sc ? sc->address() : 0;
    }
};

// Set Up Highlighted Channels, Set Type "Moving Spot 16-bit", OK: the two
// heads' pan and tilt go to the profile's home in the live levels, in the
// same undo step as the patch. Set up again (as the wash), a head keeps the
// levels the operator gave it. Typed to full in the show window they light
// pointing where they were left, not at the floor.
TEST_F(MovingHeadHome, HeadsSetUpFromAShippedProfileRestAtTheirHome)
{
    constexpr qint64 kPan = 2;
    constexpr qint64 kTilt = 4;
    const auto live = doc().liveCue();
    patchShippedProfile(3, 4, QStringLiteral("Moving Spot 16-bit"));
    ASSERT_TRUE(doc().channelsSetup()->subchannelForNumberSubindex(4, kPan));
    auto levels = [&] {
        QList<double> all;
        for (const qint64 ch : {3, 4})
            for (const qint64 si : {qint64(0), kPan, kTilt})
                all << live->levelForChannelSubindex(ch, si);
        return all;
    };
    EXPECT_EQ(levels(), (QList<double>{0, 50, 50, 0, 50, 50}));
    EXPECT_FALSE(live->markForChannelSubindex(3, kPan));

    doc().undoManager().undo();
    EXPECT_FALSE(doc().channelsSetup()->subchannelForNumberSubindex(3, kPan)) << "the patch is undone";
    EXPECT_EQ(levels(), (QList<double>{0, 0, 0, 0, 0, 0})) << "with the homes";
    doc().undoManager().redo();
    EXPECT_EQ(levels(), (QList<double>{0, 50, 50, 0, 50, 50}));

    doc().setCueChannelSubindexLevel(live, 4, kTilt, 30);
    patchShippedProfile(4, 4, QStringLiteral("Moving Wash 16-bit"));
    ASSERT_TRUE(doc().channelsSetup()->subchannelForNumberSubindex(4, 7)) << "the wash's zoom";
    EXPECT_EQ(levels(), (QList<double>{0, 50, 50, 0, 50, 30}));

    QLineEdit *command = show->mainWindow()->commandField();
    command->setFocus();
    QTest::keyClicks(command, QStringLiteral("3>4@f")); // the full key enters the command
    EXPECT_EQ(doc().undoManager().undoActionName(), QStringLiteral("3>4@100"));
    const int half = percentToDmx16Bit(50) >> 8;
    EXPECT_TRUE(nextPacketCarries(int(addressOf(3, 0)), 255));
    for (const auto &[slot, value] : std::vector<std::pair<qint64, int>>{{addressOf(3, kPan), half},
                                                                        {addressOf(3, kTilt), half},
                                                                        {addressOf(4, 0), 255},
                                                                        {addressOf(4, kPan), half},
                                                                        {addressOf(4, kTilt), percentToDmx16Bit(30) >> 8}})
        EXPECT_TRUE(latest.carries(int(slot), quint8(value))) << "slot " << slot;
}


// A nine-slot head set up on channel 3 over one-to-one dimmers takes
// addresses 3-11: the Messages window names the channels that lost theirs.
TEST_F(MovingHeadHome, AHeadSetUpOverDimmersNamesTheChannelsThatLostTheirAddresses)
{
    CTMessageWindowController::makeSharedMessages();
    CTMessageWindowController &messages = *CTMessageWindowController::sharedMessages();
    QTemporaryDir folder;
    CTLog::beginSharedCTLogWithPathStartMessage(folder.filePath(QStringLiteral("test.log")), QString());
    patchShippedProfile(3, 3, QStringLiteral("Moving Spot 16-bit"));
    // The head's slots, fine bytes among them: one run of nine addresses.
    qint64 low = 6144;
    qint64 high = 0;
    for (const auto &part : doc().channelsSetup()->channelTemplateForNumber(3)->parts())
        for (const auto &sc : part->subchannels())
            for (const qint64 address : {sc->address(), sc->fineAddress()})
                if (address > 0) {
                    low = std::min(low, address);
                    high = std::max(high, address);
                }
    ASSERT_EQ(high - low, 8) << "nine slots";
    ASSERT_EQ(low, 3) << "the head keeps channel 3's address";
    EXPECT_EQ(addressOf(4, 0), 0) << "channel 4's dimmer was taken";
    const QString lost = QStringLiteral("Channels %1\u2013%2 lost their addresses: other channels hold them now.")
                             .arg(low + 1)
                             .arg(high);
    EXPECT_TRUE(waitFor([&] { return messages.plainText().contains(lost); }))
        << lost.toStdString() << " in " << messages.plainText().right(300).toStdString();
    CTLog::endSharedCTLog();
    CTMessageWindowController::applicationWillTerminate();
}

} // namespace
} // namespace tessaline::test
