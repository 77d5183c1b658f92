/*
 * Shows, measures and edits attributed text by passing it through a QTextDocument, reading from
 * and writing to the controller instead of the item model. Painting and measuring share one layout
 * function, so a row sized by the measured height fits what is painted. An edit runs from
 * createEditor, which remembers the text view, through setEditorData, which fills it, to
 * setModelData, which hands a changed text to the controller. The colour methods work on the
 * remembered view in between.
 */
#include "ui/tables/QZCueSheetTextDelegate.h"

#include "app/tables/PrintableSheet.h"
#include "app/tables/RichTextConversion.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

namespace tessaline {

using Controller = QZCueListWindowController;

namespace {

// The cell's text laid out as it is painted.
void layOut(QTextDocument &document, const CTAttributedString &text, int width)
{
    // The margin counts on both sides: a cell 200 wide leaves 196 for the lines. Painting and
    // measuring both depend on these settings, so a change here alters row heights as well as
    // looks.
    document.setDefaultFont(PrintableSheet::sheetFont());
    document.setDocumentMargin(2);
    fillTextDocument(document, text);
    document.setTextWidth(width);
}

} // namespace

QZCueSheetTextDelegate::QZCueSheetTextDelegate(QZCueListWindowController &controller, QObject *parent)
    : QStyledItemDelegate(parent), m_controller(controller)
{
}

void QZCueSheetTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    // The model's column numbers serve directly as Column values, so the two must keep the same
    // order. Cells without attributed text are left to the base class.
    const auto text = m_controller.attributedTextForColumnRow(Controller::Column(index.column()), index.row());
    if (!text || text->isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell as the style draws it without text, then the rich text over it.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // With the text removed, the style draws just the background, selection and focus; otherwise
    // the plain text would show beneath the rich text.
    cell.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    QTextDocument document;
    layOut(document, *text, option.rect.width());
    painter->save();
    // The document draws from its own origin, so the painter moves to the cell's corner. The clip
    // is set after the move and hence starts at 0, 0; it cuts off text taller than the row. The
    // painter is shared with other cells, which is why its state is saved and restored.
    painter->translate(option.rect.topLeft());
    painter->setClipRect(QRect(QPoint(0, 0), option.rect.size()));
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = option.palette;
    // This colour applies to characters without a foreground of their own; coloured ones keep
    // theirs in a selected row too.
    context.palette.setColor(QPalette::Text, option.state & QStyle::State_Selected
                                                 ? option.palette.color(QPalette::HighlightedText)
                                                 : option.palette.color(QPalette::Text));
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

int QZCueSheetTextDelegate::paintedTextHeight(qsizetype row, Controller::Column column, int width) const
{
    const auto text = m_controller.attributedTextForColumnRow(column, row);
    if (!text || text->isEmpty())
        return 0;
    QTextDocument document;
    layOut(document, *text, width);
    // Rounded up, so a height of 33.2 gives 34 and the last line is not cut.
    return int(std::ceil(document.size().height()));
}

QWidget *QZCueSheetTextDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    // Other columns get the base class's editor. The two data methods tell the cases apart by
    // casting the editor to QTextEdit.
    if (index.column() != Controller::WhenColumn && index.column() != Controller::WhatColumn)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *editor = new QTextEdit(parent);
    editor->setObjectName(QStringLiteral("cueSheetTextEditor"));
    editor->setFont(PrintableSheet::sheetFont());
    editor->setAcceptRichText(false); // pasted text takes the cell's attributes
    editor->setTabChangesFocus(true);   // Tab ends the edit, Return adds a line
    // The QPointer turns null when the view deletes the editor, so nothing has to reset it at the
    // end of an edit. It is mutable because this method is const.
    m_editing = editor;
    return editor;
}

void QZCueSheetTextDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *text = qobject_cast<QTextEdit *>(editor);
    if (!text) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const auto attributed = m_controller.attributedTextForColumnRow(Controller::Column(index.column()), index.row());
    fillTextDocument(*text->document(), attributed.value_or(CTAttributedString()));
    // A new cue's text is one blank standing for none: what is typed takes
    // its place (and its look) instead of following it.
    if (text->toPlainText() == QLatin1String(" ")) {
        QTextCursor all(text->document());
        all.select(QTextCursor::Document);
        text->setTextCursor(all);
    }
}

// The model argument is used for plain editors only; rich text goes straight to the controller.
void QZCueSheetTextDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *text = qobject_cast<QTextEdit *>(editor);
    if (!text) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const CTAttributedString edited = attributedStringFromTextDocument(*text->document());
    const auto column = Controller::Column(index.column());
    // An edit that changed nothing registers nothing: compared with the
    // cue's text as an editor shows it.
    QTextDocument before;
    // Both sides have been through the same conversion to a document and back, so a detail that
    // the conversion drops is missing from both and does not count as an edit.
    fillTextDocument(before, m_controller.attributedTextForColumnRow(column, index.row()).value_or(CTAttributedString()));
    if (attributedStringFromTextDocument(before) != edited)
        m_controller.setAttributedTextForColumnRow(column, index.row(), edited);
}

bool QZCueSheetTextDelegate::canSetColorInSelectedEditingText() const
{
    return m_editing && m_editing->textCursor().hasSelection();
}

void QZCueSheetTextDelegate::setColorInSelectedEditingText(QZCueListWindowController::TextColor color)
{
    if (!canSetColorInSelectedEditingText())
        return;
    // textCursor() returns a copy, but changes made through it reach the document. The cue itself
    // gets the colour when the edit ends and setModelData runs.
    QTextCursor cursor = m_editing->textCursor();
    mergeForegroundIntoSelection(cursor, Controller::attributesForTextColor(color));
}

} // namespace tessaline
