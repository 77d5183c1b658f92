/*
 * Lists the effects by position in two columns, reading the controller's list at each call and
 * sending a rename back through the controller, which makes it undoable.
 */
#include "app/playback/QZEffectsTableModel.h"

#include "app/playback/QZEffectsWindowController.h"
#include "playback/QZEffect.h"
#include "playback/QZEffectList.h"

namespace tessaline {

QZEffectsTableModel::QZEffectsTableModel(QZEffectsWindowController &c, QObject *parent)
    : ColumnTableModel(
          [&c] { return c.list().numberOfEffects(); },
          {
              {.title = QString(),
               .value = [&c](int row) -> QVariant {
                   // A view may still ask for a row that has just gone; the null check then leaves
                   // the cell blank.
                   const auto effect = c.list().effectAtIndex(row);
                   if (!effect)
                       return {};
                   return effect->effectIsRunning() ? QStringLiteral("\u25c7") : QString();
               }},
              {.title = QStringLiteral("Effect"),
               .value = [&c](int row) -> QVariant {
                   const auto effect = c.list().effectAtIndex(row);
                   return effect ? QVariant(effect->name()) : QVariant();
               },
               .setValue = TableColumn::takingText(
                   [&c](int row, const QString &text) { c.renameEffectAtIndex(row, text); })},
          },
          parent)
{
}

} // namespace tessaline
