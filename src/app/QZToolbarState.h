#pragma once

#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace tessaline {

class QZCueDocument;
class TessalineAppDelegate;

// The show window's toolbar buttons that follow the shared services: each
// shows an "on" image while its service runs. The live tool button stands
// for the service the preference "live_toolbutton_mode" names (read afresh
// each time). Each service's notification refreshes its button. While USB
// DMX is on, its button says what the widget does ("USB DMX: not answering
// since 14:02:11"), where the operator looks.
// Holds the delegate and document unretained.
// Threads: the notifications may come on any thread; each handler only
// queues the refresh to the main thread without waiting (a queued refresh
// that outlives this object does nothing). Everything else is main thread.
class QZToolbarState
{
public:
    enum Button { LiveTool, Script, MIDIIn, MIDIOut, OSC, OSCOut, NetSharing, Ethernet, USBDMX, ButtonCount };
    struct ButtonState
    {
        QString image; // the template image's name, "…_onTemplate" while on
        bool on = false;
        QString toolTip;
        // The button's text when it says more than its name (the USB
        // widget's state while USB DMX is on); empty: the plain name.
        QString title;
    };

    QZToolbarState(TessalineAppDelegate &delegate, QZCueDocument &document);
    ~QZToolbarState();
    QZToolbarState(const QZToolbarState &) = delete;
    QZToolbarState &operator=(const QZToolbarState &) = delete;

    // Told after a button's state was refreshed (main thread).
    void setChangedHandler(std::function<void(Button)> handler) { m_changed = std::move(handler); }
    const ButtonState &state(Button button) const { return m_states[button]; }

    // Every button once (when the window has loaded).
    void updateToolbarButtonsForExternalConnections();
    void refresh(Button button);
    // The live tool button's mode changed: its plain image and tip, then its service's state.
    void doLiveToolButtonModeChanged();
    // A click on the live tool button sends its mode's switch (none for modes above 4).
    void toggleLiveToolButton();
    // A click on a service's own button switches that service, as its Live
    // menu item does (MIDI in, MSC out, OSC in, OSC out, network sharing).
    void toggleService(Button button);
    void toggleEthernetActive();
    void toggleUSBDMXActive();

    // The USB DMX button's text.
    static constexpr const char *kUSBDMXTitle = "USB DMX";

private:
    bool isActive(Button button) const;
    void showUSBWidgetState(ButtonState &state) const;
    void set(Button button, bool on);
    void observe(const char *name, std::function<void()> refresh);

    TessalineAppDelegate &m_delegate;
    QZCueDocument &m_doc;
    std::array<ButtonState, ButtonCount> m_states;
    std::function<void(Button)> m_changed;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tessaline
