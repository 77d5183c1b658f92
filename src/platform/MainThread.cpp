#include "platform/MainThread.h"

#include "platform/CTUndoManager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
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
    bool event(QEvent *e) override;
};

std::mutex g_postedMutex;
std::deque<std::function<void()>> g_posted;
// Made on first use, lives on the main thread, released with the application object.
std::unique_ptr<MainThreadPoster> g_poster;

// The poster may have been made on the first posting thread, under the
// queue's lock; taking that lock before Qt's call reaches it orders the
// making before the use on this thread where the tool can see it (Qt's own
// queue is invisible to it).
bool MainThreadPoster::event(QEvent *e)
{
    // Only the queued calls: moveToThread sends its event at once, under the lock.
    if (e->type() == QEvent::MetaCall) {
        std::lock_guard lock(g_postedMutex);
    }
    return QObject::event(e);
}

void MainThreadPoster::runPosted()
{
    // The closures run in one go are one turn of the event loop: an undo
    // group they open closes when they are done, with no further turn.
    const CTUndoManager::EventPass pass;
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
    {
        // The call is queued under the lock: the application's end (which
        // releases the poster under it) cannot come between.
        std::lock_guard lock(g_postedMutex);
        if (!g_poster) {
            g_poster = std::make_unique<MainThreadPoster>();
            g_poster->moveToThread(app->thread());
            QObject::connect(app, &QObject::destroyed, [] {
                std::deque<std::function<void()>> unrun;
                {
                    std::lock_guard lock(g_postedMutex);
                    g_poster.reset();
                    unrun.swap(g_posted);
                }
                // Dropped outside the lock: dropping one may let a waiting thread go.
            });
        }
        g_posted.push_back(std::move(fn));
        // One call per closure keeps the order with other queued calls; a
        // call finding the queue already drained does nothing.
        QMetaObject::invokeMethod(g_poster.get(), "runPosted", Qt::QueuedConnection);
    }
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
    // The wait is on our own lock and condition rather than a blocking Qt
    // call, so both hand-overs (the closure in, its effects back) are ones
    // ThreadSanitizer follows. A closure dropped unrun (the application
    // object went first) still lets the caller go.
    struct Done
    {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
    };
    struct Release
    {
        explicit Release(std::shared_ptr<Done> d) : done(std::move(d)) {}
        Release(const Release &) = delete;
        Release &operator=(const Release &) = delete;
        std::shared_ptr<Done> done;
        ~Release()
        {
            {
                std::lock_guard lock(done->lock);
                done->done = true;
            }
            done->changed.notify_all();
        }
    };
    const auto done = std::make_shared<Done>();
    auto release = std::make_shared<Release>(done);
    postToMainThread([fn = std::move(fn), release = std::move(release)]() mutable {
        fn();
        release.reset();
    });
    std::unique_lock lock(done->lock);
    done->changed.wait(lock, [&] { return done->done; });
}

} // namespace tessaline

#include "MainThread.moc"
