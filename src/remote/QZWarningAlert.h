#pragma once

#include <QString>

#include <chrono>

class QEventLoop;

// A show's two record questions, "overwrite?" and "directly include group?",
// asked as a sheet and waited for in a nested event loop, so that the record
// command that asks gets a plain answer while the event loop (and with it
// every remote message) keeps running. The question is echoed to OSC peers,
// and a remote Enter or Clear answers it from the moment it is asked.
// Without a sheet (no windows) the question goes to the alert presenter.
// Threads: main thread only.
namespace tessaline {

class QZWarningAlertSheet;
struct AlertRequest;

class QZWarningAlert
{
public:
    static constexpr qint64 kOK = 1000;
    static constexpr qint64 kCancel = 1001;

    explicit QZWarningAlert(std::chrono::milliseconds slice = std::chrono::milliseconds(250)) : m_slice(slice) {}

    void setSheet(QZWarningAlertSheet *sheet) { m_sheet = sheet; }
    // The length of one pass of the waiting loop (a quarter second).
    void setSlice(std::chrono::milliseconds slice) { m_slice = slice; }

    bool shouldReplaceExistingWithMessageForMerge(const QString &message, bool merge);
    bool shouldDirectlyIncludeGroup(const QString &text);
    bool hasExistingWarningAlert() const { return m_open; }
    // A question is answerable as soon as it is open.
    bool existingWarningAlertDismissable() const { return m_open; }
    // YES answers OK, NO Cancel; dropped unless a question is open.
    void dismissExistingWarningAlert(bool ok);

private:
    bool ask(const AlertRequest &request, const QString &echo);
    bool runSlice();

    std::chrono::milliseconds m_slice;
    QZWarningAlertSheet *m_sheet = nullptr;
    qint64 m_alertReturnStatus = -1;
    bool m_open = false;
    // The slice running now, which an answer ends early.
    QEventLoop *m_loop = nullptr;
};

} // namespace tessaline
