// The main thread's stalls of a running console, seen from outside: calls a
// cheap method of a show's scripting object on the session bus every
// interval (default 50 ms), each waiting for its answer, and prints one line
// per call: the wall-clock time it was sent (seconds since the epoch) and how
// long its answer took, in milliseconds. A call sent while the main thread is
// busy is answered when it is free, so the longest answer over a stretch is
// the longest the main thread was held in it (to within the interval).
// Runs until it is stopped (SIGTERM) or the console leaves the bus.
//   stall_probe /shows/1 [interval_ms]
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: stall_probe OBJECT_PATH [interval_ms]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int interval = argc > 2 ? std::atoi(argv[2]) : 50;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "stall_probe: no session bus\n");
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point next = Clock::now();
    int failures = 0;
    while (failures < 20) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.tessaline.Tessaline"), path,
                                                           QStringLiteral("org.tessaline.Show"),
                                                           QStringLiteral("getLevelByScript"));
        call << QStringLiteral("1");
        const double sent = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        const Clock::time_point start = Clock::now();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 120000);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            ++failures;
            std::fprintf(stderr, "stall_probe: %s\n", qPrintable(reply.errorMessage()));
        } else {
            failures = 0;
            std::printf("%.3f %.1f\n", sent, ms);
            std::fflush(stdout);
        }
        next += std::chrono::milliseconds(interval);
        const Clock::time_point now = Clock::now();
        if (next < now)
            next = now;
        std::this_thread::sleep_until(next);
    }
    return 1;
}
