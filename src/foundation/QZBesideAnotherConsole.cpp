/*
 * Keeps one process-wide atomic flag, false until set, that threads read without a lock.
 */
#include "foundation/QZBesideAnotherConsole.h"

#include <atomic>

namespace tessaline {

namespace {
std::atomic<bool> g_beside{false};
} // namespace

void QZBesideAnotherConsole::set(bool beside)
{
    g_beside = beside;
}

bool QZBesideAnotherConsole::isBeside()
{
    return g_beside;
}

} // namespace tessaline
