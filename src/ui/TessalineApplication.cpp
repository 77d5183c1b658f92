#include "ui/TessalineApplication.h"

#include "app/TessalineAppDelegate.h"
#include "app/UnixSignalQuit.h"
#include "document/QZCueDocument.h"
#include "playback/QZLiveStateKeeper.h"
#include "document/MainScreenFrames.h"
#include "platform/ClipboardPasteboard.h"
#include "ui/CTMessageWindowController.h"
#include "ui/QZConsoleMainWindow.h"
#include "ui/QZMainMenu.h"
#include "ui/QZShowFileActions.h"
#include "ui/QZShowMenuBar.h"
#include "ui/QZShowWindowController.h"
#include "ui/QZShowWindows.h"
#include "ui/ScrollBarLook.h"
#include "ui/WidgetAlertPresenter.h"
#include "ui/playback/QZStoredWindowFrame.h"
#include "ui/scripting/QZScriptingMenus.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>

namespace tessaline {

TessalineApplication::Arguments TessalineApplication::parseArguments(const QStringList &arguments)
{
    Arguments parsed;
    for (const QString &argument : arguments.mid(1)) {
        if (argument == QLatin1String("--safe-start"))
            parsed.safeStart = true;
        else if (!argument.startsWith(QLatin1String("-")))
            parsed.files << argument;
    }
    if (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)
        parsed.safeStart = true;
    return parsed;
}

TessalineApplication::TessalineApplication(Arguments arguments)
    : m_arguments(std::move(arguments))
    , m_shows(std::make_unique<QZShowWindows>())
{
    TessalineAppDelegate::Options options;
    options.safeStart = m_arguments.safeStart;
    // The shows are closed by the ordered shut-down already; exit() ends the
    // loop without quit()'s second round of window closes, which would ask
    // about unsaved changes again (and hang a SIGTERM on that question).
    // A quit asked for while the launch still runs (SIGTERM during a sheet a
    // show opened at start) finds no main loop to end yet: run() sees the flag.
    options.quit = [this] {
        m_quitRequested = true;
        QCoreApplication::exit(0);
    };
    options.closeMessagesWindow = [] {
        if (CTMessageWindowController *messages = CTMessageWindowController::sharedMessages())
            messages->close();
    };
    m_delegate = std::make_unique<TessalineAppDelegate>(*m_shows, std::move(options));
    // A show the operator opens offers its newer temporary copy, as at launch.
    m_shows->setChosenFileOpener([this](const QString &path) { return m_delegate->openShow(path); });
    ScrollBarLook::applyToApplication();
    const auto mayQuit = [this] { return m_shows->reviewUnsavedDocuments(&QZShowFileActions::mayClose); };
    // Every other window carries the same application menus.
    QZShowMenuBar::setApplicationMenus(
        [this, mayQuit](QMenuBar &bar) { QZMainMenu::addApplicationMenus(bar, *m_delegate, mayQuit); });
    m_shows->setWindowDecorator([this, mayQuit](QZShowWindowController &show) {
        QMenu *file = QZMainMenu::addApplicationMenus(*show.mainWindow()->menuBar(), *m_delegate, mayQuit);
        QZShowFileActions::install(*file, show, *m_shows);
        show.installServiceButtons(*m_delegate);
        show.installSharing(*m_delegate);
        QZScriptingMenus::install(*show.mainWindow()->menuBar(), *m_delegate, show);
        // What is on stage survives a crash: a crashed session's stage comes back now.
        show.installLiveStateKeeper();
        if (show.liveStateKeeper() && show.liveStateKeeper()->restoredAfterUncleanEnd())
            m_delegate->stageRestoredAfterUncleanEnd();
    });
}

TessalineApplication::~TessalineApplication()
{
    if (!m_finished) {
        m_delegate->terminate();
        m_delegate->applicationWillTerminate();
    }
    QObject::disconnect(m_lastWindowClosed);
    QZShowMenuBar::setApplicationMenus(nullptr);
    m_signals.reset();
    CTMessageWindowController::applicationWillTerminate();
    AlertPresenter::setCurrent(nullptr);
    Pasteboard::setGeneral(nullptr);
    setMainScreenVisibleFrameSource(nullptr);
}

void TessalineApplication::start()
{
    // A show's alert comes over its own window, named after it.
    AlertPresenter::setCurrent(std::make_shared<WidgetAlertPresenter>([this](const void *owner, QWidget *active) {
        QZShowWindowController *show = owner ? m_shows->showForDocument(owner) : m_shows->showForWindow(active);
        if (!show)
            return WidgetAlertPresenter::Show();
        return WidgetAlertPresenter::Show{owner ? show->mainWindow() : active, show->document().displayName(),
                                          &show->document().questions()};
    }));
    // Frames the show file mirrors against the main screen's height (the
    // notes window's) are read and written against the real screen.
    setMainScreenVisibleFrameSource(&QZStoredWindowFrame::mainScreenVisibleFrame);
    // Copy and paste of cues and levels go through the desktop's clipboard.
    Pasteboard::setGeneral(std::make_shared<ClipboardPasteboard>());
    CTMessageWindowController::makeSharedMessages();
    // The last window closing quits, through the same ordered steps; not a
    // question answered at launch before the show's window is there.
    QApplication::setQuitOnLastWindowClosed(false);
    m_lastWindowClosed = QObject::connect(qApp, &QGuiApplication::lastWindowClosed, qApp, [this] {
        if (!m_delegate->isOpeningShowAtLaunch())
            m_delegate->terminate();
    });
    m_signals = std::make_unique<UnixSignalQuit>([this](int) {
        // A stop that comes while a quit is under way ends whatever event
        // loop runs now (a sheet opened since), so no stop is ever ignored.
        if (m_delegate->isTerminating())
            QCoreApplication::exit(0);
        else
            m_delegate->terminate();
    });

    m_delegate->applicationWillFinishLaunching();
    for (const QString &file : m_arguments.files) {
        if (m_quitRequested)
            return;
        m_delegate->openFileAtLaunch(file);
    }
    if (!m_quitRequested)
        m_delegate->applicationDidFinishLaunching();
}

int TessalineApplication::run()
{
    start();
    const int code = m_quitRequested ? 0 : QApplication::exec();
    m_delegate->terminate();
    m_delegate->applicationWillTerminate();
    m_finished = true;
    return code;
}

} // namespace tessaline
