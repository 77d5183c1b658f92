// A surface's OSC actions with placeholders, sent by liblo's oscsend to the
// show's real OSC input and judged on the Art-Net wire and in the log.
#include "RemoteShowRig.h"
#include "common/LoopbackArtNet.h"
#include "common/WaitFor.h"

#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "foundation/CTLog.h"
#include "foundation/CTRepeatedLog.h"
#include "remote/QZOSCAction.h"
#include "remote/QZOSCActions.h"
#include "remote/QZRemoteControl.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <utility>
#include <vector>

using namespace tessaline;
using namespace std::chrono_literals;

namespace {

class OSCPlaceholders : public RemoteShowFixture
{
protected:
    OSCPlaceholders() : RemoteShowFixture(32) {}
    // Handles events until the newest ArtDmx packet of the universe holds
    // each level at its slot (from 1): a change goes out once, so the levels
    // of one change are judged on one packet.
    bool waitForArtDmx(int universe, const std::vector<std::pair<int, int>> &slotLevels)
    {
        LatestArtDmx latest;
        return waitFor([&] {
            readQueuedPackets(receiver, 10ms, [&](const char *packet, qint64 n) { latest.add(packet, n); });
            return std::all_of(slotLevels.begin(), slotLevels.end(), [&](const std::pair<int, int> &slotLevel) {
                return latest.carries(slotLevel.first, quint8(slotLevel.second), universe);
            });
        });
    }
};

// Each placeholder is filled from its own argument, in order, or the whole
// command is refused and the log says why. A text where a level goes is no
// level, nor a way to add commands.
TEST_F(OSCPlaceholders, EachPlaceholderTakesItsOwnArgumentOrTheCommandIsRefused)
{
    QTemporaryDir logFolder;
    const QString logPath = logFolder.filePath(QStringLiteral("test.log"));
    CTLog::beginSharedCTLogWithPathStartMessage(logPath, QStringLiteral("test"));
    CTRepeatedLog::forgetRuns();
    const auto action = [](const char *address, const char *command) {
        return QZOSCAction(QLatin1String(address), QLatin1String(command));
    };
    remote->remote().oscActions().setActions({action("/desk/pair", "3@%p&4@%p"), action("/desk/twice", "1@%p%p"),
                                              action("/desk/level", "6@%p"), action("/desk/text", "6@%s"),
                                              action("/desk/master", "master@%p"), action("/desk/mark", "9@%p"),
                                              action("/desk/two", "7@%p;8@%p%p")});
    const auto logged = [&](const QString &text) {
        return waitFor([&] {
            QFile log(logPath);
            return log.open(QIODevice::ReadOnly) && QString::fromUtf8(log.readAll()).contains(text);
        });
    };

    oscsend({QStringLiteral("/desk/pair"), QStringLiteral("ff"), QStringLiteral("0.5"), QStringLiteral("0.25")});
    EXPECT_TRUE(waitForArtDmx(0, {{3, 128}, {4, 64}}));

    struct Refused
    {
        const char *address;
        const char *type;
        const char *argument;
        const char *why;
    };
    const Refused refused[] = {
        {"/desk/twice", "f", "0.5", "OSC: 1@%p%p: no argument for its %p: nothing done."},
        {"/desk/level", "s", "abc", "OSC: 6@%p: argument 1 (abc) is no number for its %p: nothing done."},
        {"/desk/level", "s", "55&1@99", "OSC: 6@%p: argument 1 (55&1@99) is no number for its %p: nothing done."},
        {"/desk/text", "s", "55&1@99", "OSC: 6@%s: argument 1 (55&1@99) is no level for its %s: nothing done."},
        {"/desk/master", "s", "abc", "master@%p takes a number: its text argument is no level."},
        // Refused whole: channel 7's piece does not run either.
        {"/desk/two", "f", "0.5", "OSC: 8@%p%p: no argument for its %p: nothing done."},
    };
    for (const Refused &r : refused) {
        oscsend({QLatin1String(r.address), QLatin1String(r.type), QLatin1String(r.argument)});
        EXPECT_TRUE(logged(QLatin1String(r.why))) << r.address << " " << r.argument;
    }
    // Full on the wire after them: the master was left at full.
    oscsend({QStringLiteral("/desk/mark"), QStringLiteral("f"), QStringLiteral("1")});
    EXPECT_TRUE(waitForArtDmx(0, {{9, 255}}));
    for (const int channel : {1, 6, 7})
        EXPECT_EQ(doc.liveCue()->levelForChannelSubindex(channel, 0), 0) << "channel " << channel;
    CTLog::endSharedCTLog();
}

} // namespace
