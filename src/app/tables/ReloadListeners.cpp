/*
 * Keeps callbacks in a map under rising numbers and hands out move-only subscriptions that erase
 * their entry when they go. A subscription holds a plain pointer to its list, so the list must
 * outlive it. Telling the listeners walks a copy of the numbers and looks each one up again, so
 * callbacks may add or remove entries meanwhile.
 */
#include "app/tables/ReloadListeners.h"

#include <utility>
#include <vector>

namespace tessaline {

ReloadListeners::Subscription::Subscription(Subscription &&other) noexcept
    : m_listeners(std::exchange(other.m_listeners, nullptr)), m_id(other.m_id)
{
}

ReloadListeners::Subscription &ReloadListeners::Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        // Without this the entry held so far would stay in the map with nothing left to remove it.
        end();
        m_listeners = std::exchange(other.m_listeners, nullptr);
        m_id = other.m_id;
    }
    return *this;
}

ReloadListeners::Subscription::~Subscription()
{
    end();
}

void ReloadListeners::Subscription::end()
{
    if (m_listeners)
        m_listeners->m_listeners.erase(m_id);
    m_listeners = nullptr;
}

ReloadListeners::Subscription ReloadListeners::add(std::function<void()> listener)
{
    const quint64 id = m_next++;
    m_listeners.emplace(id, std::move(listener));
    return Subscription(this, id);
}

void ReloadListeners::notify() const
{
    // A listener may end listening (its view closing) while others are told.
    std::vector<quint64> ids;
    // A listener added during the round is not among these numbers and is first told at the next
    // one.
    ids.reserve(m_listeners.size());
    for (const auto &entry : m_listeners)
        ids.push_back(entry.first);
    for (quint64 id : ids) {
        const auto found = m_listeners.find(id);
        if (found == m_listeners.end() || !found->second)
            continue;
        const auto listener = found->second; // survives its own removal
        listener();
    }
}

} // namespace tessaline
