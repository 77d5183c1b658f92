#pragma once

#include <atomic>
#include <memory>
#include <vector>

namespace tessaline {

class QZDMXOutputInterface;

// The console's DMX outputs as the application switches them: the network
// switch (one Art-Net and one sACN interface, always made together), the USB
// switch, the copies of the output preferences ("send_dmx_protocol",
// "sacn_out_enabled", "usb_out_enabled") and the list of outputs that the
// Main Output Loop writes, which is handed to the loop as a fresh snapshot
// whenever a switch or those preferences change.
// Observes "QZDMXEthernetConfigChanged" (a remote change of the addressing)
// and stores the new input port address and unicast target in the preferences.
// Threads: main thread; the copies are atomics, so a status query from any
// thread reads whole values.
class QZDMXOutputSwitches
{
public:
    static constexpr const char *kEthernetEnabledChanged = "ethernetEnabledChanged";
    static constexpr const char *kUSBDMXEnabledChanged = "usbDMXEnabledChanged";
    static constexpr const char *kStopReadingDMX = "StopReadingDMX";

    // notifier: the object the notifications carry (the application delegate).
    explicit QZDMXOutputSwitches(const void *notifier);
    ~QZDMXOutputSwitches();
    QZDMXOutputSwitches(const QZDMXOutputSwitches &) = delete;
    QZDMXOutputSwitches &operator=(const QZDMXOutputSwitches &) = delete;

    // The network switch: closes both interfaces when either exists, else
    // makes both from the preferences. Posts "ethernetEnabledChanged" when
    // idle (bursts coalesce) and wakes the output loop.
    void enableEthernet();
    // This build has no USB DMX widgets: logs so and keeps USB output off.
    void enableUSBDMX();
    // Closes and makes again the network interfaces after an address change.
    void restartEthernetDMX();
    // Sends all-zero output through both network interfaces.
    void shutdownDMX();

    // Reads the output preferences and hands the loop its new output list.
    void updateDMXSendProtocols();
    // The outputs a pass writes, in order: Art-Net (unless its output is
    // off), sACN (when on); each only while its interface exists.
    std::vector<std::shared_ptr<QZDMXOutputInterface>> interfacesForDMXOutput() const;

    bool ethernetEnabled() const;
    // Network output goes out: an interface exists and Art-Net or sACN output is on.
    bool ethernetSending() const;
    bool usbDMXEnabled() const { return false; }
    int artNetEnabledType() const { return m_artNetEnabledType.load(); }

private:
    void pushInterfacesToOutputLoop() const;

    const void *m_notifier;
    std::atomic<int> m_artNetEnabledType;
    std::atomic<bool> m_usbEnabled{false};
    std::atomic<bool> m_sacnEnabled{false};
};

} // namespace tessaline
