#include "app/playback/QZSequenceEventsTableModel.h"

#include "app/playback/QZSequencesWindowController.h"

namespace tessaline {

QZSequenceEventsTableModel::QZSequenceEventsTableModel(QZSequencesWindowController &c, QObject *parent)
    : ColumnTableModel([&c] { return qint64(c.numberOfEvents()); },
                       {
                           {.title = QStringLiteral("Time"),
                            .value = [&c](int row) -> QVariant { return c.timeStringForEventAtIndex(row); },
                            .setValue =
                                [&c](int row, const QVariant &value) {
                                    c.setTimeTextForEventAtIndex(row, value.toString());
                                    return true;
                                }},
                       },
                       parent)
{
}

} // namespace tessaline
