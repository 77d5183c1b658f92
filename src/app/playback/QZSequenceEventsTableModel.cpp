/*
 * Shows the times of the selected sequence's events in one editable column, leaving formatting and
 * parsing to the controller.
 */
#include "app/playback/QZSequenceEventsTableModel.h"

#include "app/playback/QZSequencesWindowController.h"

namespace tessaline {

// The lambdas hold the controller by reference, so it has to outlive the model.
QZSequenceEventsTableModel::QZSequenceEventsTableModel(QZSequencesWindowController &c, QObject *parent)
    : ColumnTableModel([&c] { return qint64(c.numberOfEvents()); },
                       {
                           {.title = QStringLiteral("Time"),
                            .value = [&c](int row) -> QVariant { return c.timeStringForEventAtIndex(row); },
                            .setValue = TableColumn::takingText(
                                [&c](int row, const QString &text) { c.setTimeTextForEventAtIndex(row, text); })},
                       },
                       parent)
{
}

} // namespace tessaline
