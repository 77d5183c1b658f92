/*
 * Docks the live controls and the faders at the bottom of a show window and opens the Effects and
 * Sequences windows from its Window menu. The main window owns the docks, so they are held through
 * guarded pointers that turn null if it deletes them first. The Effects window is owned here,
 * while the Sequences window is a child of the live controls' dock and is found again through it.
 * That dock is also the context of the timer and the menu connections, so deleting it ends those
 * callbacks.
 */
#include "ui/playback/QZPlaybackPanes.h"
#include "ui/ShowWindowTitles.h"

#include "document/QZCueDocument.h"
#include "playback/QZDocumentPlayback.h"
#include "ui/playback/QZEffectsWindow.h"
#include "ui/playback/QZFadersView.h"
#include "ui/playback/QZLiveControlsPane.h"
#include "ui/playback/QZSequencesWindow.h"
#include "ui/WindowFront.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace tessaline {

namespace {
// Without the closable feature a dock can be moved or floated but has no close button. setWidget
// makes the pane a child of the dock, so deleting the dock deletes the pane too.
QDockWidget *dock(QMainWindow &window, const QString &title, const QString &name, QWidget *pane, Qt::DockWidgetArea area)
{
    auto *dock = new QDockWidget(title, &window);
    dock->setObjectName(name);
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dock->setWidget(pane);
    window.addDockWidget(area, dock);
    return dock;
}
} // namespace

QZPlaybackPanes::QZPlaybackPanes(QMainWindow &window, QZDocumentPlayback &playback, QZMIDIActions *midiActions)
    : m_playback(playback)
{
    m_live = new QZLiveControlsPane(playback);
    m_liveDock = dock(window, QStringLiteral("Live"), QStringLiteral("liveControlsDock"), m_live,
                      Qt::BottomDockWidgetArea);
    m_faders = new QZFadersView(playback, midiActions);
    m_fadersDock = dock(window, QStringLiteral("Faders"), QStringLiteral("fadersDock"), m_faders,
                        Qt::BottomDockWidgetArea);
    // The application's Window menu is added once the show window is made.
    QTimer::singleShot(0, m_liveDock, [this, bar = QPointer<QMenuBar>(window.menuBar())] {
        // The menu bar may be gone by the time the event loop gets here.
        if (bar)
            addEffectsMenuItem(*bar);
    });
}

// Compares the title without its mnemonic, so "&Window" and "Window" both match. Stops at the
// first match and adds nothing if there is none.
void QZPlaybackPanes::addEffectsMenuItem(QMenuBar &bar)
{
    for (QAction *item : bar.actions())
        if (item->menu() && item->text().remove(QLatin1Char('&')) == QLatin1String("Window")) {
            QAction *effects = item->menu()->addAction(QStringLiteral("Effects"));
            effects->setObjectName(QStringLiteral("effectsWindowAction"));
            QObject::connect(effects, &QAction::triggered, m_liveDock, [this] { showEffectsWindow(); });
            QZSequencesWindow::addMenuItem(*item->menu(), *m_liveDock, [this] { showSequencesWindow(); });
            return;
        }
}

QZPlaybackPanes::~QZPlaybackPanes()
{
    // The Sequences window goes with the live dock. A dock the main window has already deleted
    // reads as null, and deleting null does nothing.
    m_effectsWindow.reset();
    delete m_liveDock.data();
    delete m_fadersDock.data();
}

QZLiveControlsPane *QZPlaybackPanes::liveControls() const
{
    return m_live;
}

QZFadersView *QZPlaybackPanes::faders() const
{
    return m_faders;
}

QDockWidget *QZPlaybackPanes::liveControlsDock() const
{
    return m_liveDock;
}

QDockWidget *QZPlaybackPanes::fadersDock() const
{
    return m_fadersDock;
}

QZEffectsWindow &QZPlaybackPanes::showEffectsWindow()
{
    if (!m_effectsWindow) {
        m_effectsWindow = std::make_unique<QZEffectsWindow>(m_playback.effectList(), m_playback.document().undoManager());
        ShowWindowTitles::name(*m_effectsWindow, m_playback.document(), QStringLiteral("Effects"));
        // Runs only when the window is made, so the installer has to be set before the first
        // showing; the Sequences window is passed to it at each showing.
        if (m_windowMenus)
            m_windowMenus(*m_effectsWindow);
    }
    bringWindowToFront(*m_effectsWindow);
    return *m_effectsWindow;
}

void QZPlaybackPanes::retitleWindows()
{
    if (m_effectsWindow)
        ShowWindowTitles::retitle(*m_effectsWindow, m_playback.document());
}

bool QZPlaybackPanes::effectsWindowIsOpen() const
{
    return m_effectsWindow && m_effectsWindow->isVisible();
}

void QZPlaybackPanes::showSequencesWindow()
{
    if (!m_liveDock)
        return;
    QZSequencesWindow &window = QZSequencesWindow::showSequencesWindow(m_playback, *m_liveDock);
    if (m_windowMenus)
        m_windowMenus(window);
}

bool QZPlaybackPanes::sequencesWindowIsOpen() const
{
    // Looks without making one. A closed window still exists but is hidden, hence the visibility
    // test.
    const auto *window =
        m_liveDock ? m_liveDock->findChild<QZSequencesWindow *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return window && window->isVisible();
}

std::unique_ptr<QZPlaybackPanes> installPlaybackPanes(QMainWindow &window, QZDocumentPlayback &playback,
                                                      QZMIDIActions *midiActions)
{
    return std::make_unique<QZPlaybackPanes>(window, playback, midiActions);
}

} // namespace tessaline
