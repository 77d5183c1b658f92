/*
 * Ties the scripting and web services to the application's start and quit. Construction registers
 * the update script, applicationDidFinishLaunching starts the script manager, the URL listener and
 * the optional update check, and applicationWillTerminate takes them down along with the shared
 * cloud clients. The destructor runs the same shutdown, so it also happens when nobody asked for
 * it earlier.
 */
#include "app/integration/QZApplicationIntegration.h"

#include "app/QZLiveServices.h"
#include "app/integration/QZBoxAPIInterface.h"
#include "app/integration/QZDropboxAPIInterface.h"
#include "app/integration/QZURLHandOver.h"
#include "app/integration/QZURLHandler.h"
#include "app/integration/QZUpdateCheck.h"
#include "app/scripting/QZScriptErrorAlert.h"
#include "app/scripting/QZScriptManager.h"
#include "app/scripting/QZUpdateScript.h"
#include "platform/CTUserDefaults.h"

namespace tessaline {

QZApplicationIntegration::QZApplicationIntegration(QZLiveServices &services)
    : m_errorAlert(std::make_unique<QZScriptErrorAlert>())
{
    // The alert stays owned here; the script gets a bare pointer to it.
    services.setService(QZLiveServices::UpdateScript, std::make_unique<QZUpdateScript>(m_errorAlert.get()));
}

QZApplicationIntegration::~QZApplicationIntegration()
{
    // Members are destroyed after this body, so the error alert still exists while the script
    // manager is released.
    applicationWillTerminate();
}

void QZApplicationIntegration::applicationWillTerminate()
{
    // The listener goes first, so it passes on no further URLs while the services below are
    // released.
    m_urls.reset();
    m_updateCheck.reset();
    QZBoxAPIInterface::releaseSharedQZBoxAPIInterface();
    QZDropboxAPIInterface::releaseSharedQZDropboxAPIInterface();
    QZScriptManager::releaseSharedScriptManager();
}

void QZApplicationIntegration::applicationDidFinishLaunching()
{
    QZScriptManager::initSharedScriptManager();
    m_urls = std::make_unique<QZURLHandOver>([](const QString &url) { QZURLHandler::handleURL(url); });
    if (!CTUserDefaults::standardUserDefaults().boolForKey(QLatin1String(QZUpdateCheck::kDisableUpdateCheckKey))) {
        m_updateCheck = std::make_unique<QZUpdateCheck>();
        m_updateCheck->checkUpdate(false);
    }
}

void QZApplicationIntegration::checkForUpdate()
{
    // No checker exists yet when the preference suppressed the one at launch; the menu command
    // works regardless of that preference.
    if (!m_updateCheck)
        m_updateCheck = std::make_unique<QZUpdateCheck>();
    m_updateCheck->checkUpdate(true);
}

} // namespace tessaline
