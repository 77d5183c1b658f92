#pragma once

// A 100-channel one-to-one show in live mode with its playback on a manager
// without a thread (tests run the passes), a test clock, remote control with
// recording stand-ins, and a capturing DMX output.
#include "../playback/ShowFixture.h"
#include "RemoteFakes.h"

#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"
#include "remote/QZRemoteControl.h"

#include <gtest/gtest.h>

namespace tessaline::test {

class RemoteShow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QZFadeBufferManager::setSharedFadeBufferManager(&manager);
        manager.setInterfacesForDMXOutput({out});
        show.live().windowDidBecomeKey();
        show.doc.setModeToLive(true);
        commandLine.cue = show.doc.liveCue();
        remote.warningAlert().setSheet(&sheet);
    }
    void TearDown() override
    {
        QZFadeBufferManager::setSharedFadeBufferManager(nullptr);
        for (const char *key : {"respond_to_qlab", "oscmidi_always_live", "osc_ignore_zcommand", "enable_extShowControl"})
            CTUserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
    }
    static void setPreference(const char *key, bool on)
    {
        CTUserDefaults::standardUserDefaults().setBoolForKey(on, QString::fromLatin1(key));
    }

    // A message with float arguments (a string argument where text is given).
    static QZOSCMessage message(const QString &address, std::initializer_list<float> values = {})
    {
        QZOSCMessage m(address);
        for (float v : values)
            m.addArgument(QZOSCArgument::argumentWithFloat(v));
        return m;
    }
    void receive(const QString &address, std::initializer_list<float> values = {})
    {
        remote.dispatcher().oscMessageReceived(message(address, values));
    }
    // Runs the action's command as if its address had arrived with these arguments.
    bool run(const QString &command, std::initializer_list<float> values = {})
    {
        QZOSCAction action(QStringLiteral("/test"), command);
        action.beginActionWithMessage(message(QStringLiteral("/test"), values));
        return remote.executor().executeOSCActionCommand(action);
    }
    double liveLevel(qint64 channel) const { return show.doc.liveCue()->levelForChannelSubindex(channel, 0); }
    void pass()
    {
        manager.runPass();
        drainEvents();
    }

    std::shared_ptr<QZTestClock> clock = std::make_shared<QZTestClock>();
    QZFadeBufferManager manager{false, clock};
    std::shared_ptr<CapturingOutput> out = std::make_shared<CapturingOutput>();
    Show show{clock, &manager};
    FakeCommandLine commandLine;
    FakeEffects effects;
    FakeMIDIOut midi;
    FakeSheet sheet;
    QZRemoteControl remote{QZRemoteShow{show.doc, *show.playback, &commandLine, &effects, &midi}, clock};
};

} // namespace tessaline::test
