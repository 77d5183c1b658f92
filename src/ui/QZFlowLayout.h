#pragma once

#include <QLayout>

#include <memory>
#include <vector>

namespace tessaline {

// Lays its items out in rows from left to right and starts a new row where
// the next item would pass the right edge, so that a row of buttons stays
// whole in a narrow window: its height follows its width.
// Main thread.
class QZFlowLayout : public QLayout
{
public:
    explicit QZFlowLayout(QWidget *parent = nullptr);
    ~QZFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in rect (or only measures when place is false) and
    // answers the height they take.
    int arrange(const QRect &rect, bool place) const;

    std::vector<std::unique_ptr<QLayoutItem>> m_items;
};

} // namespace tessaline
