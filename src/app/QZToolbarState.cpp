/*
 * Keeps the on/off state, image, title and tip of the toolbar's service buttons in line with the
 * services themselves. Notifications are moved to the main thread and end in refresh(), which
 * reads the real state, stores it and reports the button through m_changed. The toggle methods
 * only ask the application delegate for a change and set no button state. The live tool button
 * stands for one service chosen by a stored mode and copies that service's state.
 */
#include "app/QZToolbarState.h"

#include "app/QZDMXOutputSwitches.h"
#include "app/QZLiveServices.h"
#include "app/TessalineAppDelegate.h"
#include "dmx/QZDMXUSBInterface.h"
#include "dmx/QZDMXUSBWidgetManager.h"
#include "document/QZCueDocument.h"
#include "platform/CTNotificationCenter.h"
#include "platform/CTUserDefaults.h"
#include "platform/MainThread.h"

namespace tessaline {

namespace {

const char *const kLiveToolButtonModeKey = "live_toolbutton_mode";
const char *const kLiveToolButtonModeChanged = "liveToolButtonModeChanged";

// The plain images of each button ("_on" goes before "Template" while on).
const char *const kImages[QZToolbarState::ButtonCount] = {
    "MiniScriptMenuTemplate", "MiniScriptMenuTemplate", "MIDIInTemplate", "MIDIOutTemplate", "OSCTemplate",
    "OSCOutTemplate",         "NetShareTemplate",       "EthDMXTemplate", "USBDMXTemplate"};

// The live tool button's modes: the service it stands for and its tip.
struct LiveToolMode
{
    QZToolbarState::Button button;
    const char *toolTip;
};
// The stored mode is the index into this table, so the order of entries must not change: mode 3 is
// OSC, for example. The range checks in refresh() and doLiveToolButtonModeChanged() spell out the
// last index, 5, and must grow with the table.
const LiveToolMode kLiveToolModes[] = {
    {QZToolbarState::Script, "Run Script on Live Update"}, {QZToolbarState::MIDIIn, "Toggle MIDI In"},
    {QZToolbarState::MIDIOut, "Toggle MSC"},               {QZToolbarState::OSC, "Toggle OSC"},
    {QZToolbarState::NetSharing, "Toggle Network Sharing"}, {QZToolbarState::OSCOut, "Toggle OSC Out"},
};

qint64 liveToolButtonMode()
{
    return CTUserDefaults::standardUserDefaults().integerForKey(QString::fromLatin1(kLiveToolButtonModeKey));
}

// The insertion point is counted from the end, so each image name has to end in "Template". For
// "OSCTemplate", 11 characters less 8 gives position 3 and "OSC_onTemplate".
QString imageName(QZToolbarState::Button button, bool on)
{
    QString name = QString::fromLatin1(kImages[button]);
    if (on)
        name.insert(name.size() - int(qstrlen("Template")), QStringLiteral("_on"));
    return name;
}

} // namespace

QZToolbarState::QZToolbarState(TessalineAppDelegate &delegate, QZCueDocument &document)
    : m_delegate(delegate)
    , m_doc(document)
{
    // Buttons start with their off images. The real states come in with the first notification or
    // with updateToolbarButtonsForExternalConnections().
    for (int b = 0; b < ButtonCount; ++b)
        m_states[size_t(b)].image = imageName(Button(b), false);
    observe(kLiveToolButtonModeChanged, [this] { doLiveToolButtonModeChanged(); });
    observe(QZLiveServices::kUpdateScriptActiveChanged, [this] { refresh(Script); });
    observe(QZLiveServices::kMIDIInChanged, [this] { refresh(MIDIIn); });
    observe(QZLiveServices::kMIDIOutChanged, [this] { refresh(MIDIOut); });
    observe(QZLiveServices::kOSCChanged, [this] { refresh(OSC); });
    observe(QZLiveServices::kOSCOutChanged, [this] { refresh(OSCOut); });
    observe(QZLiveServices::kNetSharingChanged, [this] { refresh(NetSharing); });
    observe(QZDMXOutputSwitches::kEthernetEnabledChanged, [this] { refresh(Ethernet); });
    observe(QZDMXOutputSwitches::kUSBDMXEnabledChanged, [this] { refresh(USBDMX); });
    // A change of widget state only rewrites the title and tip. Going through refresh() would also
    // send the current cue again each time.
    observe(USBWidgetStateChangedNotification, [this] {
        showUSBWidgetState(m_states[USBDMX]);
        if (m_changed)
            m_changed(USBDMX);
    });
}

QZToolbarState::~QZToolbarState()
{
    CTNotificationCenter::defaultCenter().removeObserver(this);
}

void QZToolbarState::observe(const char *name, std::function<void()> refresh)
{
    // A call already queued for the main thread can outlive this object, and removeObserver() does
    // not take it back. The weak pointer lets such a call find the object gone and do nothing,
    // instead of running a closure that holds a dangling this. That relies on the object being
    // destroyed on the main thread, so that check and call cannot be split.
    std::weak_ptr<int> alive = m_alive;
    CTNotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(name), nullptr, [alive, refresh](const CTNotification &) {
            performOnMainThread(
                [alive, refresh] {
                    if (alive.lock())
                        refresh();
                },
                false);
        });
}

