#include "foundation/AlertPresenter.h"

#include "foundation/CTLog.h"

#include <mutex>

namespace tessaline {

namespace {

std::mutex g_presenterLock;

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
    installedPresenter() = presenter ? std::move(presenter) : std::make_shared<HeadlessAlertPresenter>();
}

int HeadlessAlertPresenter::runModal(const AlertRequest &request)
{
    CTLog::log(QStringLiteral("Alert: %1 %2").arg(request.messageText, request.informativeText));
    return 0;
}

} // namespace tessaline
