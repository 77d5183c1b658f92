#pragma once

#include <memory>

namespace tessaline {

class QZLiveServices;
class QZScriptErrorAlert;
class QZUpdateCheck;
class QZURLHandOver;

// The application's scripting and web side, started and stopped by the
// application delegate: the shared script manager, the update script behind
// its live switch, the script error alert, the update check at launch, URLs
// handed over by later starts, and the cloud clients' release at quit.
// Main thread.
class QZApplicationIntegration
{
public:
    // Installs the update script as the service of its switch.
    explicit QZApplicationIntegration(QZLiveServices &services);
    ~QZApplicationIntegration();
    QZApplicationIntegration(const QZApplicationIntegration &) = delete;
    QZApplicationIntegration &operator=(const QZApplicationIntegration &) = delete;

    // After launch: scans the script folders, listens for URLs and checks for
    // an update in the background unless "disable_update_check" is on.
    void applicationDidFinishLaunching();
    // Quit: stops listening, ends a running script, forgets cloud tokens.
    void applicationWillTerminate();
    // The menu's "check for update".
    void checkForUpdate();

private:
    std::unique_ptr<QZScriptErrorAlert> m_errorAlert;
    std::unique_ptr<QZUpdateCheck> m_updateCheck;
    std::unique_ptr<QZURLHandOver> m_urls;
};

} // namespace tessaline
