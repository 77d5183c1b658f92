// Two moving spots set up from the profile the program ships, driven from
// every door the command language has (typed keys, D-Bus with gdbus as the
// caller, OSC with liblo's oscsend as the surface) and judged on the wire:
// Art-Net from the real output loop to a receiver on 127.0.0.1.
#include "RemoteShowRig.h"

#include "app/patch/QZChannelProfileFiles.h"
#include "app/scripting/QZShowScripting.h"
#include "commandline/QZCommandLineController.h"
#include "commandline/QZDefinedValueEditor.h"
#include "foundation/CTTextConversions.h"
#include "foundation/CTXMLObject.h"
#include "foundation/QZApplicationSupport.h"
#include "patch/QZChannelSetupSheetController.h"
#include "patch/QZSubchannel.h"
#include "platform/CTUndoManager.h"

#include <array>
#include <functional>
#include <vector>

using namespace tessaline;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kPan = 2;
constexpr qint64 kTilt = 4;

class HomeWordDoors : public RemoteShowDoors
{
protected:
    HomeWordDoors()
        : RemoteShowDoors(40)
    {
    }

    // Channels 3 and 4 highlighted and set up as the shipped spot, as the
    // setup sheet's Set Type and OK do it.
    void patchShippedSpots()
    {
        const auto setup = doc.channelsSetup();
        setup->unhilightAllChannelTemplates();
        setup->setHighlightForChannelAtNumber(true, 3);
        setup->setHighlightForChannelAtNumber(true, 4);
        QZDefinedValueEditor values(remote->commandLine().editor());
        ASSERT_TRUE(values.setupChannelNumber(3));
        const auto sheet = values.channelSetupSheetController();
        ASSERT_TRUE(sheet);
        const auto profiles = QZChannelProfileFiles::profilesInFile(
            QZApplicationSupport::appSupportPath() + QStringLiteral("/channel_setups/Moving Spot 16-bit.qzprofile"));
        ASSERT_EQ(profiles.size(), 1);
        sheet->setSelectedPartRow(0);
        ASSERT_TRUE(QZChannelProfileFiles::importChanIntoSheet(*sheet, *profiles.first().chan, true));
        sheet->okClicked();
        values.setupHighlightedChannelsWithSetupController(*sheet);
        ASSERT_TRUE(doc.channelsSetup()->subchannelForNumberSubindex(4, kPan));
    }
    qint64 address(qint64 channel, qint64 subindex) const
    {
        return doc.channelsSetup()->subchannelForNumberSubindex(channel, subindex)->address();
    }
    static int coarse(double percent) { return percentToDmx16Bit(percent) >> 8; }
};

// Set up and brought to full over D-Bus, the spots light pointing where
// the profile's home says (pan and tilt 50 %), not at the floor.
TEST_F(HomeWordDoors, ASpotSetUpFromTheShippedProfileLightsAtItsHome)
{
    patchShippedSpots();
    gdbusCommand(QStringLiteral("3>4@FL"));
    EXPECT_TRUE(wireCarries({{address(3, 0), 255},
                             {address(3, kPan), coarse(50)},
                             {address(3, kTilt), coarse(50)},
                             {address(4, 0), 255},
                             {address(4, kPan), coarse(50)},
                             {address(4, kTilt), coarse(50)}}));
}

// The home word says the same on every door: at the default parameter the
// whole head goes home (pan, tilt, and the lamp to its home, 0); with pan
// chosen as the parameter only pan does.
TEST_F(HomeWordDoors, TheHomeWordSendsTheHeadHomeFromEveryDoor)
{
    patchShippedSpots();
    struct Case
    {
        const char *door;
        std::function<void(const QString &)> send;
        qint64 currentSubindex;
        double intensity, pan, tilt;
    };
    // The home key after "@" writes the word.
    const auto typedKeys = [&](const QString &c) {
        type(QString(c).replace(QStringLiteral("@home"), QStringLiteral("@h")) + QLatin1Char('\r'));
        EXPECT_EQ(doc.undoManager().undoActionName(), QStringLiteral("3>4@home"));
    };
    const std::vector<Case> cases = {
        {"typed", typedKeys, 0, 0, 50, 50},
        {"D-Bus", [&](const QString &c) { gdbusCommand(c); }, 0, 0, 50, 50},
        {"OSC", [&](const QString &c) { oscCommand(c); }, 0, 0, 50, 50},
        {"typed, pan chosen", typedKeys, kPan, 100, 50, 10},
        {"D-Bus, pan chosen", [&](const QString &c) { gdbusCommand(c); }, kPan, 100, 50, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.door);
        // Lit, pointing somewhere else.
        doc.setCurrentSubindex(0);
        gdbusCommand(QStringLiteral("3>4@FL"));
        for (const qint64 ch : {3, 4})
            for (const qint64 si : {kPan, kTilt})
                doc.setCueChannelSubindexLevel(doc.liveCue(), ch, si, 10);
        remote->commandLine().editor().sendToOutput();
        ASSERT_TRUE(wireCarries({{address(4, 0), 255}, {address(4, kPan), coarse(10)}, {address(4, kTilt), coarse(10)}}));

        doc.setCurrentSubindex(c.currentSubindex);
        c.send(QStringLiteral("3>4@home"));
        EXPECT_TRUE(waitFor([&] { return doc.liveCue()->levelForChannelSubindex(4, kPan) == 50; }));
        for (const qint64 ch : {3, 4}) {
            EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(ch, 0), c.intensity) << ch;
            EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(ch, kPan), c.pan) << ch;
            EXPECT_DOUBLE_EQ(doc.liveCue()->levelForChannelSubindex(ch, kTilt), c.tilt) << ch;
        }
        EXPECT_TRUE(wireCarries({{address(3, 0), percentToDmx16Bit(c.intensity) >> 8},
                                 {address(3, kPan), coarse(c.pan)},
                                 {address(3, kTilt), coarse(c.tilt)}}));
    }
    doc.setCurrentSubindex(0);
}

} // namespace
