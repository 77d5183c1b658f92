/*
 * Reads a script title from the user defaults and runs that script without making it the
 * remembered last one.
 */
#include "app/scripting/LiveWindowScript.h"

#include "app/scripting/QZScriptManager.h"
#include "platform/CTUserDefaults.h"

namespace tessaline {

void runLiveWindowScript()
{
    QZScriptManager::runScriptWithTitleRemember(
        CTUserDefaults::standardUserDefaults().stringForKey(QLatin1String(kLiveWindowScriptKey)), false);
}

} // namespace tessaline
