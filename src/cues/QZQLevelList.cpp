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
    if (count <= 1)
        return;
    if (m_many.empty() && !m_hasOne)
        return; // the first level goes inline all the same
    if (m_many.empty()) {
        // From here on m_many holds every level.
        m_many.reserve(size_t(count));
        m_many.push_back(m_one);
        m_hasOne = false;
        return;
    }
    m_many.reserve(size_t(count));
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
