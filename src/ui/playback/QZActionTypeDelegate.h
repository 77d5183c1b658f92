#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

namespace tessaline {

// Edits a cue action's kind in a popup of the kinds a list offers. The cell's
// edit value is the popup item numbered from 1 (0 for a kind not offered,
// which leaves the popup on nothing); the item chosen goes back the same way.
// Main thread.
class QZActionTypeDelegate : public QStyledItemDelegate
{
public:
    QZActionTypeDelegate(QStringList titles, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QStringList m_titles;
};

} // namespace tessaline
