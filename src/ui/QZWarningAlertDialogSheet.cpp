/*
 * Puts a question up as a message box that does not block, and passes the position of the clicked
 * button to the completion as a code. There is one box at a time: beginSheet() ends the one
 * before, and endSheet() takes a box down without an answer. The guarded pointers turn null if the
 * window or box is destroyed first.
 */
#include "ui/QZWarningAlertDialogSheet.h"

#include "foundation/AlertPresenter.h"
#include "ui/WidgetAlertPresenter.h"

#include <QMessageBox>
#include <QPushButton>

namespace tessaline {

namespace {

// Codes count up from here by position, so a third button would report 1002.
constexpr int kFirstButtonReturnCode = 1000;

} // namespace

QZWarningAlertDialogSheet::QZWarningAlertDialogSheet(QWidget *window, std::function<QString()> showName)
    : m_window(window)
    , m_showName(std::move(showName))
{
}

QZWarningAlertDialogSheet::~QZWarningAlertDialogSheet()
{
    endSheet();
}

void QZWarningAlertDialogSheet::beginSheet(const AlertRequest &request, std::function<void(int returnCode)> completion)
{
    endSheet();
    // Parented to the window, which frees it should the window go first.
    auto *box = new QMessageBox(m_window.data());
    m_box = box;
    box->setIcon(QMessageBox::Warning);
    if (m_showName)
        box->setWindowTitle(WidgetAlertPresenter::titleForShow(m_showName()));
    box->setText(request.messageText);
    box->setInformativeText(request.informativeText);
    const QStringList titles = request.buttonTitles.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttonTitles;
    QList<QAbstractButton *> buttons;
    // With exactly one RejectRole button, Qt also lets Escape press it.
    for (const QString &title : titles)
        buttons << box->addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    box->setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [buttons, completion = std::move(completion)](QAbstractButton *button) {
                         const qsizetype index = buttons.indexOf(button);
                         if (index >= 0 && completion)
                             completion(kFirstButtonReturnCode + int(index));
                     });
    box->open();
    WidgetAlertPresenter::keepInFront(*box);
}

void QZWarningAlertDialogSheet::endSheet()
{
    if (!m_box)
        return;
    // The box may still be delivering its click: it goes once that is done.
    QMessageBox *box = m_box;
    // Cleared first, so a new box can open while this one awaits deletion. Dropping the click
    // handler next means an ended question no longer calls its completion.
    m_box.clear();
    QObject::disconnect(box, &QMessageBox::buttonClicked, nullptr, nullptr);
    box->hide();
    box->deleteLater();
}

bool QZWarningAlertDialogSheet::isVisible() const
{
    return m_box && m_box->isVisible();
}

} // namespace tessaline
