#pragma once

#include "patch/QZPatchableItem.h"

#include <QList>
#include <QString>

#include <memory>

namespace tessaline {

// A dense list of patchable items numbered from 1, patched one target at a
// time or from a list text ("1>3, 7"), exclusively or not. The list never
// grows past maximumItems(), and a range never names targets outside
// 1..maximumTarget(): such input is refused and logged.
// Owns its items. Main thread only.
class QZPatchableItems
{
public:
    using ItemList = QList<std::shared_ptr<QZPatchableItem>>;

    QZPatchableItems() = default;
    virtual ~QZPatchableItems() = default;

    const ItemList &patchableItems() const { return m_pitems; }
    void setPatchableItems(const ItemList &items) { m_pitems = items; }
    qint64 numberOfItems() const { return m_pitems.size(); }

    virtual std::shared_ptr<QZPatchableItem> newItem() const;
    virtual qint64 maximumItems() const;
    virtual qint64 maximumTarget() const;

    // Kept items are copied; the count is limited to maximumItems().
    void setNumberOfItems(qint64 n);
    std::shared_ptr<QZPatchableItem> insertNewItemAt(qint64 index);
    void removeItemAt(qint64 index);
    bool initializeNumberOfItems(qint64 n);
    std::shared_ptr<QZPatchableItem> patchableItemForNumber(qint64 n) const;
    std::shared_ptr<QZPatchableItem> patchableItemForStringCreate(const QString &text, bool create);

    bool patchAddressToItemExclusively(const QString &addressText, const std::shared_ptr<QZPatchableItem> &item,
                                       bool exclusively);
    bool patchAddressToItemNumberExclusively(const QString &addressText, qint64 n, bool exclusively);
    bool patchStringToItemExclusively(const QString &listText, const std::shared_ptr<QZPatchableItem> &item,
                                      bool exclusively);
    bool patchStringToItemNumberExclusively(const QString &listText, qint64 n, bool exclusively);

    qint64 indexOfPatchableItem(const std::shared_ptr<QZPatchableItem> &item) const;
    qint64 indexOfItemForAddress(qint64 address) const;
    qint64 highestAddressForUniverseStartingAddressMaximumAddresses(qint64 start, qint64 count) const;
    qint64 highestIntensityAddressForUniverseStartingAddressMaximumAddresses(qint64 start, qint64 count) const;
    qint64 baseAddress() const;
    void offsetPatchBy(qint64 n);

protected:
    void copyItemsFrom(const QZPatchableItems &other);

private:
    ItemList m_pitems;
};

} // namespace tessaline
