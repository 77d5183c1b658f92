#pragma once

#include <QtGlobal>

#include <functional>
#include <map>

namespace tessaline {

// The views that show one controller's rows, each told when the controller
// read its rows again. Several views may show one controller at once (its
// window and an inspector tab): each keeps its own subscription, and ending
// one leaves the others listening. The listeners outlive no subscription's
// owner: the controller outlives its views. Main thread.
class ReloadListeners
{
public:
    // Ends its listening when it goes.
    class Subscription
    {
    public:
        Subscription() = default;
        Subscription(Subscription &&other) noexcept;
        Subscription &operator=(Subscription &&other) noexcept;
        ~Subscription();

    private:
        friend class ReloadListeners;
        Subscription(ReloadListeners *listeners, quint64 id) : m_listeners(listeners), m_id(id) {}
        void end();

        ReloadListeners *m_listeners = nullptr;
        quint64 m_id = 0;
    };

    ReloadListeners() = default;
    ReloadListeners(const ReloadListeners &) = delete;
    ReloadListeners &operator=(const ReloadListeners &) = delete;

    [[nodiscard]] Subscription add(std::function<void()> listener);
    // Tells every listener, in the order they came; one that ends its own or
    // another's listening while being told is safe.
    void notify() const;

private:
    std::map<quint64, std::function<void()>> m_listeners;
    quint64 m_next = 1;
};

} // namespace tessaline
