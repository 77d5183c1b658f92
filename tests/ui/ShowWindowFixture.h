#pragma once

// A new show in its main window, with fresh preferences and a running
// output loop (so the window follows its throttled display refreshes). With
// Art-Net on (the default) the loop sends to a receiver on 127.0.0.1, so a
// test can watch the wire.
#include "common/LoopbackArtNet.h"
#include "document/QZCueDocument.h"
#include "dmx/QZDMXPagesConfig.h"
#include "platform/CTUserDefaults.h"
#include "platform/UdpSocket.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZFadeBufferManager.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

namespace tessaline::test {

class ShowWindowFixture : public ::testing::Test
{
protected:
    enum class Output { ArtNet, None };
    explicit ShowWindowFixture(Output output = Output::ArtNet)
        : m_output(output)
    {
    }

    void SetUp() override
    {
        CTUserDefaults::standardUserDefaults().removePersistentDomain();
        if (m_output == Output::ArtNet) {
            QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
            ASSERT_EQ(openLoopbackReceiver(receiver), 0);
            artnet = loopbackArtNetInterface(receiver.localPort());
        }
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        if (artnet)
            manager.setInterfacesForDMXOutput({std::make_shared<QZDMXEthernetOutput>(artnet)});
        ASSERT_TRUE(shows.openUntitledDocument());
        show = shows.showAt(0);
        ASSERT_TRUE(show);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(show->mainWindow()));
    }
    void TearDown() override
    {
        shows.closeAllDocuments();
        manager.stopALL();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
        if (m_output == Output::ArtNet) {
            if (artnet)
                artnet->close();
            QZDMXPagesConfig::releaseSharedDMXPagesConfig();
        }
    }

    QZCueDocument &doc() const { return show->document(); }

    // Reads ArtDmx packets (of that port address, or any) for up to five
    // seconds until one holds the value at the slot (from 1).
    bool nextPacketCarries(int slot, quint8 value, std::optional<int> portAddress = std::nullopt)
    {
        using namespace std::chrono_literals;
        std::array<char, 1024> packet{};
        if (latest.carries(slot, value, portAddress))
            return true;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            const qint64 n = receiver.receive(packet.data(), packet.size(), 50ms, nullptr);
            latest.add(packet.data(), n);
            if (artDmxSlot(packet.data(), n, slot, portAddress) == value)
                return true;
        }
        return false;
    }

    UdpSocket receiver;
    LatestArtDmx latest; // what the receiver last read of each universe
    std::shared_ptr<QZDMXEthernetInterface> artnet;
    QZFadeBufferManager manager;
    QZShowWindows shows;
    QZShowWindowController *show = nullptr;

private:
    Output m_output;
};

} // namespace tessaline::test
