#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace tessaline {

class QZDocumentPlayback;
class QZFaderList;
class QZFadersConfiguration;
class QZMIDIActions;
class QZMIDIMessage;

// What the faders pane shows of one fader; the window implements it.
class QZFadersDisplay
{
public:
    virtual ~QZFadersDisplay() = default;
    virtual void showFaderAtIndex(qint64 index, double level, const QString &label, bool buttonsEnabled) = 0;
};

// The faders pane of one show without its widgets: nine faders with their
// labels and preset buttons, the configurations, import and export of fader
// setups, and the MIDI controllers that move the faders. Every fader it
// redraws is echoed to OSC when the list says so; a fader whose level,
// label and buttons look as last shown is not redrawn again, so a refresh
// sends nothing to a surface that already shows it.
// Holds the show's playback and MIDI action table unretained; both outlive it.
// Threads: main thread only. MIDI arrives as the listener's main-thread
// notification; what the output thread changes reaches the pane by the
// show's throttled display refresh (refreshChangedFaders).
class QZFadersController
{
public:
    static constexpr qint64 kNumberOfSliders = 9;
    // Configuration items from the fader library carry this tag plus their position.
    static constexpr qint64 kLibraryTag = 1024;

    QZFadersController(QZDocumentPlayback &playback, QZMIDIActions *midiActions = nullptr);
    ~QZFadersController();
    QZFadersController(const QZFadersController &) = delete;
    QZFadersController &operator=(const QZFadersController &) = delete;

    void setView(QZFadersDisplay *view);
    QZFaderList &faderList() const;

    // Redraws (and echoes) one fader, or all.
    void faderNeedsDisplayAtIndex(qint64 index);
    void allNeedDisplay();
    // Redraws the faders that changed since they were last shown.
    void refreshChangedFaders();

    // The pane's controls; index from 0, level in percent.
    void sliderChanged(qint64 index, double level);
    void nextButton(qint64 index);
    void prevButton(qint64 index);

    // Configurations: the popup's items (library files first, then the
    // stored configurations); a tag below kLibraryTag recalls a stored one.
    struct MenuItem
    {
        QString title;
        qint64 tag;
    };
    QList<MenuItem> configurationItems() const;
    void configurationItemSelected(qint64 tag);
    // The configurations table's edits (undoable).
    void addConfiguration(const QString &name);
    void removeConfigurationAtIndex(qint64 index);
    void renameConfigurationAtIndex(qint64 index, const QString &name);
    qint64 numberOfConfigurations() const;
    QString nameOfConfigurationAtIndex(qint64 index) const;
    // What the configurations table does after an edit or its undo.
    void setConfigurationsHandler(std::function<void()> handler) { m_configurationsChanged = std::move(handler); }
    // The fader setups of the library folder, in listing order.
    static QStringList libraryFiles();

    // Import: the faders of a "qzfaders" file become the show's (one undo).
    // Faders with values out of range are refused and named in the answer,
    // the others are taken; null when the file is not a fader setup.
    std::optional<QStringList> importFaderListFromFilePath(const QString &path);
    // Export: the faders, with the show's MIDI actions as last child.
    bool exportFaderListToFilePath(const QString &path) const;

    // A MIDI message from the listener (main thread) has reached the faders
    // (the show's MIDI fader control takes it, having observed it first):
    // the faders it changed are drawn again.
    void midiMessageReceived(const QZMIDIMessage &message);
    // How many fader redraws were echoed to OSC (tests).
    int oscEchoes() const { return m_oscEchoes; }

private:
    struct Shown
    {
        double level = -1;
        QString label;
        bool buttons = false;
    };
    void restoreFaders(const QString &xml, const QString &actionName);
    void insertConfiguration(std::shared_ptr<QZFadersConfiguration> configuration, qint64 index);
    void configurationsChanged();

    QZDocumentPlayback &m_playback;
    QZMIDIActions *m_midiActions;
    QZFadersDisplay *m_view = nullptr;
    std::array<std::optional<Shown>, kNumberOfSliders> m_shown;
    int m_oscEchoes = 0;
    std::function<void()> m_configurationsChanged;
};

} // namespace tessaline
