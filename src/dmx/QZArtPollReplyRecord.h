#pragma once

#include "dmx/DMXInputPackets.h"
#include "dmx/QZRdmDeviceList.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// One Art-Net node as its latest ArtPollReply describes it: its address,
// identity, names and up to four ports. A value: the node list replaces a
// record whole when a new reply arrives, so readers of a list snapshot never
// see a half-refreshed record.
namespace tessaline {

class QZArtPollReplyRecord
{
public:
    static constexpr int kMaxPorts = 4;
    static constexpr quint16 kArtNetPort = 6454;
    static constexpr double kExpiry = 15.0; // seconds without a reply before a node is stale
    static constexpr quint8 kPortOutputs = 0x80; // PortTypes: outputs DMX from Art-Net
    static constexpr quint8 kPortInputs = 0x40;  // PortTypes: inputs DMX to Art-Net

    // A record from a reply of at least 207 bytes whose port field is 6454.
    // The node's address is the sender's (network order), whatever the IP
    // field says; the field counts only when no sender is given (0).
    static std::optional<QZArtPollReplyRecord> artPollReplyRecordWithPollReply(DMXInputPackets::Bytes reply,
                                                                               quint32 senderAddress, double now);

    // The IP field of a reply (network order), 0 when the reply is too short.
    static quint32 replyIPAddress(DMXInputPackets::Bytes reply);

    // Same node: address, ESTA and OEM codes, bind index and both names.
    bool matchesRecord(const QZArtPollReplyRecord &other) const;
    // Stale since the last check as well as now: two stale checks in a row remove a node.
    bool isExpiredAtTime(double now);

    quint32 netOrderIPV4Address() const { return m_address; }
    int nodeNetSw() const { return m_net; }
    int nodeSubSw() const { return m_sub; }
    int numberOfPorts() const { return m_ports; }
    quint8 portType(int port) const { return m_portTypes[std::size_t(port)]; }
    quint8 swIn(int port) const { return m_swIn[std::size_t(port)]; }
    quint8 swOut(int port) const { return m_swOut[std::size_t(port)]; }
    // The GoodInput and GoodOutput status bytes of physical port p (0-3).
    quint8 goodInput(int port) const { return m_goodInput[std::size_t(port)]; }
    quint8 goodOutput(int port) const { return m_goodOutput[std::size_t(port)]; }
    int bindIndex() const { return m_bindIndex; }
    QString nodeShortName() const { return m_shortName; }
    QString nodeName() const { return m_longName; }
    QString nodeReport() const { return m_report; }
    double timestamp() const { return m_timestamp; }
    bool expired() const { return m_expired; }
    bool disabled() const { return m_disabled; }
    void setDisabled(bool disabled) { m_disabled = disabled; }
    // The RDM devices behind physical port p (0-3), once a table of devices came for it.
    const std::optional<QZRdmDeviceList> &portDevices(int port) const { return m_portDevices[std::size_t(port)]; }
    // Keeps what the console learnt of the node (its device lists, disabled)
    // from the record this one refreshes.
    void keepConsoleStateFrom(const QZArtPollReplyRecord &older);

    // The physical port that ArtTodData or ArtRdm from sender addresses:
    // the node's address, its net (and for ArtTodData its bind index, 0 and 1
    // counting as one), and an output port whose sub-net and universe equal the
    // datagram's address byte; -1 when none. The datagram is length-checked.
    int matchesTODDataSender(DMXInputPackets::Bytes todData, quint32 sender) const;
    int matchesRDMMessageSender(DMXInputPackets::Bytes artRdm, quint32 sender) const;
    void setDeviceListForPortTodData(int port, DMXInputPackets::Bytes todData);
    // An acknowledged GET response (without start code) for a device of the port.
    bool receivedRDMForPortRdmData(int port, DMXInputPackets::Bytes response);

    int numberOfInputPorts() const { return countPorts(kPortInputs); }
    int numberOfOutputPorts() const { return countPorts(kPortOutputs); }
    // The physical number of the k-th output port, or -1.
    int physicalOutputPort(int k) const;
    int portAddressMSBForOutputPort(int) const { return m_net; }
    int portAddressLSBForOutputPort(int k) const;
    bool canProgramArtAddress() const { return !(m_status1 & kStatus1PortAddressFromPanel); }

private:
    static constexpr quint8 kStatus1PortAddressFromPanel = 0x10;
    int countPorts(quint8 type) const;
    int outputPortForAddress(int address) const;

    quint32 m_address = 0;
    quint8 m_status1 = 0;
    std::array<std::optional<QZRdmDeviceList>, kMaxPorts> m_portDevices;
    quint16 m_esta = 0;
    quint16 m_oem = 0;
    int m_net = 0;
    int m_sub = 0;
    int m_ports = 0;
    std::array<quint8, kMaxPorts> m_portTypes{};
    std::array<quint8, kMaxPorts> m_goodInput{};
    std::array<quint8, kMaxPorts> m_goodOutput{};
    std::array<quint8, kMaxPorts> m_swIn{};
    std::array<quint8, kMaxPorts> m_swOut{};
    int m_bindIndex = 0;
    QString m_shortName;
    QString m_longName;
    QString m_report;
    double m_timestamp = 0;
    bool m_expired = false;
    bool m_disabled = false;
};

} // namespace tessaline
