#pragma once

#include <QColor>
#include <QPointer>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <deque>

class QMenuBar;
class QTextDocument;
class QTextEdit;
class QWidget;

namespace tessaline {

class CTStatusMessage;

// The process-wide messages window: every status message of the log, one
// coloured line each, after the time it came. Errors bring the window up; a message that asks to
// inform the user marks the window to be shown at the next check.
// Lines are taken in batches: an added line waits in a list, and one pass of
// the main thread puts every waiting line into the text at once. The window
// keeps the newest kMaxLines lines (the log file keeps them all), so a flood
// of lines costs the main thread a bounded amount of work per pass.
// Owns: the message text (a text document) and the window.
// Threads: any thread may add messages; m_pendingLock guards the waiting
// lines and the posted flag; the text and the window are touched only on the
// main thread.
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

    // Lines the window keeps; older ones leave from the top.
    static constexpr int kMaxLines = 5000;

    // Between a line's time ("14:02:11") and its text.
    static constexpr const char *kTimeSeparator = "  ";
    // A line of the text ("(null)" for a null text) after the time it was
    // added, in a colour when given.
    void addMessage(const QString &text, std::optional<QColor> color = std::nullopt);
    // 0 plain, 1 red (and the window comes up), 2 green, 3 yellow, 4 grey.
    void addMessageLevel(const QString &text, int level);
    void statusUpdate(const CTStatusMessage &message);

    void showMessagesWindow();
    void close();
    bool isClosed() const { return m_closed; }
    // Empties the window (Edit > Clear Messages); the log file keeps every line.
    void clearMessages();
    void setShouldShowMessages(bool on) { m_shouldShow = on; }
    bool shouldShowMessages() const { return m_shouldShow; }
    void showMessagesIfNeeded();

    QWidget *window() const;
    QString plainText() const;
    // The colour of each line, for checks of what the window shows.
    QColor colorOfLine(int line) const;

private:
    struct Pending
    {
        QString text;
        std::optional<QColor> color;
        qsizetype lines;
    };
    void addEditMenu(QMenuBar &bar);
    // Main thread: every waiting line into the text, in one edit.
    void appendPending();
    bool isDark() const;
    // Work queued for the main thread runs only while this (and its window) lives.
    QPointer<QWidget> alive() const;

    std::unique_ptr<QTextDocument> m_messageString;
    std::unique_ptr<QWidget> m_window;
    QTextEdit *m_messages = nullptr;
    bool m_shouldShow = false;
    bool m_closed = false;
    bool m_placed = false; // placed where it first opens

    std::mutex m_pendingLock;
    std::deque<Pending> m_pending;
    qsizetype m_pendingLines = 0;
    qint64 m_leftOut = 0; // lines dropped before they were shown
    bool m_appendPosted = false;
};

} // namespace tessaline
