#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class QWindow;

namespace tessaline {

// A redraw left out while nobody saw a window (minimised, unmapped or
// covered whole): the next expose of that window runs it once. Owned by the
// widget whose redraw waits.
// Main thread.
class QZSeenAgain : public QObject
{
public:
    QZSeenAgain(QWidget &widget, std::function<void()> redraw);

    // Runs the redraw now when the widget's window is seen, else once when
    // it is exposed again (later calls meanwhile add nothing).
    void redrawWhenSeen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_widget;
    std::function<void()> m_redraw;
    QPointer<QWindow> m_waitingOn;
};

} // namespace tessaline