// Asks the services and DMX switches each time instead of trusting the stored state. The live tool
// button has no service of its own and gives false.
bool QZToolbarState::isActive(Button button) const
{
    QZLiveServices &services = m_delegate.liveServices();
    switch (button) {
    case Script: return services.isActive(QZLiveServices::UpdateScript);
    case MIDIIn: return services.isActive(QZLiveServices::MIDIIn);
    case MIDIOut: return services.isActive(QZLiveServices::MSCOut);
    case OSC: return services.isActive(QZLiveServices::OSCIn);
    case OSCOut: return services.isActive(QZLiveServices::OSCOut);
    case NetSharing: return services.isActive(QZLiveServices::NetSharing);
    case Ethernet: return m_delegate.dmxOutputs().ethernetEnabled();
    case USBDMX: return m_delegate.dmxOutputs().usbDMXEnabled();
    default: return false;
    }
}

void QZToolbarState::set(Button button, bool on)
{
    ButtonState &state = m_states[button];
    // The new state must be stored before showUSBWidgetState(), which reads state.on to choose the
    // texts.
    state.on = on;
    state.image = imageName(button, on);
    if (button == USBDMX)
        showUSBWidgetState(state);
    if (m_changed)
        m_changed(button);
}

void QZToolbarState::showUSBWidgetState(ButtonState &state) const
{
    // While USB DMX is off, or has no widget manager, the button shows its plain title and a tip
    // to switch it on. Otherwise the title takes its text from the shared widget, or "no widget",
    // and the tip takes its text from the manager.
    const QZDMXUSBWidgetManager *usb = state.on ? m_delegate.dmxOutputs().usbWidgetManager() : nullptr;
    if (!usb) {
        state.title = QString::fromLatin1(kUSBDMXTitle);
        state.toolTip = QStringLiteral("Switch USB DMX on");
        return;
    }
    const auto widget = usb->sharedQZDMXInterface();
    state.title = QStringLiteral("%1: %2").arg(QLatin1String(kUSBDMXTitle),
                                               widget ? widget->widgetStateText() : QStringLiteral("no widget"));
    state.toolTip = QStringLiteral("USB DMX widget %1").arg(usb->widgetStateText());
}

void QZToolbarState::refresh(Button button)
{
    if (button == LiveTool) {
        doLiveToolButtonModeChanged();
        return;
    }
    const bool on = isActive(button);
    set(button, on);
    // The live tool button follows the service its mode names.
    const qint64 mode = liveToolButtonMode();
    // With mode 3 stored, refreshing OSC while it is on also turns the live tool button on with
    // "OSC_onTemplate". Refreshing any other service leaves that button alone.
    if (mode >= 0 && mode <= 5 && kLiveToolModes[mode].button == button) {
        ButtonState &live = m_states[LiveTool];
        live.on = on;
        live.image = imageName(button, on);
        if (m_changed)
            m_changed(LiveTool);
    }
    // An output that is on gets the current cue at once, without waiting for the next change in
    // the show. Ethernet is left out while the protocol preference is negative. This happens on
    // each refresh that finds the output on, not only when it has just been switched.
    if (on && button == Ethernet &&
        CTUserDefaults::standardUserDefaults().integerForKey(QStringLiteral("send_dmx_protocol")) >= 0)
        m_doc.sendCurrentCueToDMXInterface();
    if (on && button == USBDMX)
        m_doc.sendCurrentCueToDMXInterface();
}

void QZToolbarState::doLiveToolButtonModeChanged()
{
    const qint64 mode = liveToolButtonMode();
    if (mode < 0 || mode > 5)
        return;
    ButtonState &live = m_states[LiveTool];
    // The button first takes the new service's off image and tip, then refresh() fills in the real
    // state, so listeners hear of it twice. The recursion ends there because no table entry names
    // the live tool button itself. A mode outside the table leaves the button unchanged.
    live.image = imageName(kLiveToolModes[mode].button, false);
    live.on = false;
    live.toolTip = QString::fromLatin1(kLiveToolModes[mode].toolTip);
    if (m_changed)
        m_changed(LiveTool);
    refresh(kLiveToolModes[mode].button);
}

void QZToolbarState::updateToolbarButtonsForExternalConnections()
{
    // Sets the live tool button's tip for the stored mode, which the loop below does not do.
    doLiveToolButtonModeChanged();
    for (Button b : {Script, MIDIIn, MIDIOut, OSC, OSCOut, NetSharing, Ethernet, USBDMX})
        refresh(b);
}

void QZToolbarState::toggleLiveToolButton()
{
    switch (liveToolButtonMode()) {
    case 0: m_delegate.toggleUpdateScriptActive(); break;
    case 1: m_delegate.listenForMIDI(); break;
    case 2: m_delegate.sendMSC(); break;
    case 3: m_delegate.enableOSC(); break;
    case 4: m_delegate.shareOnNetwork(); break;
    default: break;
    }
}

// Covers the MIDI, OSC and network sharing buttons and ignores the others; Ethernet and USB DMX
// have their own methods below.
void QZToolbarState::toggleService(Button button)
{
    switch (button) {
    case MIDIIn: m_delegate.listenForMIDI(); break;
    case MIDIOut: m_delegate.sendMSC(); break;
    case OSC: m_delegate.enableOSC(); break;
    case OSCOut: m_delegate.enableOSCOut(); break;
    case NetSharing: m_delegate.shareOnNetwork(); break;
    default: break;
    }
}

void QZToolbarState::toggleEthernetActive()
{
    m_delegate.enableEthernet();
}

void QZToolbarState::toggleUSBDMXActive()
{
    m_delegate.enableUSBDMX();
}

} // namespace tessaline
