#pragma once

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

namespace tessaline::test {

// Edits a cell as a person does: opens its editor, types over the text and
// presses Return; the view commits and closes the editor from its queue.
inline void editCell(QAbstractItemView *view, int row, int column, const QString &text)
{
    const QModelIndex index = view->model()->index(row, column);
    view->setCurrentIndex(index);
    view->edit(index);
    auto *editor = qobject_cast<QLineEdit *>(view->focusWidget());
    if (!editor)
        editor = view->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    drainEvents();
}

} // namespace tessaline::test
