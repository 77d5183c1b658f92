#pragma once

#include <atomic>

// A process-wide on/off switch (park, hot patch): read from any thread, the
// output thread included, without a lock; kept under a user-defaults key.
// Owns nothing but its flag. set() only changes memory; initFromUserDefaults()
// and toggle() read and write the key (main thread).
namespace tessaline {

class QZStoredSwitch
{
public:
    explicit constexpr QZStoredSwitch(const char *key) : m_key(key) {}
    QZStoredSwitch(const QZStoredSwitch &) = delete;
    QZStoredSwitch &operator=(const QZStoredSwitch &) = delete;

    bool isOn() const { return m_on.load(std::memory_order_relaxed); }
    void set(bool on) { m_on.store(on, std::memory_order_relaxed); }
    // The stored value; when the key is absent the switch is on and "on" is stored.
    void initFromUserDefaults();
    // Flips the switch and stores the new value.
    void toggle();

private:
    const char *m_key;
    std::atomic<bool> m_on{false};
};

} // namespace tessaline
