/*
 * Keeps a table of rows whose size is fixed when it is made, a negative capacity giving an empty
 * one; reset puts every entry back to -1 without changing the size.
 */
#include "patch/QZAddressRowArray.h"

#include <algorithm>

namespace tessaline {

QZAddressRowArray::QZAddressRowArray(qint64 capacity)
    : m_rows(static_cast<size_t>(std::max<qint64>(0, capacity)), -1)
{
}

qint64 QZAddressRowArray::rowAtIndex(qint64 index) const
{
    if (index < 0 || index >= capacity())
        return -1;
    return m_rows[static_cast<size_t>(index)];
}

void QZAddressRowArray::setRowAtIndex(qint64 row, qint64 index)
{
    if (index < 0 || index >= capacity())
        return;
    m_rows[static_cast<size_t>(index)] = row;
}

void QZAddressRowArray::reset()
{
    std::fill(m_rows.begin(), m_rows.end(), -1);
}

} // namespace tessaline
