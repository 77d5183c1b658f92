/*
 * Drives the process's shared MSC sender as a live service. Nothing is stored here: start hands
 * the preferences and an output port to the sender, and isActive looks whether a sender exists.
 */
#include "app/QZMSCOutService.h"

#include "app/MIDIChannelPreference.h"
#include "platform/CTUserDefaults.h"
#include "remote/QZMIDIAlsaOutput.h"
#include "remote/QZMSCSender.h"

namespace tessaline {

QZMSCOutService::QZMSCOutService(PortMaker makePort)
    : MIDIPortService(std::move(makePort))
{
}

QZMSCOutService::~QZMSCOutService()
{
    // The sender is shared by the process, so it has to be released explicitly when this service
    // goes.
    stop();
}

bool QZMSCOutService::isActive() const
{
    return QZMSCSender::sharedMSCSender() != nullptr;
}

bool QZMSCOutService::start()
{
    const CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    const int channel = midiChannelPreference(QStringLiteral("midi_out_channel"));
    // The port is made first and then moved into the sender, so this service keeps no hold on it.
    auto port = makePort<QZMIDIAlsaOutput>();
    QZMSCSender::initSharedMSCSenderWithDeviceIDFormatDestinationChannel(
        int(d.integerForKey(QStringLiteral("msc_send_deviceid"))),
        int(d.integerForKey(QStringLiteral("msc_send_cmd_format"))), d.stringForKey(QStringLiteral("msc_destination")),
        channel, std::move(port));
    return true;
}

void QZMSCOutService::stop()
{
    QZMSCSender::releaseSharedMSCSender();
}

} // namespace tessaline
