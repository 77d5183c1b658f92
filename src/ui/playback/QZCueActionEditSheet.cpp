/*
 * Edits the parameter of one cue action on the page that belongs to its kind. The controller turns
 * the action into a set of fields, show() puts them into the widgets once, and fields() reads them
 * back when a parameter is wanted, with the controller again making the text. The sheet keeps just
 * the action's type and the chooser's entries, not the action itself. runSheet gathers the names
 * for the chooser, opens the sheet without waiting, and passes the result on when it is accepted.
 */
#include "ui/playback/QZCueActionEditSheet.h"

#include "cues/QZCueAction.h"
#include "platform/CTNumberText.h"
#include "playback/QZDocumentPlayback.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"
#include "playback/QZSequence.h"
#include "playback/QZSequenceList.h"
#include "ui_QZCueActionEditSheet.h"

#include <QApplication>
#include <QSignalBlocker>

#include <algorithm>

namespace tessaline {

using Controller = QZCueActionEditSheetController;

namespace {

// Each line edit and the text of the fields it shows and edits.
struct TextField {
    // Pointers to members, so one table can serve the widgets and the field texts of whichever
    // sheet it is applied to.
    QLineEdit *Ui::QZCueActionEditSheet::*edit;
    QString Controller::Fields::*text;
};

// Both show() and fields() walk this table. A line edit without a row here would be neither filled
// nor read back.
const TextField kTextFields[] = {
    {&Ui::QZCueActionEditSheet::levelField, &Controller::Fields::level},
    {&Ui::QZCueActionEditSheet::mscDeviceField, &Controller::Fields::mscDevice},
    {&Ui::QZCueActionEditSheet::mscCommandField, &Controller::Fields::mscCommand},
    {&Ui::QZCueActionEditSheet::mscFormatField, &Controller::Fields::mscFormat},
    {&Ui::QZCueActionEditSheet::mscCueField, &Controller::Fields::mscCue},
    {&Ui::QZCueActionEditSheet::midiChannelField, &Controller::Fields::midiChannel},
    {&Ui::QZCueActionEditSheet::midiControlField, &Controller::Fields::midiControl},
    {&Ui::QZCueActionEditSheet::midiValueField, &Controller::Fields::midiValue},
    {&Ui::QZCueActionEditSheet::counterField, &Controller::Fields::counter},
    {&Ui::QZCueActionEditSheet::cueField, &Controller::Fields::cueNumber},
    {&Ui::QZCueActionEditSheet::oscDestinationField, &Controller::Fields::oscDestination},
    {&Ui::QZCueActionEditSheet::oscMessageField, &Controller::Fields::oscMessage},
};

} // namespace

QZCueActionEditSheet::QZCueActionEditSheet(const QZCueAction &action, const QStringList &effects,
                                           const QStringList &sequences, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::QZCueActionEditSheet>()), m_actionType(action.actionType())
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("Cue Action"));
    // Filled before the steppers are paired below, because pairing takes each stepper's first
    // value from the text already in its field.
    show(Controller::fieldsForAction(action, effects, sequences));
    // The format field and its popup follow each other.
    connect(m_ui->mscFormatPopup, &QComboBox::activated, this, [this](int index) {
        // A null text means the popup entry stands for no format text, and what is in the field
        // stays.
        if (const QString text = Controller::formatTextForPopupIndex(index); !text.isNull())
            m_ui->mscFormatField->setText(text);
    });
    // Signals activated and textEdited come from the user's actions and not from setCurrentIndex
    // or setText, so the popup and the field cannot set each other off in a circle.
    connect(m_ui->mscFormatField, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_ui->mscFormatPopup->setCurrentIndex(Controller::formatPopupIndexForText(text));
    });
    // The device id and the MIDI channel each step with their stepper.
    pairWithStepper(m_ui->mscDeviceField, m_ui->mscDeviceStepper);
    pairWithStepper(m_ui->midiChannelField, m_ui->midiChannelStepper);
}

// Text changes move the stepper silently, and stepper changes write the text. With a stepper
// limited to 16, typing 20 sets it to 16 but leaves 20 in the field; a step down then writes 15.
void QZCueActionEditSheet::pairWithStepper(QLineEdit *field, QSpinBox *stepper)
{
    const auto follow = [field, stepper] {
        // Without the blocker the stepper would write its clamped number back into the field while
        // the user is still typing.
        const QSignalBlocker quiet(stepper);
        // Clamped as a 64-bit number before it is narrowed, so a very long entry ends at the limit
        // instead of wrapping.
        stepper->setValue(int(std::clamp<qint64>(integerValue(field->text()), stepper->minimum(), stepper->maximum())));
    };
    follow();
    connect(field, &QLineEdit::textChanged, stepper, follow);
    connect(stepper, &QSpinBox::valueChanged, field, [field](int value) { field->setText(QString::number(value)); });
}

// Defined here because deleting the unique_ptr needs the complete Ui class, which the header only
// declares.
QZCueActionEditSheet::~QZCueActionEditSheet() = default;

