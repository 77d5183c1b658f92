#pragma once

#include <QString>

#include <memory>

namespace tessaline {

// Tells the user when a script fails: observes "ScriptErrorNotification" and
// shows one "Script Error" alert at a time through the alert interface. While
// it is open the update script asks for no runs.
// Main thread.
class QZScriptErrorAlert
{
public:
    QZScriptErrorAlert();
    ~QZScriptErrorAlert();
    QZScriptErrorAlert(const QZScriptErrorAlert &) = delete;
    QZScriptErrorAlert &operator=(const QZScriptErrorAlert &) = delete;

    bool isOpen() const { return m_open; }
    // Shows the alert with the error text (a generic hint when empty).
    void postScriptErrorAlert(const QString &text);

private:
    bool m_open = false;
    // Cleared when this goes away, so a queued alert is dropped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tessaline
