#pragma once

#include <QMetaObject>
#include <QStringList>

#include <memory>

namespace tessaline {

class QZShowWindows;
class TessalineAppDelegate;
class UnixSignalQuit;

// The program with its windows: the application delegate, the open shows, the
// messages window, the alerts as dialogs and the quit path of signals and of
// the last window closing. run() starts it, handles events until quit and
// shuts it down in order. Needs a QApplication. Main thread.
class TessalineApplication
{
public:
    struct Arguments
    {
        bool safeStart = false;
        QStringList files;
    };

    // "--safe-start" and show files; Shift held at launch is a safe start too.
    static Arguments parseArguments(const QStringList &arguments);

    explicit TessalineApplication(Arguments arguments);
    ~TessalineApplication();

    void start();
    int run();
    TessalineAppDelegate &delegate() const { return *m_delegate; }
    QZShowWindows &shows() const { return *m_shows; }

private:
    Arguments m_arguments;
    std::unique_ptr<QZShowWindows> m_shows;
    std::unique_ptr<TessalineAppDelegate> m_delegate;
    std::unique_ptr<UnixSignalQuit> m_signals;
    // Broken when this object goes: the application object may outlive it.
    QMetaObject::Connection m_lastWindowClosed;
    bool m_finished = false;
    bool m_quitRequested = false; // the ordered quit has run; the main loop must not start or go on
};

} // namespace tessaline
