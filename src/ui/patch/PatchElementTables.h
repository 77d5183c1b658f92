#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class QMenu;
class QTableView;
class QWidget;

namespace tessaline {

class QZCueDocument;
struct QZDefinedValueMenu;

// Tables and menus of the patch elements, for the windows that show them
// (the console setup window, the inspector). Each table reads the show's
// list on demand and edits it in undoable steps. Main thread.

// One cell of the show's translations ("chan", "trans") or of its own
// subindices ("schan", "sname", "attributeName") set as one undoable step
// (a renamed subindex takes its name in the patch too).
bool setTranslationCellWithUndo(QZCueDocument &document, const QString &value, const QString &column, int row);
bool setSubindexCellWithUndo(QZCueDocument &document, const QString &value, const QString &column, int row);

// The show's channel translations: "chan" (the old channel) and "trans"
// (the channels and parameters it moves onto).
QTableView *makeTranslationsTable(QZCueDocument &document, QWidget *parent);
// The show's own subindices: number, name and attribute name.
QTableView *makeSubindexTable(QZCueDocument &document, QWidget *parent);
// A defined-value menu as the display and the inspector pop it up: numbered
// values, or one submenu per parameter. chosen gets the value's title, the
// parameter's subindex and the submenu's title (empty at the top level).
QMenu *makeDefinedValueMenu(const QZDefinedValueMenu &values,
                            const std::function<void(const QString &value, qint64 subindex, const QString &parent)> &chosen,
                            QWidget *parent);

} // namespace tessaline