// Meant to run once, from the constructor: addItems appends, so a second call would list the
// choices twice. Inside this class the name hides QWidget::show.
void QZCueActionEditSheet::show(const Controller::Fields &f)
{
    QStackedWidget *pages = m_ui->pages;
    switch (f.page) {
    case Controller::Page::None: pages->setCurrentWidget(m_ui->nonePage); break;
    case Controller::Page::Chooser: pages->setCurrentWidget(m_ui->chooserPage); break;
    case Controller::Page::MSC: pages->setCurrentWidget(m_ui->mscPage); break;
    case Controller::Page::MIDI: pages->setCurrentWidget(m_ui->midiPage); break;
    case Controller::Page::Counter: pages->setCurrentWidget(m_ui->counterPage); break;
    case Controller::Page::OSC: pages->setCurrentWidget(m_ui->oscPage); break;
    case Controller::Page::CueNumber: pages->setCurrentWidget(m_ui->cuePage); break;
    }
    // Kept so that fields() can hand the same list back together with the chosen index.
    m_choices = f.choices;
    m_ui->chooserLabel->setText(f.chooserLabel);
    m_ui->chooserPopup->addItems(f.choices);
    // Follows addItems, which makes the first entry current in an empty popup; an index of -1
    // shows no choice.
    m_ui->chooserPopup->setCurrentIndex(int(f.chosen));
    // Fills the line edits of every page, not just the visible one.
    for (const TextField &field : kTextFields)
        (m_ui.get()->*field.edit)->setText(f.*field.text);
    m_ui->levelField->setVisible(f.levelShown);
    m_ui->levelLabel->setVisible(f.levelShown);
    // Needed because setting the format text from code does not emit textEdited, which otherwise
    // moves the popup.
    m_ui->mscFormatPopup->setCurrentIndex(Controller::formatPopupIndexForText(f.mscFormat));
    m_ui->midiControlLabel->setText(f.midiControlLabel);
    m_ui->midiValueLabel->setText(f.midiValueLabel);
    m_ui->midiValueField->setVisible(f.midiValueShown);
    m_ui->midiValueLabel->setVisible(f.midiValueShown);
}

// Fills the choices, the chosen index and the texts. Page, labels and visibility keep their
// defaults, so the kind has to come from m_actionType, as parameter() does.
Controller::Fields QZCueActionEditSheet::fields() const
{
    Controller::Fields f;
    f.choices = m_choices;
    f.chosen = m_ui->chooserPopup->currentIndex();
    for (const TextField &field : kTextFields)
        f.*field.text = (m_ui.get()->*field.edit)->text();
    return f;
}

std::optional<QString> QZCueActionEditSheet::parameter() const
{
    return Controller::parameterForFields(m_actionType, fields());
}

QStackedWidget *QZCueActionEditSheet::pages() const { return m_ui->pages; }
QComboBox *QZCueActionEditSheet::chooserPopup() const { return m_ui->chooserPopup; }
QLineEdit *QZCueActionEditSheet::levelField() const { return m_ui->levelField; }
QLineEdit *QZCueActionEditSheet::mscFormatField() const { return m_ui->mscFormatField; }
QComboBox *QZCueActionEditSheet::mscFormatPopup() const { return m_ui->mscFormatPopup; }
QLineEdit *QZCueActionEditSheet::oscDestinationField() const { return m_ui->oscDestinationField; }
QLineEdit *QZCueActionEditSheet::oscMessageField() const { return m_ui->oscMessageField; }
QLineEdit *QZCueActionEditSheet::cueField() const { return m_ui->cueField; }
QLineEdit *QZCueActionEditSheet::mscDeviceField() const { return m_ui->mscDeviceField; }
QSpinBox *QZCueActionEditSheet::mscDeviceStepper() const { return m_ui->mscDeviceStepper; }
QLineEdit *QZCueActionEditSheet::midiChannelField() const { return m_ui->midiChannelField; }
QSpinBox *QZCueActionEditSheet::midiChannelStepper() const { return m_ui->midiChannelStepper; }

// Rejects only when another window of this application has become active. When the user switches
// to a different application there is no active window here, and the sheet stays open.
void QZCueActionEditSheet::changeEvent(QEvent *event)
{
    // Leaving the sheet's window for another cancels the edit.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && QApplication::activeWindow())
        reject();
    QDialog::changeEvent(event);
}

// Returns without waiting for an answer. The pointer is good only until the sheet closes, since
// the sheet then deletes itself; a caller that keeps it needs a guarded pointer.
QZCueActionEditSheet *QZCueActionEditSheet::runSheet(QWidget *window, const QZCueAction &action,
                                                   const QZDocumentPlayback &playback,
                                                   std::function<void(const QString &)> onOK)
{
    if (!cueActionKindIsEditable(action.actionType()))
        return nullptr;
    QStringList effects, sequences;
    // Names are added in list order, so the chooser's index is the position in the show's effect
    // or sequence list at the time of opening.
    for (const auto &effect : playback.effectList().effects())
        effects << effect->name();
    for (const auto &sequence : playback.sequenceList().sequences())
        sequences << sequence->name();
    auto *sheet = new QZCueActionEditSheet(action, effects, sequences, window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    connect(sheet, &QDialog::accepted, sheet, [sheet, onOK = std::move(onOK)] {
        // The fields are read at this point, on OK. If they give no parameter, onOK is not called;
        // a cancelled sheet does not get here.
        if (const auto parameter = sheet->parameter(); parameter && onOK)
            onOK(*parameter);
    });
    sheet->open();
    return sheet;
}

} // namespace tessaline
