#pragma once

#include "app/playback/QZEffectsWindowController.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QInputDialog;
class QLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTableView;
class QTreeView;

namespace tessaline {

class QZEffectChannelStepsModel;
class QZEffectStepsTableModel;
class QZEffectsTableModel;

// The Effects window of a show: the effects with their running state, Add
// (new channel or preset effect, an effect file, import) and Delete, Start,
// Stop, Clear and Step (Stop and Clear act on every effect with the Alt key),
// the master slider of the current effect, and its steps: cue numbers for a
// cue-step effect, or the channel steps outline (channels and parameters by
// step) for a channel effect; rate, override of the cue times, tap tempo,
// export, the effect's flags and times (a channel effect's step times for
// the chosen step column), and the offset, base channel and convert-to-cues
// sheets. The
// controller holds the logic. Main thread.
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
    QTreeView *channelStepsView() const { return m_channelSteps; }
    QStackedWidget *stepPages() const { return m_stepPages; }
    // Each channel-steps button by its text ("Add Channel", "Rotate", ...).
    QPushButton *channelButton(const QString &text) const;
    QMenu *addMenu() const { return m_addMenu; }
    QPushButton *tapButton() const { return m_tap; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *offsetButton() const { return m_offset; }
    QPushButton *baseChannelButton() const { return m_baseChannel; }
    QPushButton *convertButton() const { return m_convert; }
    QLineEdit *followField() const { return m_follow; }
    QLineEdit *field(QZEffectsWindowController::Field which) const { return m_fields[int(which)]; }
    QCheckBox *flagBox(QZEffectsWindowController::Flag which) const { return m_flags[int(which)]; }
    // The open text entry sheet, or nullptr.
    QInputDialog *openSheet() const { return m_sheet; }
    // The file panels' answers, for runs without a person (tests).
    void setFileChooser(std::function<QString(bool save)> chooser) { m_fileChooser = std::move(chooser); }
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
    void buildChannelPage(QWidget *page);
    // The time fields and flag boxes of the current effect.
    QLayout *buildSettings();
    void updateSettings();
    void fillAddMenu();
    void chooseAddEffect(int choice);
    void exportEffect();
    // A window-modal text sheet answered through the callback.
    // With items, the sheet offers them to choose from instead of a text field.
    void askText(const QString &title, const QString &detail, const QString &defaultText,
                 std::function<void(const QString &)> answered, const QStringList &items = {});
    // Asks for a step ("1" to the number of steps) and hands its index on.
    void askStep(const QString &title, std::function<void(qint64)> chosen);
    QString chooseFile(bool save);
    // The channel steps' selection: its effect row, parameter and step (-1 for none).
    int selectedChannelRow() const;
    int selectedSubchannel() const;
    int selectedStep() const;
    void reload();
    void updateSlider();
    static bool allKeyHeld();

    QZEffectsWindowController m_controller;
    QZEffectsTableModel *m_effectsModel;
    QZEffectStepsTableModel *m_stepsModel;
    QZEffectChannelStepsModel *m_channelModel;
    QTableView *m_effects, *m_steps;
    QTreeView *m_channelSteps;
    QStackedWidget *m_stepPages;
    QMenu *m_addMenu;
    QPushButton *m_tap, *m_export, *m_offset, *m_baseChannel, *m_convert;
    QList<QPushButton *> m_channelButtons;
    QLineEdit *m_follow;
    QInputDialog *m_sheet = nullptr;
    std::function<QString(bool)> m_fileChooser;
    QElapsedTimer m_tapClock;
    QPushButton *m_add, *m_delete, *m_start, *m_stop, *m_clear, *m_step, *m_addStep, *m_removeStep;
    QSlider *m_master;
    QLineEdit *m_rate;
    QCheckBox *m_override;
    QList<QAction *> m_effectCommands; // the Edit menu's Cut, Copy and Delete
    QLineEdit *m_fields[8] = {};
    QCheckBox *m_flags[QZEffectsWindowController::kFlagCount] = {};
};

} // namespace tessaline
