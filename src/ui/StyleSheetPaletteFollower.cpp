#include "ui/StyleSheetPaletteFollower.h"

#include <QApplication>
#include <QEvent>

namespace tessaline {

namespace {
// Tells the follower among the application's children.
constexpr char kObjectName[] = "StyleSheetPaletteFollower";
} // namespace

void StyleSheetPaletteFollower::install()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (qobject_cast<QApplication *>(application)
        && !application->findChild<QObject *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly))
        new StyleSheetPaletteFollower(*application); // owned by the application
}

StyleSheetPaletteFollower::StyleSheetPaletteFollower(QObject &application)
    : QObject(&application)
{
    setObjectName(QLatin1String(kObjectName));
    application.installEventFilter(this);
}

bool StyleSheetPaletteFollower::eventFilter(QObject *watched, QEvent *event)
{
    // Several changes in a row are taken in by one polish.
    if (event->type() == QEvent::ApplicationPaletteChange && watched == parent() && !m_pending) {
        m_pending = true;
        QMetaObject::invokeMethod(this, &StyleSheetPaletteFollower::repolish, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void StyleSheetPaletteFollower::repolish()
{
    m_pending = false;
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Setting the same sheet again polishes every widget afresh.
    if (application && !application->styleSheet().isEmpty())
        application->setStyleSheet(application->styleSheet());
}

} // namespace tessaline
