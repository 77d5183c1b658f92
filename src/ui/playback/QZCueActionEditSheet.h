#pragma once

#include "app/playback/QZCueActionEditSheetController.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

namespace Ui {
class QZCueActionEditSheet;
}

namespace tessaline {

class QZCueAction;
class QZDocumentPlayback;

// The sheet that edits one cue action's parameter with the fields of its
// kind (effect or sequence chooser, MSC, MIDI, counter, OSC, cue number).
// OK hands the new parameter to the owner, which stores it undoably; Cancel,
// or the sheet's window losing the focus, changes nothing. Window-modal;
// deletes itself when it ends. Main thread.
class QZCueActionEditSheet : public QDialog
{
    Q_OBJECT
public:
    QZCueActionEditSheet(const QZCueAction &action, const QStringList &effects, const QStringList &sequences,
                         QWidget *parent = nullptr);
    ~QZCueActionEditSheet() override;

    // Opens the sheet for an action of a show on a window (the inspector's
    // cue-action table, the Sequences window); onOK gets the new parameter.
    // Nothing opens for a kind the sheet does not edit (nullptr).
    static QZCueActionEditSheet *runSheet(QWidget *window, const QZCueAction &action, const QZDocumentPlayback &playback,
                                          std::function<void(const QString &parameter)> onOK);

    // The parameter the fields make now (none for a kind the sheet does not edit).
    std::optional<QString> parameter() const;

    QStackedWidget *pages() const;
    QComboBox *chooserPopup() const;
    QLineEdit *levelField() const;
    QLineEdit *mscFormatField() const;
    QComboBox *mscFormatPopup() const;
    QLineEdit *oscDestinationField() const;
    QLineEdit *oscMessageField() const;
    QLineEdit *cueField() const;
    QLineEdit *mscDeviceField() const;
    QSpinBox *mscDeviceStepper() const;
    QLineEdit *midiChannelField() const;
    QSpinBox *midiChannelStepper() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void show(const QZCueActionEditSheetController::Fields &fields);
    // A number field and its stepper mirror each other's whole value.
    void pairWithStepper(QLineEdit *field, QSpinBox *stepper);
    QZCueActionEditSheetController::Fields fields() const;

    std::unique_ptr<Ui::QZCueActionEditSheet> m_ui;
    const int m_actionType;
    QStringList m_choices;
};

} // namespace tessaline
