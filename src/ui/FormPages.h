#pragma once

class QFormLayout;
class QListWidget;
class QStackedWidget;
class QString;

namespace tessaline::FormPages {

// The windows whose pages are picked from a list beside them (preferences,
// setup): a new page under that title, a form that scrolls vertically and
// whose fields take the page's width. The list and the stack own the page.
QFormLayout *addPage(QListWidget &titles, QStackedWidget &pages, const QString &title);

} // namespace tessaline::FormPages
