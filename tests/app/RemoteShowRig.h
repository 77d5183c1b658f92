#pragma once

// A show driven from outside as an operator's surface would: channels
// patched one to one, live, the real output loop sending Art-Net to a
// receiver on 127.0.0.1, the show's remote control and real OSC in on
// 127.0.0.1 (liblo's oscsend as the peer).
#include "common/LoopbackArtNet.h"
#include "common/PrivateSessionBus.h"
#include "common/WaitFor.h"
#include "LoopbackOSCIn.h"

#include "app/QZOSCInService.h"
#include "app/QZShowRemoteControl.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "dmx/QZDMXPagesConfig.h"
#include "patch/QZChannelsSetup.h"
#include "platform/UdpSocket.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <memory>

namespace tessaline {

class RemoteShowFixture : public ::testing::Test
{
protected:
    explicit RemoteShowFixture(qint64 channels)
        : m_channels(channels)
    {
    }
    void SetUp() override
    {
        startShow();
        if (HasFatalFailure())
            return;
        oscIn = startLoopbackOSCIn(port);
        ASSERT_TRUE(oscIn);
    }
    void TearDown() override
    {
        oscIn.reset();
        stopShow();
    }
    // The show, its playback and remote doors, and the loopback receiver,
    // without the OSC input.
    void startShow()
    {
        QZDMXPagesConfig::initSharedDMXPagesConfigWithString(QString());
        ASSERT_EQ(openLoopbackReceiver(receiver), 0);
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        manager.setInterfacesForDMXOutput(
            {std::make_shared<QZDMXEthernetOutput>(loopbackArtNetInterface(receiver.localPort()))});
        const auto setup = doc.channelsSetup();
        setup->initializeNumberOfChannels(m_channels);
        setup->patchOneToOne();
        setup->makeSubchannelRefs();
        doc.liveCue()->setupWithQZChannelsSetup(setup.get());
        doc.setModeToLive(true);
        playback = std::make_unique<QZDocumentPlayback>(doc);
        remote = std::make_unique<QZShowRemoteControl>(doc, *playback);
    }
    void stopShow()
    {
        remote.reset();
        playback.reset();
        manager.stopALL();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    void oscsend(const QStringList &message)
    {
        ASSERT_EQ(QProcess::execute(QStringLiteral("oscsend"),
                                    QStringList{QStringLiteral("127.0.0.1"), QString::number(port)} + message),
                  0);
    }

    UdpSocket receiver;
    QZFadeBufferManager manager;
    QZCueDocument doc;
    std::unique_ptr<QZDocumentPlayback> playback;
    std::unique_ptr<QZShowRemoteControl> remote;
    std::unique_ptr<QZOSCInService> oscIn;
    quint16 port = 0;

private:
    qint64 m_channels;
};

} // namespace tessaline
