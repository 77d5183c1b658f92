/*
 * Fills the widget's whole rectangle with one fixed opaque grey, which other code can read through
 * backdropColor().
 */
#include "ui/QZDarkView.h"

#include <QPainter>

namespace tessaline {

QZDarkView::QZDarkView(QWidget *parent)
    : QWidget(parent)
{
}

QColor QZDarkView::backdropColor()
{
    return QColor(64, 64, 64);
}

void QZDarkView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), backdropColor());
}

} // namespace tessaline
