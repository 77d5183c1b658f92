#pragma once

#include "app/tables/QZCueListWindowController.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTextEdit>


namespace tessaline {

// Edits a cue sheet's "when" or "what" cell in place as rich text: the
// editor starts with the cue's text and its colours, and what it holds when
// the edit ends goes to the cue as one undo step. The text being edited can
// take one of the sheet's colours over its selection.
// The controller is not owned. Main thread.
class QZCueSheetTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    QZCueSheetTextDelegate(QZCueListWindowController &controller, QObject *parent = nullptr);

    // The "when" and "what" cells show their colours and fonts.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // The height a cell's text takes as painted at this width (0 without text).
    int paintedTextHeight(qsizetype row, QZCueListWindowController::Column column, int width) const;

    // The text view being edited, or nullptr.
    QTextEdit *editingTextView() const { return m_editing; }
    // A text is being edited and some of it is selected.
    bool canSetColorInSelectedEditingText() const;
    void setColorInSelectedEditingText(QZCueListWindowController::TextColor color);

private:
    QZCueListWindowController &m_controller;
    mutable QPointer<QTextEdit> m_editing;
};

} // namespace tessaline
