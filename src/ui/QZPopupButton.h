#pragma once

#include <QPushButton>

#include <functional>

class QMenu;

namespace tessaline {

// A button that pops a menu up where it is pressed. Before the menu shows,
// the update handler (when set) may refill it. The menu is not owned.
// Main thread.
class QZPopupButton : public QPushButton
{
    Q_OBJECT
public:
    explicit QZPopupButton(QWidget *parent = nullptr);

    QMenu *popupMenu() const { return m_menu; }
    void setPopupMenu(QMenu *menu) { m_menu = menu; }
    void setUpdateHandler(std::function<void(QMenu &)> handler) { m_update = std::move(handler); }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QMenu *m_menu = nullptr;
    std::function<void(QMenu &)> m_update;
};

} // namespace tessaline
