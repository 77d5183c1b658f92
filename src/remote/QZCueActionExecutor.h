#pragma once

#include <QString>

#include <functional>
#include <memory>

// Runs the cue actions that reach beyond playback (MSC, MIDI, OSC, effects,
// sequences, park, typed commands, scripts) when a fade to their cue starts,
// and tells external show-control peers about every GO when
// "enable_extShowControl" is on. Playback runs the others itself (cue start,
// subs, stop-all, the effect counter).
// Threads: main thread only.
namespace tessaline {

class QZCueAction;
struct QZRemoteShow;

class QZCueActionExecutor
{
public:
    using ScriptRunner = std::function<void(const QString &path)>;

    explicit QZCueActionExecutor(QZRemoteShow &show) : m_show(show) {}
    void setScriptRunner(ScriptRunner runner) { m_scriptRunner = std::move(runner); }

    void executeCueAction(const QZCueAction &action);
    void executeMSCAction(const QString &parameter);
    void executeOSCActionParameterString(const QString &parameter);
    void executeMIDICueAction(int actionType, const QString &parameter);
    void executeParkAction(int actionType, const QString &parameter);
    // Queued on the main thread: never inside the fade start that ran it.
    void doExecuteCommandCueAction(const QString &command);
    void externalShowControlGo();

private:
    QZRemoteShow &m_show;
    ScriptRunner m_scriptRunner;
    // Queued commands run only while this executor lives.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tessaline
