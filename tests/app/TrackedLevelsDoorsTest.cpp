// With tracking on, what a cue plays is one answer, whoever asks and
// however the cue is started: every door that starts a cue puts on the wire
// (Art-Net from the real output loop to a receiver on 127.0.0.1) what GO by
// GO plays, and the track sheet, the cue's D-Bus levels and an ASCII export
// say the same before the cue has ever been started.
#include "RemoteShowRig.h"

#include "app/scripting/QZShowScripting.h"
#include "app/tables/QZTrackSheetWindowController.h"
#include "commandline/QZCommandLineController.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "foundation/CTTextConversions.h"
#include "platform/CTNumberText.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZLiveController.h"
#include "playback/QZSequence.h"
#include "playback/QZSequenceEvent.h"
#include "playback/QZSequenceList.h"

#include <QRegularExpression>

#include <functional>
#include <string_view>
#include <map>
#include <vector>

using namespace tessaline;

namespace {

constexpr qint64 kChannels = 40;

class TrackedLevelsDoors : public RemoteShowDoors
{
protected:
    TrackedLevelsDoors()
        : RemoteShowDoors(kChannels)
    {
    }

    std::shared_ptr<QZCue> cue(float number, std::initializer_list<std::pair<qint64, float>> levels)
    {
        auto made = doc.cues()->cueForCueNumberCreateChannelsSetup(number, true, doc.channelsSetup().get());
        // Recorded as an edit is: with tracking on it runs on into the cues after.
        for (const auto &[channel, level] : levels)
            doc.recordCueChannelSubindexLevel(made, channel, 0, level);
        made->setUp(0);
        made->setDown(0);
        return made;
    }
    // Percent by channel, 0 where the map has none.
    static std::vector<double> percents(const std::map<qint64, double> &levels)
    {
        std::vector<double> all(size_t(kChannels), 0.0);
        for (const auto &[channel, level] : levels)
            if (channel >= 1 && channel <= kChannels)
                all[size_t(channel - 1)] = level;
        return all;
    }
    static std::vector<std::pair<qint64, int>> slots(const std::vector<double> &percents)
    {
        std::vector<std::pair<qint64, int>> wire;
        for (size_t i = 0; i < percents.size(); ++i)
            wire.emplace_back(qint64(i) + 1, int(percentToDmxValue(float(percents[i]))));
        return wire;
    }

