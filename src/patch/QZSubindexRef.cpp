/*
 * Holds one subindex with its position, optional offset, key and attribute name, and turns it into
 * XML and back. xmlObject leaves out what is unset and subindexRefWithXMLObject falls back to the
 * defaults for it, so the two must change together. compare orders references through
 * subindexForSort and ignores their stored position.
 */
#include "patch/QZSubindexRef.h"

#include "foundation/CTXMLObject.h"

namespace tessaline {

QZSubindexRef::QZSubindexRef(qint64 subindex, qint64 index)
    : m_subindex(subindex)
    , m_index(index)
{
}

std::shared_ptr<QZSubindexRef> QZSubindexRef::subindexRefWithSubindexIndexKey(qint64 subindex, qint64 index,
                                                                              const QString &key)
{
    auto ref = std::make_shared<QZSubindexRef>(subindex, index);
    ref->setKey(key);
    return ref;
}

std::shared_ptr<QZSubindexRef> QZSubindexRef::copy() const
{
    return std::make_shared<QZSubindexRef>(*this);
}

void QZSubindexRef::decreaseIndexForRemovedIndex(qint64 removedIndex)
{
    // With position 5, removing 2 gives 4, while removing 5 or 7 leaves 5; dropping the removed
    // reference itself is up to the owner.
    if (removedIndex < m_index)
        --m_index;
}

double QZSubindexRef::subindexForSort() const
{
    // Subindex 510 gives 10.1 and so falls between 10 and 11. The added tenth is why the sort
    // value is a double.
    if (m_subindex >= QZFirstFineSubindex && m_subindex <= QZLastFineSubindex)
        return static_cast<double>(m_subindex - QZFineSubindexOffset) + 0.1;
    return static_cast<double>(m_subindex);
}

int QZSubindexRef::compare(const QZSubindexRef &other) const
{
    const double a = subindexForSort();
    const double b = other.subindexForSort();
    return a < b ? -1 : (a > b ? 1 : 0);
}

std::shared_ptr<CTXMLObject> QZSubindexRef::xmlObject() const
{
    auto xml = CTXMLObject::objectWithIdent(QString::fromLatin1(kElement));
    xml->addChildWithIdentIntegerData(QString::fromLatin1(kSubindexChild), m_subindex);
    xml->addChildWithIdentIntegerData(QString::fromLatin1(kIndexChild), m_index);
    xml->addChildWithIdentIfNonNullData(QString::fromLatin1(kKeyChild), m_key);
    // Offset 0 is a real value and is written; the default of -1 means none.
    if (m_offset >= 0)
        xml->addChildWithIdentIntegerData(QString::fromLatin1(kOffsetChild), m_offset);
    if (!m_attributeName.isEmpty())
        xml->addChildWithIdentData(QStringLiteral("a"), m_attributeName);
    return xml;
}

std::shared_ptr<QZSubindexRef> QZSubindexRef::subindexRefWithXMLObject(const CTXMLObject &xml)
{
    const auto si = xml.oneChildWithIdent(QString::fromLatin1(kSubindexChild));
    const auto i = xml.oneChildWithIdent(QString::fromLatin1(kIndexChild));
    if (!si || !i)
        return nullptr;
    auto ref = std::make_shared<QZSubindexRef>(si->integerData(), i->integerData());
    // A key child without data gives an empty key, not a null one, because null stands for no key.
    if (const auto k = xml.oneChildWithIdent(QString::fromLatin1(kKeyChild)))
        ref->setKey(k->data().isNull() ? QStringLiteral("") : k->data());
    if (const auto o = xml.oneChildWithIdent(QString::fromLatin1(kOffsetChild)))
        ref->setOffset(o->integerData());
    if (const auto a = xml.oneChildWithIdent(QStringLiteral("a")))
        ref->setAttributeName(a->data());
    return ref;
}

} // namespace tessaline
