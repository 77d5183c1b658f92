/*
 * Adds a title to the list and a scrolling form to the stack in one step, so list rows and page
 * indexes stay matched if both started level.
 */
#include "ui/FormPages.h"
#include "ui/ScrollBarLook.h"

#include <QFormLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

namespace tessaline::FormPages {

QFormLayout *addPage(QListWidget &titles, QStackedWidget &pages, const QString &title)
{
    titles.addItem(title);
    auto *scroll = new QScrollArea(&pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content is resized to the viewport's width, so a sideways bar is not wanted.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The program's scroll bar look, also where a page is shown on its own.
    scroll->verticalScrollBar()->setStyleSheet(ScrollBarLook::styleSheet());
    auto *content = new QWidget(scroll);
    auto *form = new QFormLayout(content);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    scroll->setWidget(content);
    pages.addWidget(scroll);
    return form;
}

} // namespace tessaline::FormPages
