#pragma once

#include <QtGlobal>

#include <vector>

namespace tessaline {

// For each DMX address (index = address - 1), the row of the patch table's
// by-channel listing whose part is patched there; -1 where none is.
// Indices outside 0..capacity-1 are ignored on writing and answer -1.
// Owns its buffer. Main thread only.
class QZAddressRowArray
{
public:
    explicit QZAddressRowArray(qint64 capacity);

    qint64 capacity() const { return static_cast<qint64>(m_rows.size()); }
    qint64 rowAtIndex(qint64 index) const;
    void setRowAtIndex(qint64 row, qint64 index);
    void reset();

private:
    std::vector<qint64> m_rows;
};

} // namespace tessaline
