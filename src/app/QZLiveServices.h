#pragma once

#include "app/QZLiveService.h"

#include <array>
#include <functional>
#include <memory>

namespace tessaline {

// The live switches of the services that are not DMX outputs. Each switch
// toggles its service (stops it when it runs, starts it from the current
// preferences otherwise) and then posts its notification with the owner as
// object, so every show window follows. A switch whose service is not part of
// this build logs that it is not available and stays off; its notification
// still goes out, so the windows show it off.
// Main thread.
class QZLiveServices
{
public:
    enum Switch { MIDIIn, MSCOut, OSCIn, OSCOut, NetSharing, UpdateScript, SwitchCount };

    static constexpr const char *kMIDIInChanged = "midiInChanged";
    static constexpr const char *kMIDIOutChanged = "midiOutChanged";
    static constexpr const char *kOSCChanged = "oscChanged";
    static constexpr const char *kOSCOutChanged = "oscOutChanged";
    static constexpr const char *kNetSharingChanged = "netSharingChanged";
    static constexpr const char *kUpdateScriptActiveChanged = "updateScriptActiveChanged";

    // notifier: the object the notifications carry (the application delegate).
    explicit QZLiveServices(const void *notifier);

    // Installs the service behind a switch (nullptr: not available).
    void setService(Switch which, std::unique_ptr<QZLiveService> service);
    QZLiveService *service(Switch which) const { return m_services[which].get(); }

    // The switch: toggles, then posts the switch's notification (the update
    // script's only while "live_toolbutton_mode" is 0).
    void toggle(Switch which);
    // Switches on only when off (the restore at launch).
    void restore(Switch which);
    // Stops when running, then posts the switch's notification.
    void stop(Switch which);
    // Stops without a notification (quit).
    void stopQuietly(Switch which);
    // Stops and starts again with the current preferences, when it runs.
    void restart(Switch which);
    bool isActive(Switch which) const;
    void stopAll();

    static const char *notificationName(Switch which);
    static const char *serviceName(Switch which);

private:
    void post(Switch which) const;

    const void *m_notifier;
    std::array<std::unique_ptr<QZLiveService>, SwitchCount> m_services;
};

} // namespace tessaline
