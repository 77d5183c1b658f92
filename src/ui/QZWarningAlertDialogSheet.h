#pragma once

#include "remote/QZWarningAlertSheet.h"

#include <QMessageBox>
#include <QPointer>

#include <functional>

// A show window's record question as a window-modal message box, opened
// without a nested exec() so that the question's own waiting loop keeps
// control and a remote key can answer it. A click on a button reports
// 1000 for the first button, 1001 for the second.
// Main thread.
namespace tessaline {

class QZWarningAlertDialogSheet : public QZWarningAlertSheet
{
public:
    // showName: the show the question is titled after.
    explicit QZWarningAlertDialogSheet(QWidget *window, std::function<QString()> showName = {});
    ~QZWarningAlertDialogSheet() override;
    QZWarningAlertDialogSheet(const QZWarningAlertDialogSheet &) = delete;
    QZWarningAlertDialogSheet &operator=(const QZWarningAlertDialogSheet &) = delete;

    void beginSheet(const AlertRequest &request, std::function<void(int returnCode)> completion) override;
    void endSheet() override;
    bool isVisible() const override;

    // The open dialog, or none.
    QMessageBox *dialog() const { return m_box; }

private:
    QPointer<QWidget> m_window;
    std::function<QString()> m_showName;
    // Owned by the window as its child; let go of when the sheet ends.
    QPointer<QMessageBox> m_box;
};

} // namespace tessaline
