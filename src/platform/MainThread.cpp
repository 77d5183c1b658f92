#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <deque>
#include <memory>
#include <mutex>

namespace tessaline {

bool isMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

namespace {

// Runs the posted closures on the main thread. Called by name through Qt's
// queue, so no closure of ours crosses threads inside Qt: the closures pass
// through g_posted under our own mutex, where ThreadSanitizer follows them.
class MainThreadPoster : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void runPosted();
};

std::mutex g_postedMutex;
std::deque<std::function<void()>> g_posted;
// Made on first use, lives on the main thread, released with the application object.
std::unique_ptr<MainThreadPoster> g_poster;

void MainThreadPoster::runPosted()
{
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(g_postedMutex);
            if (g_posted.empty())
                return;
            fn = std::move(g_posted.front());
            g_posted.pop_front();
        }
        fn();
    }
}

} // namespace

void postToMainThread(std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr) {
        fn();
        return;
    }
    MainThreadPoster *poster;
    {
        std::lock_guard lock(g_postedMutex);
        if (!g_poster) {
            g_poster = std::make_unique<MainThreadPoster>();
            g_poster->moveToThread(app->thread());
            QObject::connect(app, &QObject::destroyed, [] {
                std::lock_guard lock(g_postedMutex);
                g_poster.reset();
            });
        }
        poster = g_poster.get();
        g_posted.push_back(std::move(fn));
    }
    // One call per closure keeps the order with other queued calls; a call
    // finding the queue already drained does nothing.
    QMetaObject::invokeMethod(poster, "runPosted", Qt::QueuedConnection);
}

void performOnMainThread(std::function<void()> fn, bool waitUntilDone)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    if (!waitUntilDone) {
        postToMainThread(std::move(fn));
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::BlockingQueuedConnection);
}

} // namespace tessaline

#include "MainThread.moc"
