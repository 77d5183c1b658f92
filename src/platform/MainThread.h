#pragma once

#include <functional>

// Runs work on the thread of the application object (the main thread).
// Called from any thread. A call from the main thread runs directly, since a
// blocking queued call to oneself would deadlock. Never wait for the main thread
// while holding a lock the main thread may take.
namespace tessaline {

bool isMainThread();
void performOnMainThread(std::function<void()> fn, bool waitUntilDone);

} // namespace tessaline
