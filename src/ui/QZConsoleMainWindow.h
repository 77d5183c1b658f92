#pragma once

#include <QMainWindow>

#include <functional>

class QLineEdit;

namespace tessaline {

class QZDarkView;

// A show's main window: the channel area (empty until the channel display
// arrives) above the command field. Closing it tells the owner, which tears
// the show's live connections down. The owner (the show's window controller)
// is not owned. Main thread.
class QZConsoleMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit QZConsoleMainWindow(QWidget *parent = nullptr);

    QLineEdit *commandField() const { return m_commandField; }
    QZDarkView *channelArea() const { return m_channelArea; }
    void setWillCloseHandler(std::function<void()> handler) { m_willClose = std::move(handler); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QZDarkView *m_channelArea;
    QLineEdit *m_commandField;
    std::function<void()> m_willClose;
};

} // namespace tessaline
