/*
 * Builds one scroll bar style sheet from palette roles, adds it to the application's own, and
 * installs the follower that keeps styled widgets in step with the palette.
 */
#include "ui/ScrollBarLook.h"

#include "ui/StyleSheetPaletteFollower.h"

#include <QApplication>

namespace tessaline::ScrollBarLook {

QString styleSheet()
{
    // Zero-sized add-line and sub-line remove the arrow buttons; the 24px minimum keeps the handle
    // easy to grab when the content is long.
    return QStringLiteral(
        "QScrollBar:vertical { width: 12px; background: palette(base); }"
        "QScrollBar:horizontal { height: 12px; background: palette(base); }"
        "QScrollBar::handle:vertical { background: palette(mid); min-height: 24px; border-radius: 4px; margin: 2px; }"
        "QScrollBar::handle:horizontal { background: palette(mid); min-width: 24px; border-radius: 4px; margin: 2px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
}

void applyToApplication()
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application)
        return;
    const QString look = styleSheet();
    // Appended so that existing rules stay, and only if absent, so repeated calls do not make the
    // sheet grow.
    if (!application->styleSheet().contains(look))
        application->setStyleSheet(application->styleSheet() + look);
    // An application style sheet would hold the widgets to the palette of
    // their polish.
    StyleSheetPaletteFollower::install();
}

} // namespace tessaline::ScrollBarLook
