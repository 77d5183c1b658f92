#pragma once

#include "cues/QZQLevel.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace tessaline {

// One channel's levels, in order. Most channels hold one level (intensity):
// it lives in the list itself, so a cue of 512 channels is one block rather
// than 513, and copying a show, or freeing an old copy of it, makes or frees
// no small block per channel. A second level moves them all to a vector.
//
// The levels are contiguous either way: a level's address holds until the
// list grows past one level or is reassigned. A plain value; not thread-safe
// (its channel's owner says who may touch it).
class QZQLevelList
{
public:
    using value_type = QZQLevel;
    using iterator = QZQLevel *;
    using const_iterator = const QZQLevel *;

    QZQLevelList() = default;
    QZQLevelList(std::initializer_list<QZQLevel> levels);

    qsizetype size() const { return m_many.empty() ? qsizetype(m_hasOne) : qsizetype(m_many.size()); }
    bool empty() const { return size() == 0; }

    QZQLevel *data() { return m_many.empty() ? &m_one : m_many.data(); }
    const QZQLevel *data() const { return m_many.empty() ? &m_one : m_many.data(); }
    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }

    QZQLevel &operator[](qsizetype index) { return data()[index]; }
    const QZQLevel &operator[](qsizetype index) const { return data()[index]; }
    QZQLevel &front() { return *data(); }
    const QZQLevel &front() const { return *data(); }
    QZQLevel &back() { return data()[size() - 1]; }
    const QZQLevel &back() const { return data()[size() - 1]; }

    void reserve(qsizetype count);
    void push_back(const QZQLevel &level);
    template <typename... Args>
    QZQLevel &emplace_back(Args &&...args)
    {
        push_back(QZQLevel(std::forward<Args>(args)...));
        return back();
    }
    void clear();

    bool operator==(const QZQLevelList &other) const;

private:
    // Empty m_many (it may have room reserved): the levels are m_one if
    // m_hasOne, else none. Otherwise m_many holds them all and m_one is
    // unused.
    QZQLevel m_one;
    bool m_hasOne = false;
    std::vector<QZQLevel> m_many;
};

} // namespace tessaline
