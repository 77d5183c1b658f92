#pragma once

#include "foundation/AlertPresenter.h"

#include <QString>

#include <functional>

class QWidget;

namespace tessaline {

class QZOperatorQuestions;

// Alerts as modal message boxes, for runs with windows. An alert that
// belongs to a show (its owner, or the show whose window is active when it
// is asked) is shown over that show's window and named after it, and while
// a question of a show is up its doors are held. An open alert is always
// in front: when a window opens over it, or the alert above it closes, it
// is raised again, so it stays findable with no window manager.
// Main thread.
class WidgetAlertPresenter : public AlertPresenter
{
public:
    struct Show
    {
        QWidget *window = nullptr;
        QString name;
        QZOperatorQuestions *questions = nullptr;
    };
    // The show an alert belongs to: by its owner, else by the active window.
    using ShowFinder = std::function<Show(const void *owner, QWidget *active)>;

    explicit WidgetAlertPresenter(ShowFinder finder = {});
    ~WidgetAlertPresenter() override;

    int runModal(const AlertRequest &request) override;
    // The title of a show's alert: the show's name, then the program's.
    static QString titleForShow(const QString &name);
    // An alert shown without waiting for it (open()) is kept in front the same way.
    static void keepInFront(QWidget &alert);

private:
    ShowFinder m_finder;
};

} // namespace tessaline
