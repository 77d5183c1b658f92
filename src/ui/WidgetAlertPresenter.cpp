#include "ui/WidgetAlertPresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tessaline {

int WidgetAlertPresenter::runModal(const AlertRequest &request)
{
    QMessageBox box(QApplication::activeWindow());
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
    box.exec();
    const int index = int(buttons.indexOf(box.clickedButton()));
    return index < 0 ? int(titles.size()) - 1 : index;
}

} // namespace tessaline
