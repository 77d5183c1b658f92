#pragma once

#include "dmx/QZDocumentDMXInput.h"

#include <atomic>
#include <memory>
#include <vector>

namespace tessaline {

class QZDMXOutputInterface;
class QZDMXUSBWidgetManager;

// The console's DMX outputs as the application switches them: the network
// switch (one Art-Net and one sACN interface, always made together), the USB
// switch, the copies of the output preferences ("send_dmx_protocol",
// "sacn_out_enabled", "usb_out_enabled") and the list of outputs that the
// Main Output Loop writes, which is handed to the loop as a fresh snapshot
// whenever a switch or those preferences change.
// Observes "QZDMXEthernetConfigChanged" (a remote change of the addressing)
// and stores the new input port address and unicast target in the preferences.
// The USB switch owns the widget manager (made from the preferences when
// switched on, or when "usb_out_enabled" is found on); the manager finds and
// opens the widget on its own thread, so a missing device is reported by it
// and the switch stays on, waiting for one.
// Threads: main thread, the USB manager included (the output loop gets it only
// inside a snapshot of the output list); the copies are atomics, so a status
// query from any thread reads whole values.
class QZDMXOutputSwitches
{
public:
    static constexpr const char *kEthernetEnabledChanged = "ethernetEnabledChanged";
    static constexpr const char *kUSBDMXEnabledChanged = "usbDMXEnabledChanged";
    // Reported when Network DMX is switched on with Art-Net and sACN output off.
    static constexpr const char *kNoNetworkOutputMessage =
        "Network DMX is on, but it sends nothing: Art-Net and sACN output are both off. "
        "Choose an output protocol in Preferences, DMX Out.";
    static constexpr const char *kStopReadingDMX = StopReadingDMXNotification;
    // Posted (no object) with that report, for the windows to answer it
    // where the operator is looking.
    static constexpr const char *kNoNetworkOutputNotification = "NoNetworkOutput";
    // Posted (no object) when the output preferences are read with Art-Net
    // or sACN output on: the report above no longer holds.
    static constexpr const char *kNetworkOutputChosenNotification = "NetworkOutputChosen";

    // notifier: the object the notifications carry (the application delegate).
    explicit QZDMXOutputSwitches(const void *notifier);
    ~QZDMXOutputSwitches();
    QZDMXOutputSwitches(const QZDMXOutputSwitches &) = delete;
    QZDMXOutputSwitches &operator=(const QZDMXOutputSwitches &) = delete;

    // The network switch: closes both interfaces when either exists, else
    // makes both from the preferences. Posts "ethernetEnabledChanged" when
    // idle (bursts coalesce) and wakes the output loop.
    void enableEthernet();
    // The USB switch: stops and releases the widget manager when there is
    // one, else makes and starts it; stores "usb_out_enabled" to match and
    // hands the loop its new list. Every change of the USB switch (this one,
    // the preference read at launch or after a reset, a close) posts
    // "usbDMXEnabledChanged" when idle.
    void enableUSBDMX();
    // Stops the USB widget and joins its threads; with zeroOutput (quit with
    // "zero_output_on_shutdown" on) the widget sends zeros first.
    void closeUSBDMX(bool zeroOutput = false);
    // The guided unplug and replug of the USB widget (only while the USB
    // switch is on): the widget stops and closes its device, the operator is
    // told to unplug it (or plug it in) and to answer when done, and then the
    // widget that is there is opened again. False when the switch is off.
    bool plugUnplugWidget();
    // A new "dmxusb_start_address" for the running widget; a new connection
    // or programming interface opens the widget again (no zeros sent).
    void setUSBStartAddress(int address);
    void reopenUSBDMX();
    // Sleep: network DMX that is sending stops (and "live_ethernet_sending"
    // remembers whether it was); wake: the output loop is woken, so the
    // interfaces send again on its next pass.
    void computerWillSleep();
    void computerDidWake();
    // Closes and makes again the network interfaces after an address change.
    void restartEthernetDMX();
    // Sends all-zero output through both network interfaces.
    void shutdownDMX();

    // Reads the output preferences and hands the loop its new output list.
    void updateDMXSendProtocols();
    // The outputs a pass writes, in order: Art-Net (unless its output is
    // off), sACN (when on), USB (when on); each only while it exists.
    std::vector<std::shared_ptr<QZDMXOutputInterface>> interfacesForDMXOutput() const;

    bool ethernetEnabled() const;
    // Network output goes out: an interface exists and Art-Net or sACN output is on.
    bool ethernetSending() const;
    // The USB switch is on (the widget itself may still be missing), so the
    // menu's check mark and the next toggle agree.
    bool usbDMXEnabled() const { return m_usb != nullptr; }
    // The USB widget manager while the USB switch is on, else nullptr.
    QZDMXUSBWidgetManager *usbWidgetManager() const { return m_usb.get(); }
    // DMX input from the USB widget: on only while a widget that can receive
    // is open (false otherwise); off always stops it. What it receives goes
    // to the shared input merge.
    bool setUSBInputListening(bool on);
    int artNetEnabledType() const { return m_artNetEnabledType.load(); }

private:
    void pushInterfacesToOutputLoop() const;
    // Each makes or releases the widget manager when it changes the USB
    // switch; startUSB tells it (releaseUSB answers whether it did).
    void startUSB();
    bool releaseUSB(bool zeroOutput);
    void postUSBDMXEnabledChanged() const;

    const void *m_notifier;
    std::atomic<int> m_artNetEnabledType;
    std::atomic<bool> m_usbEnabled{false};
    std::atomic<bool> m_sacnEnabled{false};
    std::shared_ptr<QZDMXUSBWidgetManager> m_usb;
};

} // namespace tessaline
