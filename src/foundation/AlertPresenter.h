#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// The one way code asks the user something: an alert with a title, an
// informative text and buttons. The windows install a presenter that runs a
// window-modal dialog; headless runs and tests keep the default, which answers
// the first button and logs the alert, or install their own to answer and record.
// Called on the main thread.
namespace tessaline {

struct AlertRequest
{
    enum class Style { Warning, Informational, Critical };

    Style style = Style::Warning;
    QString messageText;
    QString informativeText;
    QStringList buttonTitles; // first is the default button
    // The show the alert belongs to (its document), shown over that show's
    // window and named after it; none for the application's own.
    const void *owner = nullptr;
};

class AlertPresenter
{
public:
    virtual ~AlertPresenter() = default;
    // Index of the button pressed, 0 for the first.
    virtual int runModal(const AlertRequest &request) = 0;

    // The presenter in use; never null.
    static std::shared_ptr<AlertPresenter> current();
    // Installs a presenter (nullptr puts the headless one back).
    static void setCurrent(std::shared_ptr<AlertPresenter> presenter);

    // An alert through the current presenter: the index of the button pressed.
    static int ask(const QString &message, const QString &informative, const QStringList &buttons,
                   AlertRequest::Style style = AlertRequest::Style::Warning);
    // Tells the user something: an informational alert with "OK".
    static void tell(const QString &message, const QString &informative = QString());
};

// Answers every alert with its first button, writing the texts to the log.
class HeadlessAlertPresenter : public AlertPresenter
{
public:
    int runModal(const AlertRequest &request) override;
};

} // namespace tessaline
