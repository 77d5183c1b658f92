#pragma once

#include <QColor>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QTextDocument;
class QTextEdit;
class QWidget;

namespace tessaline {

class CTStatusMessage;

// The process-wide messages window: every status message of the log, one
// coloured line each. Errors bring the window up; a message that asks to
// inform the user marks the window to be shown at the next check.
// Owns: the message text (a text document) and the window.
// Threads: any thread may add messages; the text and the window are touched
// only on the main thread (additions from other threads are queued there).
class CTMessageWindowController
{
public:
    CTMessageWindowController();
    ~CTMessageWindowController();
    CTMessageWindowController(const CTMessageWindowController &) = delete;
    CTMessageWindowController &operator=(const CTMessageWindowController &) = delete;

    // The shared instance: made by the application at launch.
    static CTMessageWindowController *sharedMessages();
    static void makeSharedMessages();
    // Closes the shared window and lets it go (quit).
    static void applicationWillTerminate();

    // A line of the text ("(null)" for a null text), in a colour when given.
    void addMessage(const QString &text, std::optional<QColor> color = std::nullopt);
    // 0 plain, 1 red (and the window comes up), 2 green, 3 yellow, 4 grey.
    void addMessageLevel(const QString &text, int level);
    void statusUpdate(const CTStatusMessage &message);

    void showMessagesWindow();
    void close();
    bool isClosed() const { return m_closed; }
    void clearMessages();
    void setShouldShowMessages(bool on) { m_shouldShow = on; }
    bool shouldShowMessages() const { return m_shouldShow; }
    void showMessagesIfNeeded();

    QWidget *window() const;
    QString plainText() const;
    // The colour of each line, for checks of what the window shows.
    QColor colorOfLine(int line) const;

private:
    void append(const QString &line, std::optional<QColor> color);
    bool isDark() const;
    // Work queued for the main thread runs only while this (and its window) lives.
    QPointer<QWidget> alive() const;

    std::unique_ptr<QTextDocument> m_messageString;
    std::unique_ptr<QWidget> m_window;
    QTextEdit *m_messages = nullptr;
    bool m_shouldShow = false;
    bool m_closed = false;
};

} // namespace tessaline
