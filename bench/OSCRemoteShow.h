#pragma once

// The show of the remote benchmarks: 100 channels (or as many as asked) patched one to one, live,
// its playback writing to the given output, a remote control of type Remote
// over it, and the shared OSC endpoint on 127.0.0.1 (a port the system
// chooses) posting what it receives to the main thread, where the remote
// dispatches it. Torn down in the reverse order, the endpoint's threads first.
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelsSetup.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZFadeBufferManager.h"
#include "remote/QZOSCInterface.h"
#include "remote/QZOSCReceivedNotifier.h"

#include <functional>
#include <memory>

template <class Remote>
struct OSCRemoteShow
{
    using MakeRemote =
        std::function<std::unique_ptr<Remote>(tessaline::QZCueDocument &, tessaline::QZDocumentPlayback &)>;

    OSCRemoteShow(std::shared_ptr<tessaline::QZDMXOutputInterface> output, const MakeRemote &makeRemote,
                  int channels = 100)
    {
        using namespace tessaline;
        const auto setup = doc.channelsSetup();
        setup->initializeNumberOfChannels(channels);
        setup->patchOneToOne();
        setup->makeSubchannelRefs();
        doc.liveCue()->setupWithQZChannelsSetup(setup.get());
        doc.setModeToLive(true);
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        manager.setInterfacesForDMXOutput({std::move(output)});
        playback = std::make_unique<QZDocumentPlayback>(doc);
        remote = makeRemote(doc, *playback);
        QZOSCInterface::Transport transport;
        transport.publish = false;
        endpoint = QZOSCInterface::initSharedInterfaceWithAddressPortServiceNameDelegate(
            QStringLiteral("127.0.0.1"), 0, QString(), &notifier, transport);
    }
    ~OSCRemoteShow()
    {
        using namespace tessaline;
        // A receiving thread waiting for the main thread is let go before it is joined.
        notifier.cancelWaits();
        endpoint.reset();
        QZOSCInterface::closeSharedOSCInterface();
        remote.reset();
        playback.reset();
        manager.stopALL();
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
    }
    OSCRemoteShow(const OSCRemoteShow &) = delete;
    OSCRemoteShow &operator=(const OSCRemoteShow &) = delete;

    quint16 oscPort() const { return endpoint->boundPort(); }

    tessaline::QZFadeBufferManager manager;
    tessaline::QZCueDocument doc;
    std::unique_ptr<tessaline::QZDocumentPlayback> playback;
    std::unique_ptr<Remote> remote;
    tessaline::QZOSCReceivedNotifier notifier;
    std::shared_ptr<tessaline::QZOSCInterface> endpoint;
};
