#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace tessaline {

class QZConsoleMainWindow;
class QZCueDocument;
class QZCueDocumentAuxWindow;
class QZDocumentPlayback;
class QZShowRemoteControl;

// One open show with its windows: the show document, its playback (whose fade
// buffer is in the output loop while the main window is open), the main window
// and the auxiliary windows, each made the first time it is asked for and
// closed with the main window. Closing the main window ends the show's place
// in the output loop, closes its auxiliary windows, drops its undo history
// and tells the owner, which then lets the show go.
// Main thread.
class QZShowWindowController
{
public:
    // Takes the document; didClose runs once the main window has closed.
    QZShowWindowController(std::unique_ptr<QZCueDocument> document, std::function<void(QZShowWindowController &)> didClose);
    ~QZShowWindowController();
    QZShowWindowController(const QZShowWindowController &) = delete;
    QZShowWindowController &operator=(const QZShowWindowController &) = delete;

    QZCueDocument &document() const { return *m_document; }
    QZDocumentPlayback *playback() const { return m_playback.get(); }
    // The show's command line and remote control (OSC, cue actions).
    QZShowRemoteControl *remoteControl() const { return m_remote.get(); }
    QZConsoleMainWindow *mainWindow() const { return m_mainWindow.get(); }
    bool isClosing() const { return m_closing; }

    void showWindow();
    bool saveDocument();

    // The auxiliary window of a name, made on first use; later calls bring it forward.
    QZCueDocumentAuxWindow &auxWindowNamed(const QString &name);
    bool hasAuxWindowNamed(const QString &name) const;
    int numberOfAuxWindows() const { return int(m_auxWindows.size()); }

    // Runs when the main window closes: only once.
    void windowWillClose();

private:
    void updateTitle();

    std::unique_ptr<QZCueDocument> m_document;
    std::unique_ptr<QZDocumentPlayback> m_playback;
    std::unique_ptr<QZShowRemoteControl> m_remote;
    std::unique_ptr<QZConsoleMainWindow> m_mainWindow;
    std::map<QString, std::unique_ptr<QZCueDocumentAuxWindow>> m_auxWindows;
    std::function<void(QZShowWindowController &)> m_didClose;
    bool m_closing = false;
};

} // namespace tessaline
