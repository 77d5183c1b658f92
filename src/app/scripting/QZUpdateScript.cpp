/*
 * Runs the user's update script on request, one queued run at a time. Requests hop to the main
 * thread, pass the quiet window and skip checks, then either start a run through pump() or mark
 * one as pending. The script-complete notification clears the running time and pumps again, which
 * starts a pending run.
 */
#include "app/scripting/QZUpdateScript.h"

#include "app/scripting/QZScriptErrorAlert.h"
#include "app/scripting/QZScriptManager.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"
#include "platform/MainThread.h"

namespace tessaline {

namespace {
QZUpdateScript *s_shared = nullptr;
}

QZUpdateScript::QZUpdateScript(const QZScriptErrorAlert *errorAlert, Clock clock, Runner runner)
    : m_errorAlert(errorAlert)
    , m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
    , m_runner_fn(runner ? std::move(runner)
                         : Runner([](const QString &title) { QZScriptManager::runScriptWithTitleRemember(title, false); }))
{
    // The first instance becomes shared(); later ones leave it alone, and none takes over when it
    // is destroyed.
    if (!s_shared)
        s_shared = this;
    CTNotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(QZScriptManager::kScriptCompleteNotification), nullptr,
        [this](const CTNotification &) { scriptComplete(); });
}

QZUpdateScript::~QZUpdateScript()
{
    *m_alive = false;
    CTNotificationCenter::defaultCenter().removeObserver(this);
    if (s_shared == this)
        s_shared = nullptr;
}

QZUpdateScript *QZUpdateScript::shared()
{
    return s_shared;
}

bool QZUpdateScript::start()
{
    m_active = true;
    runUpdateScript();
    return true;
}

void QZUpdateScript::runUpdateScript()
{
    if (isMainThread()) {
        requestOnMainThread();
        return;
    }
    // The closure keeps its own hold on the flag, which the destructor sets to false, so a late
    // post never touches a destroyed object.
    auto alive = m_alive;
    postToMainThread([this, alive] {
        if (*alive)
            requestOnMainThread();
    });
}

void QZUpdateScript::scriptedChangeMade()
{
    m_quietUntil = m_clock() + kScriptedChangeQuiet;
}

void QZUpdateScript::requestOnMainThread()
{
    // A request inside the quiet window is dropped, not deferred, and leaves m_ranImmediately set.
    if (m_quietUntil && m_clock() < *m_quietUntil)
        return;
    m_quietUntil.reset();
    const bool skip = !m_active || (m_errorAlert && m_errorAlert->isOpen()) || m_ranImmediately;
    m_ranImmediately = false;
    if (skip)
        return;
    if (m_runner) {
        // Requests during a run share one flag, so three of them lead to a single rerun.
        if (m_runTime && m_clock() - *m_runTime < kAbandonAfter) {
            m_pending = true;
            return;
        }
        // The run under way is taken as hung: a fresh runner takes over and
        // starts only a run that was already pending.
        m_runTime.reset();
        pump();
        return;
    }
    m_pending = true;
    m_runner = true;
    pump();
}

void QZUpdateScript::pump()
{
    // With nothing pending the runner retires, so the next request starts afresh.
    m_runner = m_pending;
    if (!m_pending || m_runTime)
        return;
    m_pending = false;
    m_runTime = m_clock();
    m_runner_fn(CTUserDefaults::standardUserDefaults().stringForKey(QLatin1String(kUpdateScriptKey)));
    // The runner stays while the run may gather a pending one.
    m_runner = true;
}

void QZUpdateScript::scriptComplete()
{
    m_runTime.reset();
    if (m_runner)
        pump();
}

void QZUpdateScript::runUpdateScriptImmediately()
{
    if (!m_active)
        return;
    m_runner_fn(CTUserDefaults::standardUserDefaults().stringForKey(QLatin1String(kUpdateScriptKey)));
    // Makes the next request past the quiet window skip once.
    m_ranImmediately = true;
}

} // namespace tessaline