    // What the show's doors say a cue plays, before it is started.
    std::vector<double> trackSheetLevels(float number)
    {
        QZTrackSheetWindowController sheet(remote->commandLine());
        const auto row = doc.cues()->indexOfCue(doc.cues()->existingCueForCueNumber(number).get());
        std::map<qint64, double> levels;
        for (qint64 channel = 1; channel <= kChannels; ++channel) {
            const QString text = sheet.levelStringForChannelRow(channel, qsizetype(row));
            levels[channel] = text == QLatin1String("FL") ? 100 : floatValue(text);
        }
        return percents(levels);
    }
    std::vector<double> dbusLevels(float number)
    {
        const QString path = remote->scripting().objectPath() + QStringLiteral("/cues/") + QString::number(number);
        const QString out = gdbusCall(path, QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                      {QStringLiteral("org.tessaline.Cue"), QStringLiteral("levels")});
        // ['-1', '21.0=80.000000', ...]: intensity entries only.
        static const QRegularExpression entry(QStringLiteral("'(\\d+)%1(\\d+)=([0-9.]+)'")
                                                  .arg(QRegularExpression::escape(universeSeparator())));
        std::map<qint64, double> levels;
        for (auto it = entry.globalMatch(out); it.hasNext();) {
            const auto match = it.next();
            if (match.captured(2) == QLatin1String("0"))
                levels[match.captured(1).toLongLong()] = match.captured(3).toDouble();
        }
        return percents(levels);
    }
    std::vector<double> asciiLevels(float number)
    {
        CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
        defaults.setBoolForKey(true, QStringLiteral("ascii_cues_enabled"));
        const QStringList lines = doc.asciiString().split(QLatin1Char('\n'));
        defaults.removeObjectForKey(QStringLiteral("ascii_cues_enabled"));
        static const QRegularExpression start(QStringLiteral("^cue\\s+(\\S+)\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression end(QStringLiteral("^(cue|group|sub)\\s|^enddata"),
                                            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression level(QStringLiteral("(?:^|\\s)(\\d+)@(\\d+)"));
        std::map<qint64, double> levels;
        bool inCue = false;
        for (const QString &line : lines) {
            const QString text = line.trimmed();
            if (const auto match = start.match(text); match.hasMatch()) {
                inCue = floatValue(match.captured(1)) == number;
                continue;
            }
            if (end.match(text).hasMatch())
                inCue = false;
            if (!inCue || !text.startsWith(QLatin1String("chan"), Qt::CaseInsensitive))
                continue;
            for (auto it = level.globalMatch(text); it.hasNext();) {
                const auto match = it.next();
                levels[match.captured(1).toLongLong()] = match.captured(2).toDouble();
            }
        }
        return percents(levels);
    }
};

// Tracking on: cue 1 sets channels 21-30 at 40 %, cues 2-8 each record only
// their own channel at full, cue 6 follows on into cue 7, cue 9 links to
// cue 7 and cue 10's action starts cue 8. Cue 3 is then updated to 80 % on
// 21-30 (the stored cues after it still hold 40 %, as before the update).
TEST_F(TrackedLevelsDoors, EveryDoorThatStartsACuePlaysWhatGoByGoPlays)
{
    doc.setTrackingMode(true);
    for (int n = 1; n <= 10; ++n)
        cue(float(n), {});
    cue(1, {{21, 40}, {22, 40}, {23, 40}, {24, 40}, {25, 40}, {26, 40}, {27, 40}, {28, 40}, {29, 40}, {30, 40}});
    for (int n = 2; n <= 8; ++n)
        cue(float(n), {{n, 100}});
    doc.cues()->existingCueForCueNumber(6)->setFollowon(0);
    cue(9, {{9, 100}})->setLink(7);
    cue(10, {{10, 100}})->setActionsWithString(QStringLiteral("cuestart:8"));
    QZSequenceList &sequences = playback->sequenceList();
    sequences.addNewSequence();
    const auto sequence = sequences.sequenceAtIndex(sequences.numberOfSequences() - 1);
    sequence->setName(QStringLiteral("Cue8"));
    sequence->addNewEvent();
    sequence->eventAtIndex(0)->setTime(0);
    sequence->eventAtIndex(0)->setActionsWithString(QStringLiteral("cuestart:8"));

    doc.setModeToLive(false);
    doc.setCurrentQZCue(doc.cues()->existingCueForCueNumber(3));
    type(QStringLiteral("21>30@80\r"));
    doc.setModeToLive(true);
    drainEvents();
    ASSERT_NEAR(doc.cues()->existingCueForCueNumber(3)->levelForChannelSubindex(25, 0), 80, 0.01);
    const qint64 changes = doc.changeCount();

    const auto played = [](int target) {
        std::map<qint64, double> levels;
        for (qint64 channel = 21; channel <= 30; ++channel)
            levels[channel] = target == 1 ? 40 : 80;
        for (qint64 channel = 2; channel <= target; ++channel)
            levels[channel] = 100;
        return percents(levels);
    };
    for (const int target : {7, 8}) {
        SCOPED_TRACE(testing::Message() << "cue " << target << " before it is started");
        EXPECT_EQ(trackSheetLevels(float(target)), played(target)) << "the track sheet";
        EXPECT_EQ(dbusLevels(float(target)), played(target)) << "D-Bus levels";
        EXPECT_EQ(asciiLevels(float(target)), played(target)) << "ASCII export";
    }

    struct Door
    {
        const char *name;
        std::function<void()> start;
        int target;
    };
    QZLiveController &live = playback->liveController();
    // The live window takes the preferences: no double-GO guard here, so GOs
    // may follow each other as fast as the wire shows them.
    CTUserDefaults &defaults = CTUserDefaults::standardUserDefaults();
    defaults.setBoolForKey(false, QStringLiteral("no_double_go"));
    live.windowDidBecomeKey();
    const Door doors[] = {
        {"GO to a cue typed in the live window", [&] { live.goToCueNamed(QStringLiteral("8")); }, 8},
        {"Go To Cue on the command line",
         [&] { remote->commandLine().doExternalCommandString(QStringLiteral("GoToCue:8")); }, 8},
        {"cue 7 started by cue 6's follow", [&] { live.goToCueNamed(QStringLiteral("6")); }, 7},
        {"cue 7 reached through cue 9's link",
         [&] {
             live.goToCueNamed(QStringLiteral("9"));
             ASSERT_TRUE(wireCarries({{9, 255}}));
             ASSERT_EQ(live.goCueField(), QStringLiteral("7"));
             live.go();
         },
         7},
        {"a cue action", [&] { live.goToCueNamed(QStringLiteral("10")); }, 8},
        {"a sequence", [&] { sequences.executeSEQScript(QStringLiteral("SEQStart:Cue8")); }, 8},
        {"D-Bus", [&] { gdbusCommand(QStringLiteral("GoToCue:8")); }, 8},
        {"OSC", [&] { oscCommand(QStringLiteral("GoToCue:8")); }, 8},
        // Last: before the fix a GO rewrote the cues it ran.
        {"GO by GO",
         [&] {
             live.goToCueNamed(QStringLiteral("1"));
             for (int n = 2; n <= 6; ++n) {
                 ASSERT_TRUE(wireCarries({{n - 1 < 2 ? 21 : n - 1, n - 1 < 2 ? 102 : 255}}));
                 live.go();
             }
         },
         7},
        {"GO by GO on to cue 8", [&] { live.go(); }, 8},
    };
    for (const Door &door : doors) {
        SCOPED_TRACE(door.name);
        if (std::string_view(door.name) != "GO by GO on to cue 8") {
            // From cue 1, so that a start that does nothing shows.
            playback->startFadeToCueNumberAllowFollowManual(1, false, false);
            ASSERT_TRUE(wireCarries(slots(played(1))));
        }
        door.start();
        EXPECT_TRUE(wireCarries(slots(played(door.target)))) << "cue " << door.target;
        ASSERT_TRUE(waitFor([&] { return !playback->liveCueIsRunning(); }));
    }
    defaults.removeObjectForKey(QStringLiteral("no_double_go"));
    drainEvents();
    EXPECT_EQ(doc.changeCount(), changes) << "starting cues changes nothing in the show";
}

} // namespace
