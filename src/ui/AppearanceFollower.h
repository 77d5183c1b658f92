#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace tessaline {

// Tells a window's own drawing whether the desktop now draws dark: once when
// installed, then whenever the colour scheme, the theme or the palette
// changes (the desktop switching between light and dark). Owned by the
// widget it follows.
// Main thread.
class AppearanceFollower : public QObject
{
public:
    using Handler = std::function<void(bool dark)>;
    static void follow(QWidget &widget, Handler handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppearanceFollower(QWidget &widget, Handler handler);
    void tell();

    QWidget &m_widget;
    Handler m_handler;
    bool m_dark = false;
    bool m_told = false;
};

} // namespace tessaline
