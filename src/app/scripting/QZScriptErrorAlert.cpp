/*
 * Turns script error notifications into an alert. The observer raises the open flag and posts the
 * showing to the main thread; the flag drops once the presenter's call returns, and failures
 * reported in between show nothing.
 */
#include "app/scripting/QZScriptErrorAlert.h"

#include "app/scripting/QZScriptManager.h"
#include "foundation/AlertPresenter.h"
#include "platform/CTNotificationCenter.h"
#include "platform/MainThread.h"

#include <memory>

namespace tessaline {

QZScriptErrorAlert::QZScriptErrorAlert()
{
    CTNotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(QZScriptManager::kScriptErrorNotification), nullptr, [this](const CTNotification &n) {
            if (m_open)
                return; // one alert at a time; errors meanwhile are in the log
            // Set before the alert is posted, not when it appears; otherwise two failures in quick
            // succession would queue two alerts.
            m_open = true;
            const QString *text = n.payloadAs<QString>();
            const QString message = text ? *text : QString();
            // The posted call holds its own share of the flag, which stays readable after this
            // object is destroyed.
            auto alive = m_alive;
            postToMainThread([this, message, alive] {
                if (*alive)
                    postScriptErrorAlert(message);
            });
        });
}

QZScriptErrorAlert::~QZScriptErrorAlert()
{
    *m_alive = false;
    CTNotificationCenter::defaultCenter().removeObserver(this);
}

void QZScriptErrorAlert::postScriptErrorAlert(const QString &text)
{
    m_open = true;
    AlertPresenter::ask(QStringLiteral("Script Error"),
                        text.isEmpty() ? QStringLiteral("Check messages or log for details.") : text,
                        {QStringLiteral("OK")});
    m_open = false;
}

} // namespace tessaline
