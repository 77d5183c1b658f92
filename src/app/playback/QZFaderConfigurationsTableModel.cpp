#include "app/playback/QZFaderConfigurationsTableModel.h"

#include "app/playback/QZFadersController.h"

namespace tessaline {

QZFaderConfigurationsTableModel::QZFaderConfigurationsTableModel(QZFadersController &c, QObject *parent)
    : ColumnTableModel([&c] { return qint64(c.numberOfConfigurations()); },
                       {
                           {.title = QStringLiteral("Configuration"),
                            .value = [&c](int row) -> QVariant { return c.nameOfConfigurationAtIndex(row); },
                            .setValue =
                                [&c](int row, const QVariant &value) {
                                    c.renameConfigurationAtIndex(row, value.toString());
                                    return true;
                                }},
                       },
                       parent)
{
}

} // namespace tessaline
