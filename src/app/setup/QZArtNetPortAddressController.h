#pragma once

#include "dmx/QZArtPollReplyRecord.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessaline {

class QZDMXEthernetInterface;
class QZRdmDevice;

// What the Art-Net node window does, without its widgets: the nodes that
// answered the console's polls (the Art-Net interface's node list), the node
// the operator chose (kept by its address, so it survives the list being
// rebuilt by new replies), and the programming sent to it: port addresses,
// names, clearing an output, cancelling a merge, ArtCommand, making it the
// unicast target, and RDM to the devices behind an output port. Every action
// does nothing without a chosen node (or port, or device) and answers whether
// a packet went out. Reading a device back spaces its requests out in time
// (a node answers one at a time); what is pending is dropped with the
// controller.
// Main thread.
class QZArtNetPortAddressController
{
public:
    using Interface = std::function<std::shared_ptr<QZDMXEthernetInterface>()>;

    // interface: the Art-Net interface to use (the shared one by default).
    explicit QZArtNetPortAddressController(Interface interface = {});
    ~QZArtNetPortAddressController();
    QZArtNetPortAddressController(const QZArtNetPortAddressController &) = delete;
    QZArtNetPortAddressController &operator=(const QZArtNetPortAddressController &) = delete;

    // Runs a task on the main thread after a delay (a timer by default; tests
    // run the tasks themselves).
    using Schedule = std::function<void(std::chrono::milliseconds, std::function<void()>)>;
    void setSchedule(Schedule schedule) { m_schedule = std::move(schedule); }
    // Told true when a read-back starts while none runs, false when the last
    // running one ends.
    void setReadBackHandler(std::function<void(bool)> handler) { m_readBackChanged = std::move(handler); }
    bool isReadingBack() const { return m_readBacks > 0; }

    std::vector<QZArtPollReplyRecord> nodes() const;
    void setSelectedNode(quint32 address);
    std::optional<QZArtPollReplyRecord> selectedNode() const;

    // The port menu of the port address page: "Input %i" for each input,
    // then "Output %i" for each output; and the output-only menu.
    static QStringList portAddressPortTitles(const QZArtPollReplyRecord &node);
    static QStringList outputPortTitles(const QZArtPollReplyRecord &node);
    // The ArtAddress port index of a port menu entry: inputs 0-3, outputs 4-7.
    static int portIndexForIndex(const QZArtPollReplyRecord &node, int index);

    bool setPortAddress(int portMenuIndex, int net, int subnet, int universe);
    bool setNodeName(const QString &shortName, const QString &longName);
    bool clearOutputPort(int output);
    bool sendCancelMerge();
    bool sendArtCommand(const QString &text);
    // Network DMX goes to this node alone ("artnet_unicast_address").
    bool setUnicast();
    // Why the window may miss replies from nodes; empty while they can be
    // heard (or no Art-Net output runs).
    QString repliesNote() const;
    // Stops DMX to the chosen node, or sends it again; the node stays listed.
    bool toggleDisableSelectedNode();
    // The title of the command that does so for node.
    static QString toggleDisableTitle(const QZArtPollReplyRecord &node);

    // ---- RDM, on output port k ----
    std::vector<QZRdmDevice> devicesOnOutput(int output) const;
    bool requestDeviceTable(int output);
    bool setIdentify(int output, int device, bool on);
    // The field's value cut to 10 bits; sent only when 1 to 512.
    static std::optional<int> startAddressFromText(const QString &text);
    bool setStartAddress(int output, int device, const QString &text);
    bool setDeviceLabel(int output, int device, const QString &label);
    // Asks the device for its start address, label, manufacturer and model,
    // half a second apart, each to the node and device chosen when it goes
    // out; the read-back ends 1.5 s after the last (the answers come as
    // "QZArtRdmDataUpdated"). False, starting nothing, without a node.
    bool sendRDMGetRequests(int output, int device);
    static constexpr std::chrono::milliseconds kReadBackSpacing{500};
    static constexpr std::chrono::milliseconds kReadBackTail{1500};
    // The console address of the device's start address, in universe notation.
    std::optional<QString> patchAddressForDevice(int output, int device) const;
    // The front show patches its highlighted channel to that address.
    bool patchHighlightedChannelToDevice(int output, int device);

private:
    std::shared_ptr<QZDMXEthernetInterface> interface() const;
    bool sendRDM(int output, int device, bool set, quint16 pid, const std::vector<quint8> &data = {});
    void readBackStep(int output, int device, std::size_t step);
    void later(std::chrono::milliseconds delay, std::function<void()> task);

    Interface m_interface;
    std::optional<quint32> m_selected;
    Schedule m_schedule;
    std::function<void(bool)> m_readBackChanged;
    int m_readBacks = 0;
    // Pending tasks hold it weakly: once the controller is gone they do nothing.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace tessaline
