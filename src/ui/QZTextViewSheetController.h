#pragma once

#include "platform/CTAttributedString.h"

#include <QDialog>

#include <any>
#include <functional>

#include <memory>

class QTextEdit;

namespace Ui {
class QZTextViewSheetController;
}

namespace tessaline {

// The multi-line text sheet of a show window: shows a plain or attributed
// text, and on OK keeps the plain text as the return string and tells the
// owner (code 1; 0 for Cancel). A context of the caller's travels with it.
// Main thread.
class QZTextViewSheetController : public QDialog
{
    Q_OBJECT
public:
    explicit QZTextViewSheetController(QWidget *owner, std::function<void(QZTextViewSheetController &, int)> didEnd);
    ~QZTextViewSheetController() override;

    // Plain text in 9-point Helvetica in the system text colour.
    void setTextFromString(const QString &text);
    void setTextFromAttributedString(const CTAttributedString &text);
    QString returnString() const { return m_returnstring; }
    CTAttributedString attributedReturnString() const;
    const std::any &context() const { return m_context; }
    void setContext(std::any context) { m_context = std::move(context); }
    QTextEdit *textView() const;

private:
    void end(int code);

    std::unique_ptr<Ui::QZTextViewSheetController> m_ui;
    QString m_returnstring;
    std::any m_context;
    std::function<void(QZTextViewSheetController &, int)> m_didEnd;
};

} // namespace tessaline
