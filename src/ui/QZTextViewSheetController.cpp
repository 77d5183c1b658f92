/*
 * Runs a text sheet from filling to answer: the caller sets the text, the window-modal dialog
 * takes the edits, and both buttons lead to end(), which stores the text on OK and calls the owner
 * back.
 */
#include "ui/QZTextViewSheetController.h"

#include "ui_QZTextViewSheetController.h"

#include <QDialogButtonBox>
#include <QTextEdit>

namespace tessaline {

namespace {

CTTextAttributes sheetAttributes()
{
    return CTTextAttributes::fontWithTextColor(QStringLiteral("Helvetica"), 9.0);
}

} // namespace

QZTextViewSheetController::QZTextViewSheetController(QWidget *owner,
                                                     std::function<void(QZTextViewSheetController &, int)> didEnd)
    : QDialog(owner)
    , m_ui(std::make_unique<Ui::QZTextViewSheetController>())
    , m_didEnd(std::move(didEnd))
{
    m_ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, [this] { end(1); });
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, [this] { end(0); });
}

QZTextViewSheetController::~QZTextViewSheetController() = default;

QTextEdit *QZTextViewSheetController::textView() const
{
    return m_ui->text;
}

void QZTextViewSheetController::setTextFromString(const QString &text)
{
    m_ui->text->setFont(QFont(QStringLiteral("Helvetica"), 9));
    m_ui->text->setPlainText(text);
}

void QZTextViewSheetController::setTextFromAttributedString(const CTAttributedString &text)
{
    // Only the characters are taken over; the attributes of the given text are dropped.
    m_ui->text->setPlainText(text.string());
}

CTAttributedString QZTextViewSheetController::attributedReturnString() const
{
    // Built from the editor's present contents, so unlike returnString() it does not wait for OK.
    return CTAttributedString(m_ui->text->toPlainText(), sheetAttributes());
}

void QZTextViewSheetController::end(int code)
{
    // Stored before the callback, which may read it; Cancel keeps the earlier value.
    if (code == 1)
        m_returnstring = m_ui->text->toPlainText();
    hide();
    if (m_didEnd)
        m_didEnd(*this, code);
    // Still uses the dialog, so the callback must not delete it outright.
    done(code == 1 ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace tessaline
