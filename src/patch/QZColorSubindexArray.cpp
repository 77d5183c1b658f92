/*
 * Keeps colour and frame values in fixed storage, with -1 for unset. The setter and both readers
 * go through slot(), which checks the range and maps a subindex to its storage or to null.
 */
#include "patch/QZColorSubindexArray.h"

#include "patch/QZSubindexRef.h"

namespace tessaline {

QZColorSubindexArray::QZColorSubindexArray()
{
    m_array.fill(-1.0f);
}

float *QZColorSubindexArray::slot(qint64 subindex)
{
    return const_cast<float *>(static_cast<const QZColorSubindexArray *>(this)->slot(subindex));
}

const float *QZColorSubindexArray::slot(qint64 subindex) const
{
    if (subindex == QZFrameSubindex)
        return &m_frame_value;
    if (subindex >= kFirstColorSubindex && subindex <= kLastColorSubindex)
        return &m_array[static_cast<size_t>(subindex - kFirstColorSubindex)];
    return nullptr;
}

void QZColorSubindexArray::setSubindexValue(qint64 subindex, float value)
{
    if (float *v = slot(subindex))
        *v = value;
}

bool QZColorSubindexArray::containsSubindex(qint64 subindex) const
{
    const float *v = slot(subindex);
    // Zero counts as set; storing a negative value unsets the subindex again.
    return v && *v >= 0.0f;
}

float QZColorSubindexArray::valueForSubindex(qint64 subindex) const
{
    const float *v = slot(subindex);
    return v && *v >= 0.0f ? *v : 0.0f;
}

} // namespace tessaline
