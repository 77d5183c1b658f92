/*
 * Turns the node window's commands into Art-Net and RDM packets for one chosen node. Only the
 * node's address is kept; each command looks the node up again in the interface's reply list and
 * answers false when it is not there. The RDM commands share one sender, which finds the device by
 * its place in the output port's table. A new start address or label is followed by a read-back, a
 * chain of delayed requests, and a count of running chains tells when the last one has ended.
 */
#include "app/setup/QZArtNetPortAddressController.h"

#include "app/QZPrefsController.h"
#include "dmx/QZDMXEthernetConfig.h"
#include "dmx/QZDMXEthernetInterface.h"
#include "dmx/QZRdmDevice.h"
#include "dmx/QZRdmDeviceList.h"
#include "dmx/RDMMessages.h"
#include "foundation/QZStringUtilities.h"
#include "platform/CTNotificationCenter.h"
#include "platform/UdpSocket.h"

#include <QTimer>

#include <array>

namespace tessaline {

namespace {

constexpr quint8 kCancelMerge = 0x01;
// The output number is added to this, so clearing output 2 sends 0x92.
constexpr quint8 kClearOutputBase = 0x90;
constexpr int kFirstOutputPortIndex = 4;
// What a read-back asks the device, in order.
constexpr std::array<quint16, 4> kReadBackPids = {RDMMessages::kPidDMXStartAddress, RDMMessages::kPidDeviceLabel,
                                                  RDMMessages::kPidManufacturerLabel,
                                                  RDMMessages::kPidDeviceModelDescription};

} // namespace

QZArtNetPortAddressController::QZArtNetPortAddressController(Interface interface)
    : m_interface(std::move(interface))
{
}

QZArtNetPortAddressController::~QZArtNetPortAddressController() = default;

void QZArtNetPortAddressController::later(std::chrono::milliseconds delay, std::function<void()> task)
{
    // The task holds only a weak reference: once the controller has released the strong one, a
    // task that fires later leaves it alone. Work that captures this must therefore be queued
    // through here.
    std::weak_ptr<int> alive = m_lifetime;
    auto guarded = [alive, task = std::move(task)] {
        if (!alive.expired())
            task();
    };
    if (m_schedule)
        m_schedule(delay, std::move(guarded));
    else
        QTimer::singleShot(delay, std::move(guarded));
}

std::shared_ptr<QZDMXEthernetInterface> QZArtNetPortAddressController::interface() const
{
    return m_interface ? m_interface() : QZDMXEthernetInterface::sharedArtNetInterface();
}

std::vector<QZArtPollReplyRecord> QZArtNetPortAddressController::nodes() const
{
    const auto i = interface();
    if (!i)
        return {};
    return *i->artPollReplyList().replyList();
}

void QZArtNetPortAddressController::setSelectedNode(quint32 address)
{
    m_selected = address;
}

std::optional<QZArtPollReplyRecord> QZArtNetPortAddressController::selectedNode() const
{
    if (!m_selected)
        return std::nullopt;
    // Searched afresh at each call, so the record is as new as the list. An address missing from
    // the list gives nothing but stays chosen, and the node is found again once it is listed
    // again.
    for (const QZArtPollReplyRecord &node : nodes())
        if (node.netOrderIPV4Address() == *m_selected)
            return node;
    return std::nullopt;
}

QStringList QZArtNetPortAddressController::portAddressPortTitles(const QZArtPollReplyRecord &node)
{
    QStringList titles;
    for (int i = 0; i < node.numberOfInputPorts(); ++i)
        titles << QString::asprintf("Input %i", i);
    return titles + outputPortTitles(node);
}

QStringList QZArtNetPortAddressController::outputPortTitles(const QZArtPollReplyRecord &node)
{
    QStringList titles;
    for (int k = 0; k < node.numberOfOutputPorts(); ++k)
        titles << QString::asprintf("Output %i", k);
    return titles;
}

// Menu entries count inputs first, then outputs, but output port indices start at 4 however many
// inputs there are. With 2 inputs, entry 1 stays 1 and entry 3 becomes 4 + (3 - 2) = 5. The caller
// checks the range.
int QZArtNetPortAddressController::portIndexForIndex(const QZArtPollReplyRecord &node, int index)
{
    const int inputs = node.numberOfInputPorts();
    return index < inputs ? index : kFirstOutputPortIndex + (index - inputs);
}

bool QZArtNetPortAddressController::setPortAddress(int portMenuIndex, int net, int subnet, int universe)
{
    const auto node = selectedNode();
    const auto i = interface();
    if (!node || !i || portMenuIndex < 0 || portMenuIndex >= portAddressPortTitles(*node).size())
        return false;
    // Each call puts one part into the word built by the call before it, so the result must be
    // passed on from line to line. Values are reduced modulo 256 first: 300 goes in as 44.
    int pa = QZDMXEthernetConfig::setNetSwInPortAddress(net % 256, 0);
    pa = QZDMXEthernetConfig::setSubSwInPortAddress(subnet % 256, pa);
    pa = QZDMXEthernetConfig::setUnivInPortAddress(universe % 256, pa);
    return i->sendArtAddressSetPortAddress(pa, portIndexForIndex(*node, portMenuIndex), node->netOrderIPV4Address());
}

bool QZArtNetPortAddressController::setNodeName(const QString &shortName, const QString &longName)
{
    const auto node = selectedNode();
    const auto i = interface();
    return node && i && i->sendArtAddressSetPortName(shortName, longName, node->netOrderIPV4Address());
}

bool QZArtNetPortAddressController::clearOutputPort(int output)
{
    const auto node = selectedNode();
    const auto i = interface();
    if (!node || !i || output < 0 || output >= node->numberOfOutputPorts())
        return false;
    return i->sendArtAddressCommand(quint8((kClearOutputBase + output) % 256), node->netOrderIPV4Address());
}

bool QZArtNetPortAddressController::sendCancelMerge()
{
    const auto node = selectedNode();
    const auto i = interface();
    return node && i && i->sendArtAddressCommand(kCancelMerge, node->netOrderIPV4Address());
}

bool QZArtNetPortAddressController::sendArtCommand(const QString &text)
{
    const auto node = selectedNode();
    const auto i = interface();
    return node && i && i->sendArtCommand(text, node->netOrderIPV4Address());
}

bool QZArtNetPortAddressController::setUnicast()
{
    // Needs no interface, as nothing is sent: the choice is written as three preferences, and true
    // means they were handed over.
    const auto node = selectedNode();
    if (!node)
        return false;
    const QString address = UdpSocket::ipv4String(node->netOrderIPV4Address());
    QZPrefsController::setPreferenceForKey(address, QStringLiteral("artnet_unicast_address"));
    QZPrefsController::setPreferenceForKey(true, QStringLiteral("artnet_unicast"));
    // Sending to the broadcast address would bypass the node just chosen.
    QZPrefsController::setPreferenceForKey(false, QStringLiteral("autoset_unicast_address"));
    return true;
}

QString QZArtNetPortAddressController::repliesNote() const
{
    const auto i = interface();
    // Without an interface there is nothing to warn of, so this counts as None and the empty note
    // below is returned.
    switch (i ? i->repliesUnheard() : QZArtNetControlHandler::Deafness::None) {
    case QZArtNetControlHandler::Deafness::None:
        break;
    case QZArtNetControlHandler::Deafness::TargetOnThisComputer:
        return QStringLiteral("Replies from nodes cannot be heard: DMX goes only to a receiver on this computer, "
                              "which needs the Art-Net port. The list is not kept up to date.");
    case QZArtNetControlHandler::Deafness::PortTaken:
        return QStringLiteral("Replies from nodes cannot be heard: another program holds the Art-Net port.");
    }
    return QString();
}

bool QZArtNetPortAddressController::toggleDisableSelectedNode()
{
    const auto node = selectedNode();
    const auto i = interface();
    return node && i && i->artPollReplyList().setNodeDisabled(node->netOrderIPV4Address(), !node->disabled());
}

QString QZArtNetPortAddressController::toggleDisableTitle(const QZArtPollReplyRecord &node)
{
    return node.disabled() ? QStringLiteral("Enable Sending to this Node") : QStringLiteral("Disable Sending to this Node");
}

// ---------------------------------------------------------------- RDM

std::vector<QZRdmDevice> QZArtNetPortAddressController::devicesOnOutput(int output) const
{
    const auto node = selectedNode();
    if (!node)
        return {};
    // The output's number is turned into a port number of the node. A negative one, or a port
    // without a device table, gives an empty list, and then every device index is out of range in
    // sendRDM.
    const int port = node->physicalOutputPort(output);
    if (port < 0 || !node->portDevices(port))
        return {};
    return node->portDevices(port)->devices();
}

bool QZArtNetPortAddressController::requestDeviceTable(int output)
{
    const auto node = selectedNode();
    const auto i = interface();
    if (!node || !i || output < 0 || output >= node->numberOfOutputPorts())
        return false;
    return i->sendArtRdmTODRequest(node->netOrderIPV4Address(), quint8(node->portAddressMSBForOutputPort(output)),
                                   quint8(node->portAddressLSBForOutputPort(output) % 256));
}

// Common path of the RDM commands: builds a set or get request for the device at that place in the
// output's table. data is used only for a set. True means the request was sent, not that the
// device obeyed.
bool QZArtNetPortAddressController::sendRDM(int output, int device, bool set, quint16 pid,
                                            const std::vector<quint8> &data)
{
    const auto node = selectedNode();
    const auto i = interface();
    const auto devices = devicesOnOutput(output);
    if (!node || !i || device < 0 || device >= int(devices.size()))
        return false;
    RDMMessages::Request request{};
    const auto &uid = devices[size_t(device)].uid();
    const int length = set ? RDMMessages::buildRDMSetRequest(request, uid, RDMMessages::kConsoleUID, pid, data,
                                                             i->nextRDMTransaction())
                           : RDMMessages::buildRDMGetRequest(request, uid, RDMMessages::kConsoleUID, pid,
                                                             i->nextRDMTransaction());
    if (length <= 0)
        return false;
    return i->sendRawArtRDM(std::span<const quint8>(request.data(), size_t(length)), node->netOrderIPV4Address(),
                            quint8(node->portAddressMSBForOutputPort(output)),
                            quint8(node->portAddressLSBForOutputPort(output)));
}

bool QZArtNetPortAddressController::setIdentify(int output, int device, bool on)
{
    return sendRDM(output, device, true, RDMMessages::kPidIdentifyDevice, {quint8(on ? 1 : 0)});
}

std::optional<int> QZArtNetPortAddressController::startAddressFromText(const QString &text)
{
    bool ok = false;
    // Masking comes before the range check, so 1025 becomes 1 and is accepted, 1024 becomes 0 and
    // is refused, and 600 passes the mask unchanged and is refused. Text that is no number is
    // caught by ok.
    const int a = text.trimmed().toInt(&ok) & 0x3FF;
    if (!ok || a < 1 || a > 512)
        return std::nullopt;
    return a;
}

bool QZArtNetPortAddressController::setStartAddress(int output, int device, const QString &text)
{
    const auto a = startAddressFromText(text);
    // The address goes out high byte first: 300 is sent as 1 and 44.
    if (!a || !sendRDM(output, device, true, RDMMessages::kPidDMXStartAddress, {quint8(*a / 256), quint8(*a % 256)}))
        return false;
    // Asks the device what it now holds. The result is ignored, since the answer here tells only
    // whether the set request went out.
    sendRDMGetRequests(output, device);
    return true;
}

bool QZArtNetPortAddressController::setDeviceLabel(int output, int device, const QString &label)
{
    QByteArray bytes = label.toUtf8();
    // A label holds at most 32 bytes; longer text is cut there.
    bytes.truncate(32);
    // An empty label is refused, so this cannot clear the one the device has.
    if (bytes.isEmpty())
        return false;
    if (!sendRDM(output, device, true, RDMMessages::kPidDeviceLabel, std::vector<quint8>(bytes.begin(), bytes.end())))
        return false;
    sendRDMGetRequests(output, device);
    return true;
}

bool QZArtNetPortAddressController::sendRDMGetRequests(int output, int device)
{
    if (!selectedNode())
        return false;
    // Several read-backs may overlap (the operator moves through devices):
    // the controls stay off until the last one ends.
    if (m_readBacks++ == 0 && m_readBackChanged)
        m_readBackChanged(true);
    // The requests go out 500, 1000, 1500 and 2000 ms after this call, and the chain closes at
    // 3500 ms. Only plain indices are carried along; node and device are looked up at each step.
    later(kReadBackSpacing, [this, output, device] { readBackStep(output, device, 0); });
    return true;
}

void QZArtNetPortAddressController::readBackStep(int output, int device, std::size_t step)
{
    if (step < kReadBackPids.size()) {
        // A failed send does not break the chain: the steps must run to the end, or the count
        // would not come down and the controls would stay off.
        sendRDM(output, device, false, kReadBackPids[step]);
        const bool last = step + 1 == kReadBackPids.size();
        later(last ? kReadBackTail : kReadBackSpacing, [this, output, device, step] { readBackStep(output, device, step + 1); });
        return;
    }
    // Reached once per chain, after the tail. It balances the increment in sendRDMGetRequests, and
    // only the chain that brings the count to 0 reports the end.
    if (--m_readBacks == 0 && m_readBackChanged)
        m_readBackChanged(false);
}

std::optional<QString> QZArtNetPortAddressController::patchAddressForDevice(int output, int device) const
{
    const auto node = selectedNode();
    const auto devices = devicesOnOutput(output);
    if (!node || device < 0 || device >= int(devices.size()) || devices[size_t(device)].startAddress() < 1)
        return std::nullopt;
    // A universe has 512 addresses: a low byte of 2 and start address 10 give 2 * 512 + 10 = 1034.
    // A start address below 1 was refused above, since it would land in the universe before.
    const qint64 address = qint64(node->portAddressLSBForOutputPort(output)) * 512 + devices[size_t(device)].startAddress();
    return QZStringUtilities::encodeUniverseNotation(address);
}

bool QZArtNetPortAddressController::patchHighlightedChannelToDevice(int output, int device)
{
    const auto address = patchAddressForDevice(output, device);
    if (!address)
        return false;
    // Nothing is patched here: the address is posted for an observer to act on, so true means only
    // that it was posted.
    CTNotification n;
    n.name = QStringLiteral("patch_hilited_to");
    n.payload = *address;
    CTNotificationCenter::defaultCenter().postNotification(n);
    return true;
}

} // namespace tessaline
