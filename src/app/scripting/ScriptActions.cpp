/*
 * Starts scripts by hand through QZScriptManager, by title or by a path from the user defaults; of
 * the three routes only the menu's passes true for remembering its script.
 */
#include "app/scripting/ScriptActions.h"

#include "app/scripting/QZScriptManager.h"
#include "platform/CTUserDefaults.h"

namespace tessaline {

void runScript(const QString &title)
{
    QZScriptManager::runScriptWithTitleRemember(title, true);
}

void runLastScript()
{
    const QString path = CTUserDefaults::standardUserDefaults().stringForKey(
        QLatin1String(QZScriptManager::kLastScriptPathKey));
    // With no path stored the call does nothing.
    if (!path.isEmpty())
        QZScriptManager::executeScriptWithPathRemember(path, false);
}

void runLiveWindowScript()
{
    QZScriptManager::runScriptWithTitleRemember(
        CTUserDefaults::standardUserDefaults().stringForKey(QLatin1String(kLiveWindowScriptKey)), false);
}

} // namespace tessaline
