/*
 * Opens the menu on a press of any mouse button, in place of the base class's press and click
 * handling.
 */
#include "ui/QZPopupButton.h"

#include <QMenu>
#include <QMouseEvent>

namespace tessaline {

QZPopupButton::QZPopupButton(QWidget *parent)
    : QPushButton(parent)
{
}

void QZPopupButton::mousePressEvent(QMouseEvent *event)
{
    if (!m_menu)
        return;
    if (m_update)
        m_update(*m_menu);
    m_menu->popup(event->globalPosition().toPoint());
}

} // namespace tessaline
