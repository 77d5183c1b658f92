#pragma once

// A show window with its playback panes, whose output goes as Art-Net to a
// receiver on 127.0.0.1.
#include "common/LoopbackArtNet.h"
#include "common/WaitFor.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "dmx/QZDMXPagesConfig.h"
#include "platform/CTUserDefaults.h"
#include "platform/UdpSocket.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZFadeBufferManager.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"
#include "ui/playback/QZPlaybackPanes.h"

#include <gtest/gtest.h>

#include <QTest>

#include <array>
#include <chrono>
#include <cstring>

namespace tessaline::test {

class PlaybackPanesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTUserDefaults::standardUserDefaults().removePersistentDomain();
        QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
        ASSERT_EQ(openLoopbackReceiver(receiver), 0);
        artnet = loopbackArtNetInterface(receiver.localPort());
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        manager.setInterfacesForDMXOutput({std::make_shared<QZDMXEthernetOutput>(artnet)});
        ASSERT_TRUE(shows.openUntitledDocument());
        show = shows.showAt(0);
        ASSERT_TRUE(show->playbackPanes());
        show->mainWindow()->resize(1200, 900);
        show->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(show->mainWindow()));
    }
    void TearDown() override
    {
        shows.closeAllDocuments();
        manager.stopALL();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
        artnet->close();
        QZDMXPagesConfig::releaseSharedDMXPagesConfig();
        CTUserDefaults::standardUserDefaults().removePersistentDomain();
    }
    QZCueDocument &doc() const { return show->document(); }

    // A cue or sub of the show with channels first to last at a level (a
    // cue's levels are its own, not tracked).
    std::shared_ptr<QZCue> makeCue(QZCueList &list, float number, qint64 first, qint64 last, double level)
    {
        auto cue = list.cueForCueNumberCreateChannelsSetup(number, true, doc().channelsSetup().get());
        for (qint64 ch = first; ch <= last; ++ch) {
            doc().setCueChannelSubindexLevel(cue, ch, 0, level);
            if (&list == doc().cues().get())
                doc().setCueChannelSubindexMark(cue, ch, 0, true);
        }
        return cue;
    }

    // Waits until an ArtDmx packet of universe 0 carries the level in the slot (from 1).
    bool waitForSlot(int slot, quint8 level)
    {
        bool found = latest.carries(slot, level, 0); // a hit is kept: each look reads what came since the last
        return waitFor([&] {
            readQueuedPackets(receiver, std::chrono::milliseconds(10), [&](const char *packet, qint64 n) {
                latest.add(packet, n);
                found = found || artDmxSlot(packet, n, slot, 0) == level;
            });
            return found;
        });
    }

    UdpSocket receiver;
    LatestArtDmx latest; // what the receiver last read of each universe
    std::shared_ptr<QZDMXEthernetInterface> artnet;
    QZFadeBufferManager manager;
    QZShowWindows shows;
    QZShowWindowController *show = nullptr;
};

} // namespace tessaline::test
