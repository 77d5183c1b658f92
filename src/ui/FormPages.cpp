#include "ui/FormPages.h"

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
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A handle darker than its track: with the desktop's default style the
    // long light handle of a page that barely scrolls looks like the track,
    // and the short dark rest of the track like a handle at the wrong end.
    scroll->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 12px; background: palette(base); }"
        "QScrollBar::handle:vertical { background: palette(mid); min-height: 24px; border-radius: 4px; margin: 2px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    auto *content = new QWidget(scroll);
    auto *form = new QFormLayout(content);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    scroll->setWidget(content);
    pages.addWidget(scroll);
    return form;
}

} // namespace tessaline::FormPages
