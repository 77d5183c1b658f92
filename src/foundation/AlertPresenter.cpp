/*
 * Sends alerts to the one presenter installed for the whole process and hands back its answer.
 * tell goes through ask, and ask through current to runModal. Until another is installed, a
 * headless presenter logs the alert and answers 0 at once.
 */
#include "foundation/AlertPresenter.h"

#include "foundation/CTLog.h"

#include <mutex>

namespace tessaline {

namespace {

std::mutex g_presenterLock;

// Callers hold g_presenterLock while they use the reference.
std::shared_ptr<AlertPresenter> &installedPresenter()
{
    static std::shared_ptr<AlertPresenter> presenter = std::make_shared<HeadlessAlertPresenter>();
    return presenter;
}

} // namespace

std::shared_ptr<AlertPresenter> AlertPresenter::current()
{
    std::lock_guard guard(g_presenterLock);
    return installedPresenter();
}

void AlertPresenter::setCurrent(std::shared_ptr<AlertPresenter> presenter)
{
    std::lock_guard guard(g_presenterLock);
    // A null presenter puts the headless one back, so current never returns null.
    installedPresenter() = presenter ? std::move(presenter) : std::make_shared<HeadlessAlertPresenter>();
}

int AlertPresenter::ask(const QString &message, const QString &informative, const QStringList &buttons,
                        AlertRequest::Style style)
{
    AlertRequest request;
    request.style = style;
    request.messageText = message;
    request.informativeText = informative;
    request.buttonTitles = buttons;
    // The lock is already released here, and the returned pointer keeps the presenter alive if
    // another is installed meanwhile.
    return current()->runModal(request);
}

void AlertPresenter::tell(const QString &message, const QString &informative)
{
    ask(message, informative, {QStringLiteral("OK")}, AlertRequest::Style::Informational);
}

int HeadlessAlertPresenter::runModal(const AlertRequest &request)
{
    CTLog::log(QStringLiteral("Alert: %1 %2").arg(request.messageText, request.informativeText));
    return 0;
}

} // namespace tessaline
