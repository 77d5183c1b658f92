#pragma once

#include "app/QZLiveService.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tessaline {

class QZScriptErrorAlert;

// The update script: the script chosen in "update_script", run whenever the
// show's output changes so another program can follow the console. Requests
// come in bursts; they are coalesced: while a run is under way further
// requests only mark one more run pending, which starts when the script
// reports completion. A run older than 10.0 s is abandoned by the next
// request, which starts over. A run requested "immediately" makes the next
// ordinary request a no-op. It is the service behind the update-script switch.
// Threads: runUpdateScript may be called from any thread (the output loop on
// fade progress) and hands the request to the main thread; all state lives on
// the main thread.
class QZUpdateScript : public QZLiveService
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Runs the script of a title, not remembering it.
    using Runner = std::function<void(const QString &title)>;

    static constexpr const char *kUpdateScriptKey = "update_script";
    static constexpr std::chrono::milliseconds kAbandonAfter{10000};

    explicit QZUpdateScript(const QZScriptErrorAlert *errorAlert = nullptr, Clock clock = {}, Runner runner = {});
    ~QZUpdateScript() override;
    QZUpdateScript(const QZUpdateScript &) = delete;
    QZUpdateScript &operator=(const QZUpdateScript &) = delete;

    // The one the application runs (null when none).
    static QZUpdateScript *shared();

    bool isActive() const override { return m_active; }
    // Switching on asks for a run at once.
    bool start() override;
    void stop() override { m_active = false; }
    bool updateScriptActive() const { return m_active; }
    void setUpdateScriptActive(bool active) { m_active = active; }

    void runUpdateScript();
    // A script's own command changed the show: the live change it causes
    // reaches us a little later, from the output loop, and must not run the
    // update script again (a script that sets levels would else run itself
    // over and over). Requests within the quiet time after this are dropped.
    void scriptedChangeMade();
    static constexpr std::chrono::milliseconds kScriptedChangeQuiet{250};
    void runUpdateScriptImmediately();
    // "ScriptCompleteNotification": the running script is done.
    void scriptComplete();

    bool runPending() const { return m_pending; }
    bool runnerActive() const { return m_runner; }

private:
    void requestOnMainThread();
    void pump();

    const QZScriptErrorAlert *m_errorAlert;
    Clock m_clock;
    Runner m_runner_fn;
    bool m_active = false;
    bool m_pending = false;
    bool m_ranImmediately = false;
    bool m_runner = false; // a runner waits to start pending runs
    std::optional<std::chrono::steady_clock::time_point> m_runTime; // start of the run under way
    std::optional<std::chrono::steady_clock::time_point> m_quietUntil;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tessaline
