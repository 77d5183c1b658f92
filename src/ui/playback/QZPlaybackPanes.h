#pragma once

#include <QPointer>

#include <functional>
#include <memory>

class QDockWidget;
class QMainWindow;
class QMenuBar;
class QWidget;

namespace tessaline {

class QZDocumentPlayback;
class QZEffectsWindow;
class QZFadersView;
class QZLiveControlsPane;
class QZMIDIActions;

// The playback panes of a show window: the live controls and the faders, each
// in a dock beside the window's central area, and the Effects window, made
// the first time the Window menu's "Effects" item asks for it. They use the
// show's playback, so they go (with their docks) when this goes, before the
// playback does.
// Main thread.
class QZPlaybackPanes
{
public:
    QZPlaybackPanes(QMainWindow &window, QZDocumentPlayback &playback, QZMIDIActions *midiActions);
    ~QZPlaybackPanes();
    QZPlaybackPanes(const QZPlaybackPanes &) = delete;
    QZPlaybackPanes &operator=(const QZPlaybackPanes &) = delete;

    QZLiveControlsPane *liveControls() const;
    QZFadersView *faders() const;
    QDockWidget *liveControlsDock() const;
    QDockWidget *fadersDock() const;
    // Made on first use, then brought forward.
    QZEffectsWindow &showEffectsWindow();
    bool effectsWindowIsOpen() const;
    // Titles the effects window again after the show was renamed.
    void retitleWindows();
    // The show's Sequences window (owned by the live controls' dock).
    void showSequencesWindow();
    bool sequencesWindowIsOpen() const;
    // Gives the Effects and Sequences windows their menus as they are made
    // (asked again each time one is shown: it keeps the menus made).
    void setWindowMenus(std::function<void(QWidget &)> install) { m_windowMenus = std::move(install); }

private:
    void addEffectsMenuItem(QMenuBar &bar);

    QZDocumentPlayback &m_playback;
    QPointer<QDockWidget> m_liveDock, m_fadersDock;
    std::unique_ptr<QZEffectsWindow> m_effectsWindow;
    QPointer<QZLiveControlsPane> m_live;
    QPointer<QZFadersView> m_faders;
    std::function<void(QWidget &)> m_windowMenus;
};

// Adds the playback panes to a show window.
std::unique_ptr<QZPlaybackPanes> installPlaybackPanes(QMainWindow &window, QZDocumentPlayback &playback,
                                                      QZMIDIActions *midiActions);

} // namespace tessaline
