#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace tessaline {

// Follows the computer's sleep and wake through logind's "PrepareForSleep"
// signal on the system bus: the handler is told true as the computer goes
// to sleep and false once it has woken. Without a system bus (or on one
// that cannot be reached) one log line says so and nothing is followed.
// Main thread.
class QZSleepWatcher : public QObject
{
    Q_OBJECT
public:
    // busAddress: the bus to watch, the system bus when empty.
    explicit QZSleepWatcher(std::function<void(bool sleeping)> handler, const QString &busAddress = QString());
    ~QZSleepWatcher() override;

    bool isWatching() const { return m_watching; }

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    std::function<void(bool)> m_handler;
    QString m_connectionName;
    bool m_watching = false;
};

} // namespace tessaline
