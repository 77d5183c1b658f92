/*
 * Wraps items into left-to-right rows. One routine, arrange, both measures and places, so the
 * height answered for a width matches the rows that setGeometry makes. The layout owns its items
 * until takeAt hands one to the caller, and adding or taking an item invalidates the cached sizes.
 */
#include "ui/QZFlowLayout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace tessaline {

QZFlowLayout::QZFlowLayout(QWidget *parent) : QLayout(parent)
{
}

QZFlowLayout::~QZFlowLayout() = default;

void QZFlowLayout::addItem(QLayoutItem *item)
{
    m_items.emplace_back(item);
    invalidate();
}

int QZFlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *QZFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[size_t(index)].get() : nullptr;
}

QLayoutItem *QZFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // Ownership is released before the erase, which would otherwise delete the item being
    // returned.
    QLayoutItem *item = m_items[size_t(index)].release();
    m_items.erase(m_items.begin() + index);
    invalidate();
    return item;
}

Qt::Orientations QZFlowLayout::expandingDirections() const
{
    return {};
}

bool QZFlowLayout::hasHeightForWidth() const
{
    return true;
}

int QZFlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize QZFlowLayout::minimumSize() const
{
    // The widest item on a row of its own.
    QSize size;
    for (const auto &item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize QZFlowLayout::sizeHint() const
{
    // Everything on one row.
    int width = 0;
    int height = 0;
    const int gap = spacing() >= 0 ? spacing() : 6;
    for (const auto &item : m_items) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? gap : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void QZFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int QZFlowLayout::arrange(const QRect &rect, bool place) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.marginsRemoved(margins);
    const int gap = spacing() >= 0 ? spacing() : 6;
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (const auto &item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        // QRect::right() is x + width - 1, hence the + 1. In an area 100 wide from 0 with a gap of
        // 6, items of 40 and 54 end at 100 and share a row; 40 and 55 do not. The first test keeps
        // an over-wide item from leaving an empty row above it.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + gap;
            rowHeight = 0;
        }
        if (place)
            item->setGeometry(QRect(QPoint(x, y), QSize(std::min(size.width(), area.width()), size.height())));
        x += size.width() + gap;
        rowHeight = std::max(rowHeight, size.height());
    }
    // y already contains the top margin, so only the bottom one is added; without visible items
    // the margins alone remain.
    return y + rowHeight - rect.y() + margins.bottom();
}

} // namespace tessaline
