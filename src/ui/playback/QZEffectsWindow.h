#pragma once

#include "app/playback/QZEffectsWindowController.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QTableView;

namespace tessaline {

class QZEffectStepsTableModel;
class QZEffectsTableModel;

// The Effects window of a show: the effects with their running state, Add
// and Delete, Start, Stop, Clear and Step (Stop and Clear act on every effect
// with the Alt key), the master slider of the current effect, and its cue
// steps, rate and override of the cue times. The controller holds the logic.
// Main thread.
class QZEffectsWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSliderScale = 10;

    QZEffectsWindow(QZEffectList &list, CTUndoManager &undo, QWidget *parent = nullptr);
    ~QZEffectsWindow() override;

    QZEffectsWindowController &controller() { return m_controller; }
    QTableView *effectsTable() const { return m_effects; }
    QTableView *stepsTable() const { return m_steps; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *stepButton() const { return m_step; }
    QPushButton *addStepButton() const { return m_addStep; }
    QPushButton *removeStepButton() const { return m_removeStep; }
    QSlider *masterSlider() const { return m_master; }
    QLineEdit *rateField() const { return m_rate; }
    QCheckBox *overrideBox() const { return m_override; }

private:
    void reload();
    void updateSlider();
    static bool allKeyHeld();

    QZEffectsWindowController m_controller;
    QZEffectsTableModel *m_effectsModel;
    QZEffectStepsTableModel *m_stepsModel;
    QTableView *m_effects, *m_steps;
    QPushButton *m_add, *m_delete, *m_start, *m_stop, *m_clear, *m_step, *m_addStep, *m_removeStep;
    QSlider *m_master;
    QLineEdit *m_rate;
    QCheckBox *m_override;
};

} // namespace tessaline
