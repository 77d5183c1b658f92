#pragma once

#include "app/playback/QZFaderSetupSheetController.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

#include <functional>
#include <memory>

namespace Ui {
class QZFaderSetupSheet;
}

namespace tessaline {

class CTItemChooser;
class QZFaderPresetsTableModel;

// The setup sheet of one fader: its MIDI channel, the controller numbers and
// message types of level, next and previous, and its preset list. Every edit
// goes to a copy; OK hands the copy's settings to the show's fader, Cancel
// leaves the fader as it was. Window-modal; deletes itself when it ends.
// Main thread.
class QZFaderSetupSheet : public QDialog
{
    Q_OBJECT
public:
    QZFaderSetupSheet(QZFaderList &list, qint64 faderIndex, QWidget *parent = nullptr);
    ~QZFaderSetupSheet() override;

    QZFaderSetupSheetController &controller() { return m_controller; }
    QLabel *titleLabel() const;
    QSpinBox *channelField() const;
    QSpinBox *faderControlField() const;
    QComboBox *faderTypePopup() const;
    QTableView *presetsTable() const;
    // The sub chooser while it is open.
    CTItemChooser *subChooser() const;
    QPushButton *addPresetButton() const;
    QPushButton *deletePresetButton() const;
    QPushButton *okButton() const;
    QPushButton *cancelButton() const;

    // Opens the sheet on its window; applied runs after OK has applied the edits.
    static QZFaderSetupSheet *runSheet(QWidget *window, QZFaderList &list, qint64 faderIndex,
                                       std::function<void()> applied);

private:
    void showFader();

    std::unique_ptr<Ui::QZFaderSetupSheet> m_ui;
    QZFaderSetupSheetController m_controller;
    QZFaderPresetsTableModel *m_presets;
    QPointer<CTItemChooser> m_chooser;
};

} // namespace tessaline
