#include "ui/WindowFront.h"

#include <QWidget>

namespace tessaline {

void bringWindowToFront(QWidget &window)
{
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.QWidget::show();
    window.raise();
    window.activateWindow();
}

} // namespace tessaline
