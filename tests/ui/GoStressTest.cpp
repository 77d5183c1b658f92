// GO under load, judged where it lands: the real program with its show
// window open, a CPU load generator beside it, and GO / Back cycles sent over
// D-Bus and over OSC by turns. Every GO and every Back must bring its cue's
// levels onto a loopback Art-Net receiver; a D-Bus GO answered with an error
// counts as refused, never as played.
//
// GO_STRESS_CYCLES sets the number of cycles (scripts/bench runs 1,000); the
// test command runs a few dozen.
#include "ui/RehearsalRig.h"

#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <iostream>
#include <vector>

namespace tessaline::test {
namespace {

constexpr quint16 kOSCPort = 18000; // the namespace's own loopback
constexpr int kDefaultCycles = 20;
// Far beyond two output periods: a GO that has not arrived by then is lost.
constexpr int kWireTimeoutMs = 15000;

const Wire kCue1 = {{1, 255}, {2, 0}};
const Wire kCue2 = {{1, 0}, {2, 255}};

int cycles()
{
    bool ok = false;
    const int wanted = qEnvironmentVariableIntValue("GO_STRESS_CYCLES", &ok);
    return ok && wanted > 0 ? wanted : kDefaultCycles;
}

// How long GOs took from their door to the wire, told as a summary line.
class Latencies
{
public:
    void add(qint64 nanoseconds) { m_ms.push_back(double(nanoseconds) / 1e6); }
    std::string summary()
    {
        if (m_ms.empty())
            return "none";
        std::sort(m_ms.begin(), m_ms.end());
        const auto at = [&](double fraction) { return m_ms[std::size_t(fraction * double(m_ms.size() - 1))]; };
        return "median " + std::to_string(int(at(0.5))) + " ms, 95th percentile " + std::to_string(int(at(0.95)))
               + " ms, maximum " + std::to_string(int(m_ms.back())) + " ms over " + std::to_string(m_ms.size());
    }

private:
    std::vector<double> m_ms;
};

// CPU load beside the program for as long as this lives.
class CpuLoad
{
public:
    CpuLoad()
    {
        m_stress.setProcessChannelMode(QProcess::MergedChannels);
        m_stress.start(QStringLiteral("stress-ng"), {QStringLiteral("--cpu"), QStringLiteral("2"),
                                                     QStringLiteral("--timeout"), QStringLiteral("3600s"),
                                                     QStringLiteral("--quiet")});
    }
    ~CpuLoad()
    {
        m_stress.terminate();
        if (!m_stress.waitForFinished(5000)) {
            m_stress.kill();
            m_stress.waitForFinished();
        }
    }
    bool running() { return m_stress.waitForStarted() && m_stress.state() == QProcess::Running; }

private:
    QProcess m_stress;
};

TEST(GoStress, EveryGoAndBackOverDBusAndOSCReachesTheWireUnderCPULoad)
{
    RehearsalRig rig;
    // The double-GO guard off: every GO of the run is meant to act.
    if (!startedInOwnNamespace(rig, "no_double_go=false\nlive_osc_in_status=true\nosc_ip_address=127.0.0.1\n"
                                    "osc_port=18000\n"))
        return;
    rig.setErrorFile(rig.path(QStringLiteral("program.err")));
    ASSERT_TRUE(rig.startProgram({}, true, {{QStringLiteral("QT_LOGGING_RULES"),
                                             QStringLiteral("tessaline.go.debug=true")}}));

    // Cue 1 lights channel 1, cue 2 channel 2 alone; both in no time.
    ASSERT_EQ(rig.show(QStringLiteral("setMode"), {QStringLiteral("cues")}).code, 0);
    for (const QString &command : {QStringLiteral("1@FL"), QStringLiteral("time: 0"), QStringLiteral("record: 2"),
                                   QStringLiteral("cue: 2"), QStringLiteral("1@00"), QStringLiteral("2@FL"),
                                   QStringLiteral("time: 0")}) {
        const Reply reply = rig.show(QStringLiteral("doCommandFromScript"), {command});
        ASSERT_EQ(reply.code, 0) << command.toStdString() << ": " << reply.err.toStdString();
    }
    ASSERT_EQ(rig.show(QStringLiteral("setMode"), {QStringLiteral("live")}).code, 0);

    // The first GO is answered with an error until the output is on.
    const Reply first = rig.callUntilTaken(QStringLiteral("liveGo"), "first GO");
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    ASSERT_TRUE(rig.waitForWire(kCue1)) << "cue 1 never reached the wire";

    CpuLoad load;
    ASSERT_TRUE(load.running()) << "stress-ng did not start";
    const int total = cycles();
    int lostGo = 0, lostBack = 0, refused = 0;
    Latencies dbusLatency, oscLatency;
    for (int cycle = 0; cycle < total; ++cycle) {
        const bool overDBus = cycle % 2 == 0;
        const char *door = overDBus ? "D-Bus" : "OSC";
        rig.drainWire();
        QElapsedTimer sent;
        sent.start();
        if (overDBus) {
            const Reply go = rig.show(QStringLiteral("liveGo"));
            if (go.code != 0) {
                ++refused;
                std::cerr << "cycle " << cycle << ": D-Bus GO refused: " << go.err.toStdString() << '\n';
                continue;
            }
        } else {
            ASSERT_TRUE(rig.osc(kOSCPort, "/cmd.tessaline/GO", 1));
        }
        if (rig.waitForWire(kCue2, kWireTimeoutMs)) {
            (overDBus ? dbusLatency : oscLatency).add(sent.nsecsElapsed());
        } else {
            ++lostGo;
            std::cerr << "cycle " << cycle << ": GO over " << door << " never reached the wire\n";
        }
        rig.drainWire();
        if (overDBus)
            ASSERT_EQ(rig.show(QStringLiteral("liveBack")).code, 0);
        else
            ASSERT_TRUE(rig.osc(kOSCPort, "/cmd.tessaline/BACK", 1));
        if (!rig.waitForWire(kCue1, kWireTimeoutMs)) {
            ++lostBack;
            std::cerr << "cycle " << cycle << ": Back over " << door << " never reached the wire\n";
            // The next cycle starts from cue 1 again.
            ASSERT_EQ(rig.show(QStringLiteral("liveBack")).code, 0);
            ASSERT_TRUE(rig.waitForWire(kCue1)) << "the stage cannot be brought back to cue 1";
        }
    }
    // From the send (a D-Bus call until its answer is back) to the first packet
    // that carries the cue.
    std::cout << "GO to the wire over D-Bus: " << dbusLatency.summary() << "\nGO to the wire over OSC: "
              << oscLatency.summary() << std::endl;
    EXPECT_EQ(lostGo, 0) << "of " << total << " GOs";
    EXPECT_EQ(lostBack, 0) << "of " << total << " Backs";
    EXPECT_EQ(refused, 0) << "D-Bus GOs refused";
    EXPECT_TRUE(rig.stopProgram());
    QFile log(rig.path(QStringLiteral("program.err")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString trace = QString::fromUtf8(log.readAll());
    // The program's own figure: from the GO's answer to the output pass that
    // first wrote its fade.
    Latencies answerToPass;
    static const QRegularExpression sent(QStringLiteral("GO \\d+ first sent in output pass \\d+, ([0-9.]+) s after"));
    for (auto match = sent.globalMatch(trace); match.hasNext();)
        answerToPass.add(qint64(match.next().captured(1).toDouble() * 1e9));
    std::cout << "GO answered to first sent, in the program: " << answerToPass.summary() << std::endl;
    if (HasFailure())
        std::cerr << "the program's trace:\n" << trace.right(20000).toStdString();
}

} // namespace
} // namespace tessaline::test
