/*
 * Builds a one-column table whose closures ask the faders controller on each read, so no names are
 * kept here. An edited cell goes through the controller's rename, which registers the undo. The
 * controller is captured by reference and must outlive the model.
 */
#include "app/playback/QZFaderConfigurationsTableModel.h"

#include "app/playback/QZFadersController.h"

namespace tessaline {

QZFaderConfigurationsTableModel::QZFaderConfigurationsTableModel(QZFadersController &c, QObject *parent)
    : ColumnTableModel([&c] { return qint64(c.numberOfConfigurations()); },
                       {
                           {.title = QStringLiteral("Configuration"),
                            .value = [&c](int row) -> QVariant { return c.nameOfConfigurationAtIndex(row); },
                            .setValue = TableColumn::takingText(
                                [&c](int row, const QString &text) { c.renameConfigurationAtIndex(row, text); })},
                       },
                       parent)
{
}

} // namespace tessaline
