/*
 * Switches the network and USB DMX outputs and keeps the output loop's list in step with them. The
 * list is built from two things that must both hold: a preference copy that says an output is
 * wanted, and an interface or widget manager that exists. The copies change only in
 * updateDMXSendProtocols, so a changed preference has no effect on the list until that runs. The
 * network interfaces are shared objects reached through QZDMXEthernetInterface, while the USB
 * manager is held here in m_usb.
 */
#include "app/QZDMXOutputSwitches.h"

#include "app/QZPrefsController.h"
#include "dmx/QZDMXEthernetConfig.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZDMXUSBWidgetManager.h"
#include "foundation/AlertPresenter.h"
#include "foundation/CTLog.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZDMXOutputInterface.h"
#include "playback/QZFadeBufferManager.h"

namespace tessaline {

namespace {

// Builds the configuration for one protocol and makes its shared interface. The caller may drop
// the returned pointer, because later code finds the interface through the shared accessors.
std::shared_ptr<QZDMXEthernetInterface> makeInterface(bool forArtNet)
{
    QZDMXEthernetConfig config;
    QZPrefsController::setupDMXEthernetConfigForArtNet(config, forArtNet);
    return forArtNet ? QZDMXEthernetInterface::initSharedArtNetInterfaceWithConfig(config)
                     : QZDMXEthernetInterface::initSharedSACNInterfaceWithConfig(config);
}

} // namespace

// The copies start as off, so interfacesForDMXOutput gives an empty list until
// updateDMXSendProtocols has read the preferences.
QZDMXOutputSwitches::QZDMXOutputSwitches(const void *notifier)
    : m_notifier(notifier)
    , m_artNetEnabledType(QZDMXEthernetConfig::kProtocolOff)
{
    CTNotificationCenter::defaultCenter().addObserver(
        this, QLatin1String(DMXEthernetConfigChangedNotification), nullptr, [](const CTNotification &n) {
            const auto *config = n.payloadAs<std::shared_ptr<const QZDMXEthernetConfig>>();
            // Two cases end here: a notification without a payload of this type, and a payload
            // whose shared pointer is null.
            if (!config || !*config)
                return;
            CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
            d.setIntegerForKey((*config)->artInPortAddress(), QStringLiteral("dmxin_artportaddress"));
            d.setObjectForKey((*config)->targetAddress(), QStringLiteral("artnet_unicast_address"));
        });
}

QZDMXOutputSwitches::~QZDMXOutputSwitches()
{
    CTNotificationCenter::defaultCenter().removeObserver(this);
    // Nothing is told any longer: the windows went before the switches.
    releaseUSB(false);
}

// Toggles on whether either interface exists, not on both. With only Art-Net present, one call
// closes it and the next call makes both.
void QZDMXOutputSwitches::enableEthernet()
{
    const bool hadArtNet = QZDMXEthernetInterface::sharedArtNetInterface() != nullptr;
    const bool hadSACN = QZDMXEthernetInterface::sharedSACNInterface() != nullptr;
    if (hadArtNet || hadSACN) {
        if (hadArtNet)
            QZDMXEthernetInterface::closeSharedArtNetInterface();
        if (hadSACN)
            QZDMXEthernetInterface::closeSharedSACNInterface();
        CTNotificationCenter::defaultCenter().postNotificationName(QLatin1String(kStopReadingDMX), m_notifier);
    } else {
        makeInterface(true);
        makeInterface(false);
        // Switched on with no network output chosen, nothing goes out: say why.
        const CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
        // Both outputs must be off for the report; sACN on with Art-Net off is a valid choice and
        // passes quietly.
        if (d.integerForKey(QStringLiteral("send_dmx_protocol")) == QZDMXEthernetConfig::kProtocolOff &&
            !d.boolForKey(QStringLiteral("sacn_out_enabled"))) {
            CTLog::reportStatusLevel(QLatin1String(kNoNetworkOutputMessage), StatusLevelError);
            CTNotificationCenter::defaultCenter().postNotificationName(QLatin1String(kNoNetworkOutputNotification),
                                                                       nullptr);
        }
    }
    CTNotification changed;
    changed.name = QLatin1String(kEthernetEnabledChanged);
    changed.object = m_notifier;
    // Coalescing by name lets several toggles before the next idle moment reach observers as one
    // notification, so they should read the current state instead of counting notifications.
    CTNotificationCenter::defaultCenter().enqueueWhenIdle(std::move(changed), CTNotificationCenter::CoalesceOnName);
    pushInterfacesToOutputLoop();
}

// The new state is decided from m_usb, not from the preference. The preference is then written
// before updateDMXSendProtocols, which makes the switch follow it: with the old value still
// stored, that call would undo the toggle. Its own startUSB or closeUSBDMX then finds nothing left
// to do, and it hands the loop the new list.
void QZDMXOutputSwitches::enableUSBDMX()
{
    const bool on = !m_usb;
    if (on)
        startUSB();
    else
        closeUSBDMX();
    CTUserDefaults::standardUserDefaults().setBoolForKey(on, QStringLiteral("usb_out_enabled"));
    updateDMXSendProtocols();
}

void QZDMXOutputSwitches::startUSB()
{
    // Makes repeated calls harmless: a running manager is kept and no second notification is
    // queued.
    if (m_usb)
        return;
    // The input handler is set before start, so input is already routed when the manager begins
    // its work. This method does not hand the loop a new list; its callers do that afterwards.
    m_usb = std::make_shared<QZDMXUSBWidgetManager>(QZDMXUSBWidgetManager::settingsFromUserDefaults());
    m_usb->setInputHandler(QZDMXUSBWidgetManager::inputToMerge());
    m_usb->start();
    postUSBDMXEnabledChanged();
}

void QZDMXOutputSwitches::postUSBDMXEnabledChanged() const
{
    // Whatever switched it (the switch, the preference, the launch), the
    // button and the menu learn it the same way.
    CTNotification changed;
    changed.name = QLatin1String(kUSBDMXEnabledChanged);
    changed.object = m_notifier;
    CTNotificationCenter::defaultCenter().enqueueWhenIdle(std::move(changed), CTNotificationCenter::CoalesceOnName);
}

bool QZDMXOutputSwitches::plugUnplugWidget()
{
    // The alert is modal, and the USB switch may be turned off while it is open. This local
    // reference keeps the manager alive for the call after the answer, even if m_usb has been
    // cleared.
    const std::shared_ptr<QZDMXUSBWidgetManager> usb = m_usb; // kept through the question
    if (!usb)
        return false;
    usb->releaseWidgetForUnplug();
    // Asked before a pull and after a replug alike (a serial widget or one
    // reached through a driver library): the widget plugged in when the
    // question is answered is the one opened.
    AlertRequest alert;
    alert.style = AlertRequest::Style::Informational;
    alert.messageText = QStringLiteral("The USB widget is let go: you can unplug it or plug it back in now.");
    alert.informativeText = QStringLiteral(
        "Before a pull: unplug the widget, then click Done. After a replug (the widget was pulled and is plugged "
        "in again): click Done now. Done opens the widget plugged in then, or looks for one until it is plugged in.");
    alert.buttonTitles = {QStringLiteral("Done")};
    AlertPresenter::current()->runModal(alert);
    // Whatever is plugged in now is opened (or looked for until it is).
    usb->widgetReplugged();
    return true;
}

bool QZDMXOutputSwitches::setUSBInputListening(bool on)
{
    // Switching on needs a manager and a widget that can receive; switching off needs only the
    // manager. Without a manager both answers are false.
    if (!m_usb || (on && !m_usb->sharedQZDMXInterfaceForReceive()))
        return false;
    m_usb->setListening(on);
    return true;
}

void QZDMXOutputSwitches::setUSBStartAddress(int address)
{
    // With the USB switch off the address is dropped here, not remembered. The next manager takes
    // its settings from the preferences.
    if (m_usb)
        m_usb->setStartAddress(address);
}

void QZDMXOutputSwitches::reopenUSBDMX()
{
    if (!m_usb)
        return;
    // The manager is replaced, not restarted, so the new one reads its settings afresh. Closing
    // has already given the loop a list without USB, and startUSB does not add it back, hence the
    // push at the end. The stored preference is left alone.
    closeUSBDMX();
    startUSB();
    pushInterfacesToOutputLoop();
}

void QZDMXOutputSwitches::closeUSBDMX(bool zeroOutput)
{
    if (releaseUSB(zeroOutput))
        postUSBDMXEnabledChanged();
}

// Gives up the manager without telling observers, which lets the destructor use it silently;
// closeUSBDMX adds the notification when the answer is true.
bool QZDMXOutputSwitches::releaseUSB(bool zeroOutput)
{
    if (!m_usb)
        return false;
    // Out of the loop's list first, so no pass writes to a stopping widget;
    // a pass still holding the old list keeps the manager alive until it ends.
    auto closing = std::exchange(m_usb, nullptr);
    // The rebuilt list leaves USB out because m_usb is already null, even if the copy of the USB
    // preference still says on.
    pushInterfacesToOutputLoop();
    closing->stop(zeroOutput);
    return true;
}

void QZDMXOutputSwitches::restartEthernetDMX()
{
    if (!ethernetEnabled())
        return;
    CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    if (d.integerForKey(QStringLiteral("dmxin_protocol")) >= 0)
        CTNotificationCenter::defaultCenter().postNotificationName(QLatin1String(kStopReadingDMX), m_notifier);
    const bool hadArtNet = QZDMXEthernetInterface::sharedArtNetInterface() != nullptr;
    const bool hadSACN = QZDMXEthernetInterface::sharedSACNInterface() != nullptr;
    if (hadArtNet)
        QZDMXEthernetInterface::closeSharedArtNetInterfaceForReset();
    if (hadSACN)
        QZDMXEthernetInterface::closeSharedSACNInterfaceForReset();
    // enableEthernet is a toggle, so it makes new interfaces here only because the old shared ones
    // were closed first. It runs only if at least one of them existed.
    if (hadArtNet || hadSACN)
        enableEthernet();
    pushInterfacesToOutputLoop();
    CTLog::log(QStringLiteral("__sharedFadeBufferManagerOutputNeedsUpdate after network change"));
}

void QZDMXOutputSwitches::shutdownDMX()
{
    QZDMXEthernetInterface::shutdownSharedArtNetInterface();
    QZDMXEthernetInterface::shutdownSharedSACNInterface();
}

void QZDMXOutputSwitches::updateDMXSendProtocols()
{
    const CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    // The copies are stored before the USB switch is touched, since closing USB builds a list from
    // them at once.
    m_artNetEnabledType.store(int(d.integerForKey(QStringLiteral("send_dmx_protocol"))));
    m_sacnEnabled.store(d.boolForKey(QStringLiteral("sacn_out_enabled")));
    m_usbEnabled.store(d.boolForKey(QStringLiteral("usb_out_enabled")));
    // The USB switch follows its preference both ways (at launch, after a
    // reset or restore), so the switch, its button and its menu item agree.
    if (m_usbEnabled.load())
        startUSB();
    else
        closeUSBDMX();
    // Needed even when closing USB has already pushed a list: startUSB pushes none, and a change
    // of only the network preferences touches no USB code that would.
    pushInterfacesToOutputLoop();
    if (m_artNetEnabledType.load() != QZDMXEthernetConfig::kProtocolOff || m_sacnEnabled.load())
        CTNotificationCenter::defaultCenter().postNotificationName(QLatin1String(kNetworkOutputChosenNotification),
                                                                   nullptr);
}

// Each call makes new wrappers around the network interfaces, while the USB manager itself goes
// into the list. With Art-Net off, sACN on and the USB switch on, the result is sACN then USB,
// provided the sACN interface exists and the USB copy is on.
std::vector<std::shared_ptr<QZDMXOutputInterface>> QZDMXOutputSwitches::interfacesForDMXOutput() const
{
    std::vector<std::shared_ptr<QZDMXOutputInterface>> outputs;
    if (m_artNetEnabledType.load() != QZDMXEthernetConfig::kProtocolOff)
        if (auto artNet = QZDMXEthernetInterface::sharedArtNetInterface())
            outputs.push_back(std::make_shared<QZDMXEthernetOutput>(std::move(artNet)));
    if (m_sacnEnabled.load())
        if (auto sacn = QZDMXEthernetInterface::sharedSACNInterface())
            outputs.push_back(std::make_shared<QZDMXEthernetOutput>(std::move(sacn)));
    if (m_usbEnabled.load() && m_usb)
        outputs.push_back(m_usb);
    return outputs;
}

bool QZDMXOutputSwitches::ethernetEnabled() const
{
    return QZDMXEthernetInterface::ethernetEnabled();
}

bool QZDMXOutputSwitches::ethernetSending() const
{
    if (!ethernetEnabled())
        return false;
    return m_artNetEnabledType.load() != QZDMXEthernetConfig::kProtocolOff || m_sacnEnabled.load();
}

void QZDMXOutputSwitches::computerWillSleep()
{
    const bool sending = ethernetSending();
    // Stored before the early return, so a sleep with nothing being sent overwrites a true left by
    // an earlier one.
    CTUserDefaults::standardUserDefaults().setBoolForKey(sending, QStringLiteral("live_ethernet_sending"));
    if (!sending)
        return;
    CTLog::log(QStringLiteral("The computer goes to sleep: network DMX stops sending."));
    if (const auto artNet = QZDMXEthernetInterface::sharedArtNetInterface())
        artNet->stopSending();
    if (const auto sacn = QZDMXEthernetInterface::sharedSACNInterface())
        sacn->stopSending();
}

void QZDMXOutputSwitches::computerDidWake()
{
    if (CTUserDefaults::standardUserDefaults().boolForKey(QStringLiteral("live_ethernet_sending")))
        CTLog::log(QStringLiteral("The computer woke: network DMX sends again."));
    // Wakes the loop whatever the stored flag says; the flag decides only whether the log line is
    // written.
    QZFadeBufferManager::sharedFadeBufferManagerOutputNeedsUpdate();
}

// Does nothing while there is no fade buffer manager. The list is set before the loop is woken, so
// the pass that follows finds the new outputs.
void QZDMXOutputSwitches::pushInterfacesToOutputLoop() const
{
    if (QZFadeBufferManager *manager = QZFadeBufferManager::sharedFadeBufferManager()) {
        manager->setInterfacesForDMXOutput(interfacesForDMXOutput());
        manager->outputLoopNeedsUpdate();
    }
}

} // namespace tessaline
