#include "cues/QZQLevelList.h"

#include <algorithm>

namespace tessaline {

QZQLevelList::QZQLevelList(std::initializer_list<QZQLevel> levels)
{
    reserve(qsizetype(levels.size()));
    for (const QZQLevel &level : levels)
        push_back(level);
}

void QZQLevelList::reserve(qsizetype count)
{
    // One level always fits inline; room for more is made in the vector,
    // which takes the inline level over at once (or at the second level).
    if (count <= 1)
        return;
    m_many.reserve(size_t(count));
    if (m_hasOne) {
        m_many.push_back(m_one);
        m_hasOne = false;
    }
}

void QZQLevelList::push_back(const QZQLevel &level)
{
    if (empty()) {
        m_one = level;
        m_hasOne = true;
        return;
    }
    // A second level moves the inline one out first; later ones grow the
    // vector as a vector grows.
    if (m_hasOne)
        reserve(2);
    m_many.push_back(level);
}

void QZQLevelList::clear()
{
    m_hasOne = false;
    m_many.clear();
}

bool QZQLevelList::operator==(const QZQLevelList &other) const
{
    return std::equal(begin(), end(), other.begin(), other.end());
}

} // namespace tessaline
