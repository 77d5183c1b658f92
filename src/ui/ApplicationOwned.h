#pragma once

#include <QCoreApplication>

#include <memory>

namespace tessaline {

// A process-wide window (or other Qt object) kept in a static until the
// program lets it go, normally on quitting while Qt still runs. When the
// process ends from inside the running application instead (Qt calls exit()
// once the display connection is lost), static destructors run while the
// application object still stands and after Qt's own statics are gone:
// destroying a widget then would crash, so it is left to the system.
// Main thread.
template <typename T>
class ApplicationOwned
{
public:
    ApplicationOwned() = default;
    ~ApplicationOwned()
    {
        if (QCoreApplication::instance())
            static_cast<void>(m_owned.release());
    }
    ApplicationOwned(const ApplicationOwned &) = delete;
    ApplicationOwned &operator=(const ApplicationOwned &) = delete;

    ApplicationOwned &operator=(std::unique_ptr<T> owned)
    {
        m_owned = std::move(owned);
        return *this;
    }
    void reset() { m_owned.reset(); }
    T *get() const { return m_owned.get(); }
    T *operator->() const { return m_owned.get(); }
    T &operator*() const { return *m_owned; }
    explicit operator bool() const { return bool(m_owned); }

private:
    std::unique_ptr<T> m_owned;
};

} // namespace tessaline
