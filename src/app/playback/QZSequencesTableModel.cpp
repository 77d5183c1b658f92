/*
 * Lists the show's sequences by name and elapsed time, read through the controller whenever a cell
 * is asked for.
 */
#include "app/playback/QZSequencesTableModel.h"

#include "app/playback/QZSequencesWindowController.h"
#include "playback/QZSequence.h"
#include "playback/QZSequenceList.h"

namespace tessaline {

// The columns must stand in the order of the Column enum, because clocksChanged addresses the
// clock column by its number.
QZSequencesTableModel::QZSequencesTableModel(QZSequencesWindowController &c, QObject *parent)
    : ColumnTableModel(
          [&c] { return qint64(c.sequenceList().numberOfSequences()); },
          {
              {.title = QStringLiteral("Sequence"),
               .value = [&c](int row) -> QVariant {
                   // A row without a sequence gives an empty cell instead of failing.
                   const auto sequence = c.sequenceList().sequenceAtIndex(row);
                   return sequence ? QVariant(sequence->name()) : QVariant();
               },
               .setValue = TableColumn::takingText(
                   [&c](int row, const QString &text) { c.renameSequenceAtIndex(row, text); })},
              {.title = QStringLiteral("Elapsed"),
               .value = [&c](int row) -> QVariant {
                   // This column has no setter, since the clock comes from the sequence itself.
                   const auto sequence = c.sequenceList().sequenceAtIndex(row);
                   return sequence ? QVariant(sequence->elapsedString()) : QVariant();
               }},
          },
          parent)
{
}

} // namespace tessaline
