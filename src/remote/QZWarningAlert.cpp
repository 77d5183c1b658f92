#include "remote/QZWarningAlert.h"

#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"
#include "remote/QZOSCSenderInterface.h"
#include "remote/QZWarningAlertSheet.h"

#include <QEventLoop>
#include <QTimer>

namespace tessaline {

namespace {

AlertRequest questionWithTexts(const QString &message, const QString &informative)
{
    AlertRequest request;
    request.messageText = message;
    request.informativeText = informative;
    request.buttonTitles = {QStringLiteral("OK"), QStringLiteral("Cancel")};
    return request;
}

} // namespace

bool QZWarningAlert::shouldReplaceExistingWithMessageForMerge(const QString &message, bool merge)
{
    const QString informative = merge ? QStringLiteral("The recorded channels' levels go into it; its other levels stay.")
                                      : QStringLiteral("Its levels will be replaced.");
    return ask(questionWithTexts(message, informative), QStringLiteral("%1, overwrite?").arg(message));
}

bool QZWarningAlert::shouldDirectlyIncludeGroup(const QString &text)
{
    return ask(questionWithTexts(QStringLiteral("Directly include group?"), text), text);
}

bool QZWarningAlert::ask(const AlertRequest &request, const QString &echo)
{
    // One question at a time: a second one would hide the first behind a
    // window no remote key reaches, so it is answered "cancel" unasked.
    if (m_open) {
        CTLog::log(QStringLiteral("Not asked while another question is open: %1").arg(request.messageText));
        return false;
    }
    QZOSCSenderInterface::commandLineChanged(echo);
    if (!m_sheet)
        return AlertPresenter::current()->runModal(request) == 0;
    m_alertReturnStatus = -1;
    m_open = true;
    // A button clicked ends the slice running then: until the wait ends the
    // question holds the show's doors, with nothing left on screen.
    m_sheet->beginSheet(request, [this](int code) {
        m_alertReturnStatus = code;
        if (m_loop)
            m_loop->quit();
    });
    // A remote key answers from the moment the question is up: the loop
    // needs no first pass before an answer counts.
    while (m_alertReturnStatus == -1 && runSlice() && m_alertReturnStatus == -1 && m_sheet->isVisible()) {
    }
    m_sheet->endSheet();
    m_open = false;
    return m_alertReturnStatus == kOK;
}

// Runs the event loop for one slice, or until the question is answered.
// False once the application is quitting: a new event loop then returns at
// once (-1) without handling anything, so waiting on would spin for ever;
// the question ends unanswered and the quit goes on.
bool QZWarningAlert::runSlice()
{
    if (m_alertReturnStatus != -1)
        return true;
    QEventLoop loop;
    QTimer::singleShot(m_slice, &loop, &QEventLoop::quit);
    QEventLoop *outer = std::exchange(m_loop, &loop);
    const int code = loop.exec();
    m_loop = outer;
    return code != -1;
}

// Never waits: the caller is the main thread, whose loop is the question's.
void QZWarningAlert::dismissExistingWarningAlert(bool ok)
{
    if (!m_open || m_alertReturnStatus != -1)
        return;
    m_alertReturnStatus = ok ? kOK : kCancel;
    if (m_loop)
        m_loop->quit();
}

} // namespace tessaline
