#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

namespace tessaline {

// The editor of an action table's command cell: an editable combo box that
// offers the command words and still takes any typed text. Choosing a word
// sets the cell at once, without ending the edit.
// Main thread.
class QZCommandComboDelegate : public QStyledItemDelegate
{
public:
    QZCommandComboDelegate(QStringList choices, QObject *parent) : QStyledItemDelegate(parent), m_choices(std::move(choices)) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QStringList m_choices;
};

} // namespace tessaline
