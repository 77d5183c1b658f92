/*
 * Supplies a single-column table with the step numbers of whichever effect is current, looked up
 * again at each call.
 */
#include "app/playback/QZEffectStepsTableModel.h"

#include "app/playback/QZEffectsWindowController.h"
#include "platform/CTNumberText.h"
#include "playback/QZEffect.h"

namespace tessaline {

// The column functions capture the controller itself, since m_controller is bound only after the
// base has been built with them. The controller must outlive the model.
QZEffectStepsTableModel::QZEffectStepsTableModel(QZEffectsWindowController &c, QObject *parent)
    : ColumnTableModel(
          [&c]() -> qint64 {
              const auto effect = c.currentEffect();
              return effect ? effect->numberOfPresetReferences() : 0;
          },
          {
              {.title = QString(),
               .value = [&c](int row) -> QVariant {
                   const auto effect = c.currentEffect();
                   const auto step = effect ? effect->presetReferenceAtIndex(row) : std::nullopt;
                   return step ? QVariant(QString::number(*step)) : QVariant();
               },
               .setValue =
                   [&c](int row, const QVariant &value) {
                       // The controller ignores an unchanged number, a missing row or a channel
                       // effect; the edit is reported as taken all the same.
                       c.setCueStepAtIndex(row, doubleValue(value.toString()));
                       return true;
                   }},
          },
          parent)
    , m_controller(c)
{
}

QVariant QZEffectStepsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0) {
        const auto effect = m_controller.currentEffect();
        // Asked for at each call, so switching the effect to subs changes the heading without a
        // new model.
        return effect && effect->useSubs() ? QStringLiteral("Sub List:") : QStringLiteral("Cue List:");
    }
    return ColumnTableModel::headerData(section, orientation, role);
}

} // namespace tessaline
