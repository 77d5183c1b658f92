/*
 * Edits one fader's MIDI numbers, message types and presets on the working copy held by the
 * controller. The constructor fills the widgets from that copy through showFader and only then
 * connects them, so that later changes flow from each widget straight into the copy. Preset
 * changes go through the controller, after which the table model is reloaded. When the dialog is
 * accepted, the handler set up in runSheet applies the copy first and then tells the caller.
 */
#include "ui/playback/QZFaderSetupSheet.h"

#include "app/playback/QZFaderPresetsTableModel.h"
#include "playback/QZFader.h"
#include "ui/patch/CTItemChooser.h"
#include "ui_QZFaderSetupSheet.h"

#include <QHeaderView>
#include <QPushButton>

namespace tessaline {

QZFaderSetupSheet::QZFaderSetupSheet(QZFaderList &list, qint64 faderIndex, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::QZFaderSetupSheet>()), m_controller(list, faderIndex)
{
    m_ui->setupUi(this);
    m_presets = new QZFaderPresetsTableModel(m_controller, this);
    m_ui->presetsTable->setModel(m_presets);
    m_ui->presetsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ui->presetsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ui->presetsTable->horizontalHeader()->setStretchLastSection(true);
    // Must run before the connections below, so that loading does not write back. A stored number
    // outside a spin box's range is shown clamped, yet the copy keeps it until that field changes.
    showFader();

    // The setters below capture this reference, so the controller must keep the same fader object
    // for as long as the sheet lives.
    QZFader &fader = m_controller.editingFader();
    // valueChanged also fires for values set from code, so once connected, a setValue call on one
    // of these fields edits the copy too.
    const auto spin = [this](QSpinBox *field, std::function<void(qint64)> set) {
        connect(field, &QSpinBox::valueChanged, this, [set = std::move(set)](int value) { set(value); });
    };
    spin(m_ui->channelField, [&fader](qint64 v) { fader.setMidiChannel(v); });
    spin(m_ui->faderControlField, [&fader](qint64 v) { fader.setMidiFaderControl(v); });
    spin(m_ui->nextControlField, [&fader](qint64 v) { fader.setMidiNextControl(v); });
    spin(m_ui->prevControlField, [&fader](qint64 v) { fader.setMidiPrevControl(v); });
    // activated fires only when the user picks an entry, so setCurrentIndex in showFader never
    // reaches these setters. The popup index is converted to a MIDI type here and back again in
    // showFader; the two conversions must stay inverse.
    const auto popup = [this](QComboBox *box, std::function<void(qint64)> set) {
        connect(box, &QComboBox::activated, this, [set = std::move(set)](int index) {
            set(QZFaderSetupSheetController::midiTypeForPopupIndex(index));
        });
    };
    popup(m_ui->faderTypePopup, [&fader](qint64 t) { fader.setMidiFaderType(t); });
    popup(m_ui->nextTypePopup, [&fader](qint64 t) { fader.setMidiNextType(t); });
    popup(m_ui->prevTypePopup, [&fader](qint64 t) { fader.setMidiPrevType(t); });
    connect(m_ui->addPreset, &QPushButton::clicked, this, [this] {
        if (m_chooser)
            return;
        m_chooser = CTItemChooser::openSheet(this, QStringLiteral("Choose Sub:"), m_controller.subChooserItems(),
                                             [this](int item) {
                                                 m_chooser = nullptr; // it closes itself
                                                 // A null string means that the choice yields no
                                                 // preset. The test is isNull, so an empty but
                                                 // non-null name would still be passed on.
                                                 if (const QString preset = m_controller.presetForSubChooserItem(item);
                                                     !preset.isNull()) {
                                                     m_controller.addPresetNamed(preset);
                                                     m_presets->reload();
                                                 }
                                             });
    });
    connect(m_ui->deletePreset, &QPushButton::clicked, this, [this] {
        const QModelIndexList rows = m_ui->presetsTable->selectionModel()->selectedRows();
        if (rows.isEmpty())
            return;
        // The view sits directly on the model without a sorting proxy, so its row is also the
        // model's row.
        m_controller.deletePresetAtRow(rows.first().row());
        m_presets->reload();
    });
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
QZFaderSetupSheet::~QZFaderSetupSheet() = default;

QLabel *QZFaderSetupSheet::titleLabel() const { return m_ui->label; }
QSpinBox *QZFaderSetupSheet::channelField() const { return m_ui->channelField; }
QSpinBox *QZFaderSetupSheet::faderControlField() const { return m_ui->faderControlField; }
QComboBox *QZFaderSetupSheet::faderTypePopup() const { return m_ui->faderTypePopup; }
QTableView *QZFaderSetupSheet::presetsTable() const { return m_ui->presetsTable; }
CTItemChooser *QZFaderSetupSheet::subChooser() const { return m_chooser; }
QPushButton *QZFaderSetupSheet::addPresetButton() const { return m_ui->addPreset; }
QPushButton *QZFaderSetupSheet::deletePresetButton() const { return m_ui->deletePreset; }
QPushButton *QZFaderSetupSheet::okButton() const { return m_ui->buttons->button(QDialogButtonBox::Ok); }
QPushButton *QZFaderSetupSheet::cancelButton() const { return m_ui->buttons->button(QDialogButtonBox::Cancel); }

void QZFaderSetupSheet::showFader()
{
    const QZFader &fader = m_controller.editingFader();
    m_ui->label->setText(m_controller.title());
    m_ui->channelField->setValue(int(fader.midiChannel()));
    m_ui->faderControlField->setValue(int(fader.midiFaderControl()));
    m_ui->nextControlField->setValue(int(fader.midiNextControl()));
    m_ui->prevControlField->setValue(int(fader.midiPrevControl()));
    m_ui->faderTypePopup->setCurrentIndex(QZFaderSetupSheetController::popupIndexForMIDIType(fader.midiFaderType()));
    m_ui->nextTypePopup->setCurrentIndex(QZFaderSetupSheetController::popupIndexForMIDIType(fader.midiNextType()));
    m_ui->prevTypePopup->setCurrentIndex(QZFaderSetupSheetController::popupIndexForMIDIType(fader.midiPrevType()));
}

// The returned pointer is valid only until the sheet closes, since the sheet deletes itself.
// Without a window to attach to, it blocks the whole application instead.
QZFaderSetupSheet *QZFaderSetupSheet::runSheet(QWidget *window, QZFaderList &list, qint64 faderIndex,
                                              std::function<void()> applied)
{
    auto *sheet = new QZFaderSetupSheet(list, faderIndex, window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    connect(sheet, &QDialog::accepted, sheet, [sheet, applied = std::move(applied)] {
        // Applying comes first, so that the callback already finds the new settings in the list.
        // Rejecting has no handler here: the copy is dropped with the sheet.
        sheet->m_controller.apply();
        if (applied)
            applied();
    });
    sheet->open();
    return sheet;
}

} // namespace tessaline
