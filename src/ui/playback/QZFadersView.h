#pragma once

#include "app/playback/QZFadersController.h"
#include "playback/QZDisplayRefreshObserver.h"

#include <QPointer>
#include <QWidget>

#include <array>

class QDialog;
class QLabel;
class QSlider;
class QTableView;
class QToolButton;

namespace tessaline {

class QZFaderConfigurationsTableModel;
class QZFaderSetupSheet;
class QZPopupButton;

// The faders pane of a show: nine vertical sliders, each with its label,
// next and previous preset buttons and setup sheet, and the configurations popup (recall,
// save, import and export of fader setups). The controller holds the logic;
// the pane redraws from it on the show's throttled display refresh, so a
// fader moved by a controller or the output shows here without another thread
// touching a widget. Registered with the show's display refresh while it lives.
// Main thread.
class QZFadersView : public QWidget, public QZFadersDisplay, public QZDisplayRefreshObserver
{
    Q_OBJECT
public:
    // Slider steps per percent.
    static constexpr int kSliderScale = 10;

    QZFadersView(QZDocumentPlayback &playback, QZMIDIActions *midiActions, QWidget *parent = nullptr);
    ~QZFadersView() override;

    QZFadersController &controller() { return m_controller; }
    QSlider *sliderAtIndex(qint64 index) const;
    QLabel *labelAtIndex(qint64 index) const;
    QToolButton *nextButtonAtIndex(qint64 index) const;
    QToolButton *prevButtonAtIndex(qint64 index) const;
    QToolButton *setupButtonAtIndex(qint64 index) const;
    // The fader setup sheet while it is open (one at a time).
    QZFaderSetupSheet *setupSheet() const;
    QZPopupButton *configurationsButton() const { return m_configPopup; }
    // The table of the stored configurations (renamed in place, Remove
    // removes the selected one), opened from the configurations popup.
    QDialog *showConfigurationsTable();
    QTableView *configurationsTable() const { return m_configTable; }
    QToolButton *removeConfigurationButton() const { return m_removeConfig; }

    void showFaderAtIndex(qint64 index, double level, const QString &label, bool buttonsEnabled) override;
    void cueDisplayNeedsRefresh() override { m_controller.refreshChangedFaders(); }
    void cueDisplayNeedsRedraw() override { m_controller.refreshChangedFaders(); }
    void fadersNeedDisplay() override { m_controller.allNeedDisplay(); }

private:
    struct Strip
    {
        QSlider *slider = nullptr;
        QLabel *label = nullptr;
        QToolButton *next = nullptr;
        QToolButton *prev = nullptr;
        QToolButton *setup = nullptr;
    };
    void fillConfigurationsMenu(QMenu &menu);
    void saveConfiguration();
    void importFaderSetup();
    void exportFaderSetup();

    QZDocumentPlayback &m_playback;
    QZFadersController m_controller;
    std::array<Strip, QZFadersController::kNumberOfSliders> m_strips;
    QZPopupButton *m_configPopup = nullptr;
    QMenu *m_configMenu = nullptr;
    QZFaderConfigurationsTableModel *m_configModel = nullptr;
    QPointer<QDialog> m_configSheet;
    QTableView *m_configTable = nullptr;
    QToolButton *m_removeConfig = nullptr;
    QPointer<QZFaderSetupSheet> m_setupSheet;
};

} // namespace tessaline
