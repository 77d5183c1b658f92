/*
 * Serves the two-column level table straight from the controller through small lambdas, so the row
 * count, names and levels are read when the table asks for them. An edited level goes back as
 * text, and the controller's true or false answer is passed on as the result of the edit.
 */
#include "app/inspector/QZParameterLevelsTableModel.h"

#include "app/inspector/QZLightTuningController.h"
#include "document/QZCueDocument.h"
#include "patch/QZSubindexList.h"

namespace tessaline {

namespace {

// A parameter patched without a name shows the show's name for it.
QString titleOfRow(const QZLightTuningController &controller, int row)
{
    const auto &list = controller.levelList();
    const QString key = list.keyAtIndex(row);
    if (!key.isEmpty())
        return key;
    const qint64 subindex = list.subindexAtIndex(row);
    // The standard name wins over the document's title, which is asked for only when this lookup
    // gives an empty string.
    const QString standard = QZSubindexList::keyForStandardSubindex(subindex);
    return standard.isEmpty() ? controller.document().titleForSubindex(subindex) : standard;
}

} // namespace

// The lambdas capture the controller by reference and stay in the base class after construction,
// so the controller must outlive this model.
QZParameterLevelsTableModel::QZParameterLevelsTableModel(QZLightTuningController &c, QObject *parent)
    : ColumnTableModel(
          [&c] { return qint64(c.levelList().count()); },
          {
              {.title = QStringLiteral("Parameter"), .value = [&c](int row) -> QVariant { return titleOfRow(c, row); }},
              {.title = QStringLiteral("Level"),
               .value = [&c](int row) -> QVariant {
                   return QZLightTuningController::levelText(c.levelList().levelForIndex(row));
               },
               .setValue = [&c](int row, const QVariant &value) { return c.setLevelTextAtIndex(value.toString(), row); }},
          },
          parent)
{
}

} // namespace tessaline
