#include "ui/WidgetAlertPresenter.h"

#include "document/QZOperatorQuestions.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <vector>

namespace tessaline {

namespace {

// The alerts open now, the newest last (the one that takes keys).
std::vector<QPointer<QWidget>> &openAlerts()
{
    static std::vector<QPointer<QWidget>> alerts;
    return alerts;
}

// Raises every open alert, the newest on top, once the event that may have
// covered them is done.
void raiseOpenAlerts()
{
    QTimer::singleShot(0, qApp, [] {
        std::erase_if(openAlerts(), [](const QPointer<QWidget> &alert) { return !alert; });
        for (const QPointer<QWidget> &alert : openAlerts())
            if (alert && alert->isVisible())
                alert->raise();
        if (!openAlerts().empty() && openAlerts().back() && openAlerts().back()->isVisible())
            openAlerts().back()->activateWindow();
    });
}

// A window shown over the open alerts (a show opened while another's
// question waits) puts them back on top.
class AlertsInFront final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !openAlerts().empty()) {
            const auto *widget = qobject_cast<QWidget *>(watched);
            const bool alert = std::any_of(openAlerts().cbegin(), openAlerts().cend(),
                                           [&](const QPointer<QWidget> &open) { return open == widget; });
            if (widget && widget->isWindow() && !alert)
                raiseOpenAlerts();
        }
        return false;
    }
};

// Raises the open alerts again whenever another window shows.
void watchWindowsShown()
{
    static QPointer<AlertsInFront> inFront;
    if (!inFront && qApp) {
        inFront = new AlertsInFront(qApp); // the application owns it
        qApp->installEventFilter(inFront);
    }
}

} // namespace

WidgetAlertPresenter::WidgetAlertPresenter(ShowFinder finder)
    : m_finder(std::move(finder))
{
}

QString WidgetAlertPresenter::titleForShow(const QString &name)
{
    return QStringLiteral("%1 - %2").arg(name, QApplication::applicationDisplayName());
}

void WidgetAlertPresenter::keepInFront(QWidget &alert)
{
    watchWindowsShown();
    openAlerts().push_back(&alert);
    raiseOpenAlerts();
}

WidgetAlertPresenter::~WidgetAlertPresenter() = default;

int WidgetAlertPresenter::runModal(const AlertRequest &request)
{
    watchWindowsShown();
    QWidget *active = QApplication::activeWindow();
    const Show show = m_finder ? m_finder(request.owner, active) : Show();
    QMessageBox box(show.window ? show.window : active);
    if (!show.name.isEmpty())
        box.setWindowTitle(titleForShow(show.name));
    switch (request.style) {
    case AlertRequest::Style::Warning: box.setIcon(QMessageBox::Warning); break;
    case AlertRequest::Style::Informational: box.setIcon(QMessageBox::Information); break;
    case AlertRequest::Style::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    box.setText(request.messageText);
    box.setInformativeText(request.informativeText);
    QList<QAbstractButton *> buttons;
    const QStringList titles = request.buttonTitles.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttonTitles;
    for (const QString &title : titles)
        buttons << box.addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
    // A question of a show holds its doors until it is answered.
    std::optional<QZOperatorQuestions::Asking> asking;
    if (show.questions && titles.size() > 1)
        asking.emplace(*show.questions);
    openAlerts().push_back(&box);
    raiseOpenAlerts();
    box.exec();
    std::erase_if(openAlerts(), [&](const QPointer<QWidget> &alert) { return !alert || alert == &box; });
    raiseOpenAlerts();
    const int index = int(buttons.indexOf(box.clickedButton()));
    return index < 0 ? int(titles.size()) - 1 : index;
}

} // namespace tessaline
