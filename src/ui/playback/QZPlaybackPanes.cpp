#include "ui/playback/QZPlaybackPanes.h"

#include "ui/playback/QZFadersPane.h"
#include "ui/playback/QZLiveControlsPane.h"

#include <QDockWidget>
#include <QMainWindow>

namespace tessaline {

namespace {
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
{
    m_live = new QZLiveControlsPane(playback);
    m_liveDock = dock(window, QStringLiteral("Live"), QStringLiteral("liveControlsDock"), m_live,
                      Qt::BottomDockWidgetArea);
    m_faders = new QZFadersPane(playback, midiActions);
    m_fadersDock = dock(window, QStringLiteral("Faders"), QStringLiteral("fadersDock"), m_faders,
                        Qt::BottomDockWidgetArea);
}

QZPlaybackPanes::~QZPlaybackPanes()
{
    delete m_liveDock.data();
    delete m_fadersDock.data();
}

QZLiveControlsPane *QZPlaybackPanes::liveControls() const
{
    return m_live;
}

QZFadersPane *QZPlaybackPanes::faders() const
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

std::unique_ptr<QZPlaybackPanes> installPlaybackPanes(QMainWindow &window, QZDocumentPlayback &playback,
                                                      QZMIDIActions *midiActions)
{
    return std::make_unique<QZPlaybackPanes>(window, playback, midiActions);
}

} // namespace tessaline
