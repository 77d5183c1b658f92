#pragma once

#include "foundation/CTStringUtilities.h"

#include <QString>

#include <limits>
#include <memory>

namespace tessaline {

class CTXMLObject;

// Subindex numbering: 0 intensity, 1 frame (colour scroller), the fine byte of a
// 16-bit parameter at coarse + 500, custom parameters from 1001.
inline constexpr qint64 QZIntensitySubindex = 0;
inline constexpr qint64 QZFrameSubindex = 1;
inline constexpr qint64 QZFineSubindexOffset = 500;
inline constexpr qint64 QZFirstFineSubindex = 500;
inline constexpr qint64 QZLastFineSubindex = 999;
inline constexpr qint64 QZFirstCustomSubindex = 1001;
inline constexpr qint64 QZLastCustomSubindex = 1499;

inline constexpr char QZIntensityKey[] = "intensity";

// Names one subindex (a parameter kind), with a position its owner assigns,
// an optional DMX offset, a title and the GDTF attribute names that map to it.
// A plain value object; whoever holds the list it sits in guards it.
class QZSubindexRef
{
public:
    QZSubindexRef(qint64 subindex, qint64 index);
    static std::shared_ptr<QZSubindexRef> subindexRefWithSubindexIndexKey(qint64 subindex, qint64 index,
                                                                          const QString &key);
    std::shared_ptr<QZSubindexRef> copy() const;

    qint64 subindex() const { return m_subindex; }
    void changeSubindex(qint64 subindex) { m_subindex = subindex; }
    qint64 index() const { return m_index; }
    void setIndex(qint64 index) { m_index = index; }
    qint64 offset() const { return m_offset; }
    void setOffset(qint64 offset) { m_offset = offset; }
    // Null when unset.
    QString key() const { return m_key; }
    void setKey(const QString &key) { m_key = key; }
    QString attributeName() const { return m_attributeName; }
    void setAttributeName(const QString &name) { m_attributeName = name; }

    // Keeps the position pointing at the same slot when a lower one is removed.
    void decreaseIndexForRemovedIndex(qint64 removedIndex);
    // A fine subindex sorts directly after its coarse companion.
    double subindexForSort() const;
    int compare(const QZSubindexRef &other) const;

    // The "sref" element and its children, also written by the multimaster export.
    static constexpr char kElement[] = "sref";
    static constexpr char kSubindexChild[] = "si";
    static constexpr char kIndexChild[] = "i";
    static constexpr char kKeyChild[] = "k";
    static constexpr char kOffsetChild[] = "o";
    std::shared_ptr<CTXMLObject> xmlObject() const;
    // nullptr when "si" or "i" is missing.
    static std::shared_ptr<QZSubindexRef> subindexRefWithXMLObject(const CTXMLObject &xml);

private:
    qint64 m_subindex;
    qint64 m_index;
    qint64 m_offset = -1;
    QString m_key;
    QString m_attributeName;
};

} // namespace tessaline
