#include "common/LoopbackArtNet.h"
#include "commandline/QZCommandLineController.h"
#include "document/QZCueDocument.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZDMXPagesConfig.h"
#include "platform/UdpSocket.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>

using namespace tessaline;
using namespace std::chrono_literals;

namespace {

// A new show of 100 channels with Art-Net to a receiver on 127.0.0.1 and the
// real Main Output Loop: "1>10@50" typed and entered, the first ArtDmx with
// the new level carries 128 on slots 1-10 and nothing on slot 11. (A packet
// a pass was already sending while the command ran may still come first;
// how soon the level leaves is measured by the command-line benchmark.)
TEST(CommandLineEndToEnd, TypedLevelsReachArtDmxOnLoopback)
{
    QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
    UdpSocket receiver;
    ASSERT_EQ(openLoopbackReceiver(receiver), 0);

    auto artnet = loopbackArtNetInterface(receiver.localPort());
    {
        QZFadeBufferManager manager;
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        manager.setInterfacesForDMXOutput({std::make_shared<QZDMXEthernetOutput>(artnet)});
        QZCueDocument doc;
        doc.windowControllerDidLoadNib();
        doc.setModeToLive(true);
        auto playback = std::make_unique<QZDocumentPlayback>(doc, QZPlaybackClock::steadyClock(), &manager);
        QZCommandLineController commandLine(doc, playback.get());

        // What the dark show sent before the command is not part of it.
        ASSERT_TRUE(waitFor([&] { return manager.isWaiting(); }));
        std::array<char, 1024> packet{};
        while (receiver.receive(packet.data(), packet.size(), 0ms, nullptr) >= 0) {
        }

        for (QChar c : QStringLiteral("1>10@50\r"))
            commandLine.addCharacterFromStringToCommandLineSetSelection(QString(c), true);
        EXPECT_EQ(commandLine.currentCommand(), QString());

        bool received = false;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!received && std::chrono::steady_clock::now() < deadline) {
            const qint64 n = receiver.receive(packet.data(), packet.size(), 200ms, nullptr);
            if (n < 18 + 11 || std::memcmp(packet.data(), "Art-Net", 8) != 0 || quint8(packet[9]) != 0x50)
                continue;
            if (quint8(packet[18]) == 0)
                continue;
            received = true;
            for (int slot = 0; slot < 10; ++slot)
                EXPECT_EQ(quint8(packet[18 + slot]), 128) << slot + 1;
            EXPECT_EQ(quint8(packet[18 + 10]), 0);
        }
        EXPECT_TRUE(received);
        playback.reset();
        manager.stopALL();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    artnet->close();
    QZDMXPagesConfig::releaseSharedDMXPagesConfig();
}

} // namespace
