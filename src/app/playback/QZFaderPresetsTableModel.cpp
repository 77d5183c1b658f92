/*
 * Builds a two-column table over the setup sheet's edited copy of a fader, asking the sheet's
 * controller for the row count and cells each time. An edited preset goes back through the
 * controller; the detail column has no setter. The controller is captured by reference and must
 * outlive the model.
 */
#include "app/playback/QZFaderPresetsTableModel.h"

#include "app/playback/QZFaderSetupSheetController.h"

namespace tessaline {

QZFaderPresetsTableModel::QZFaderPresetsTableModel(QZFaderSetupSheetController &c, QObject *parent)
    : ColumnTableModel([&c] { return qint64(c.presets().size()); },
                       {
                           {.title = QStringLiteral("Preset"),
                            .value = [&c](int row) -> QVariant { return c.presets()[row]; },
                            .setValue = TableColumn::takingText(
                                [&c](int row, const QString &text) { c.setPresetAtRow(row, text); })},
                           {.title = QStringLiteral("Detail"),
                            .value = [&c](int row) -> QVariant { return c.detailForPresetAtRow(row); }},
                       },
                       parent)
{
}

} // namespace tessaline
