/*
 * Puts an editable combo box into a table cell and carries text between the box and the model. The
 * view calls createEditor and then setEditorData to fill the box; setModelData writes the text
 * back when the edit ends or when a picked word emits commitData.
 */
#include "ui/setup/QZCommandComboDelegate.h"

#include <QComboBox>

namespace tessaline {

QWidget *QZCommandComboDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *box = new QComboBox(parent); // the view owns its editors
    box->setObjectName(QStringLiteral("commandComboBox"));
    box->setEditable(true);
    // Return leaves typed text out of the list, which keeps offering just the given choices.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(m_choices);
    box->setFrame(false);
    // A word picked from the list goes into the cell at once.
    connect(box, &QComboBox::activated, this, [this, box] {
        // createEditor is const, while emitting the signal needs a non-const delegate.
        auto *self = const_cast<QZCommandComboDelegate *>(this);
        Q_EMIT self->commitData(box);
    });
    return box;
}

void QZCommandComboDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QComboBox *>(editor))
        box->setEditText(index.data(Qt::EditRole).toString());
}

void QZCommandComboDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QComboBox *>(editor))
        model->setData(index, box->currentText(), Qt::EditRole);
}

} // namespace tessaline
