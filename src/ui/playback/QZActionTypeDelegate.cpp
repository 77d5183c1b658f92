#include "ui/playback/QZActionTypeDelegate.h"

#include <QComboBox>

namespace tessaline {

QZActionTypeDelegate::QZActionTypeDelegate(QStringList titles, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_titles(std::move(titles))
{
}

QWidget *QZActionTypeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *popup = new QComboBox(parent);
    popup->setObjectName(QStringLiteral("actionTypePopup"));
    popup->addItems(m_titles);
    // A choice is taken as soon as it is made, as a popup cell does.
    connect(popup, &QComboBox::activated, this, [this, popup] {
        auto *self = const_cast<QZActionTypeDelegate *>(this);
        Q_EMIT self->commitData(popup);
        Q_EMIT self->closeEditor(popup);
    });
    return popup;
}

void QZActionTypeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<QComboBox *>(editor)->setCurrentIndex(index.data(Qt::EditRole).toInt() - 1);
}

void QZActionTypeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const int item = static_cast<QComboBox *>(editor)->currentIndex();
    // Nothing chosen (a kind the popup does not offer, left alone) changes nothing.
    if (item >= 0)
        model->setData(index, item + 1, Qt::EditRole);
}

} // namespace tessaline
