#pragma once

#include <functional>

// Runs work on the thread of the application object (the main thread).
// Called from any thread. A call from the main thread runs directly, since a
// blocking queued call to oneself would deadlock. Never wait for the main thread
// while holding a lock the main thread may take.
namespace tessaline {

bool isMainThread();
// Runs fn later on the main thread, in posting order, without waiting. The
// closures pass through a queue guarded by our own mutex, so everything the
// poster wrote before posting is seen by fn (a plain queued Qt call hands the
// closure over inside Qt, where ThreadSanitizer cannot follow it).
// Any thread; with no application object fn runs at once.
void postToMainThread(std::function<void()> fn);

// Runs fn on the main thread; with waitUntilDone the caller waits until it
// has run (or was dropped because the application object went), through the
// same queue and a condition of our own, so what fn wrote is seen after.
void performOnMainThread(std::function<void()> fn, bool waitUntilDone);

} // namespace tessaline
