#pragma once

#include <QAbstractNativeEventFilter>
#include <QSet>

class QWidget;
class QWindow;

namespace tessaline {

// Whether other windows cover a top-level window completely. Qt tells a
// minimised or unmapped window (QWindow::isExposed) but not a covered one;
// an X server reports a window's visibility to whoever asks for it, so this
// asks for the windows it watches and keeps the last report of each. Where
// no such report exists (Wayland, offscreen, a compositing window manager,
// which keeps every window drawn) no window is ever taken as covered.
// An uncovered window receives expose events as before.
// Main thread.
class QZWindowCoverage : public QAbstractNativeEventFilter
{
public:
    static QZWindowCoverage &shared();

    // Starts the visibility reports of the window's native window (again
    // after the native window was made anew).
    void watch(QWindow *window);
    bool isCovered(const QWindow *window) const;
    // Whether a person can see the widget's window now: shown, not
    // minimised, exposed and not covered whole.
    static bool isSeen(const QWidget &widget);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QZWindowCoverage() = default;

    bool m_installed = false;
    QSet<quintptr> m_watched;
    QSet<quintptr> m_covered;
};

} // namespace tessaline
