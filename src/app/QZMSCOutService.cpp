#include "app/QZMSCOutService.h"

#include "platform/CTUserDefaults.h"
#include "remote/QZMIDIAlsaLibrary.h"
#include "remote/QZMIDIAlsaOutput.h"
#include "remote/QZMSCSender.h"

namespace tessaline {

QZMSCOutService::QZMSCOutService(PortMaker makePort)
    : m_makePort(std::move(makePort))
{
}

QZMSCOutService::~QZMSCOutService()
{
    stop();
}

bool QZMSCOutService::isActive() const
{
    return QZMSCSender::sharedMSCSender() != nullptr;
}

QString QZMSCOutService::unavailableReason() const
{
    QString why;
    if (!m_makePort && !QZMIDIAlsaLibrary::shared(&why))
        return why;
    return {};
}

bool QZMSCOutService::start()
{
    const CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    qint64 channel = d.integerForKey(QStringLiteral("midi_out_channel"));
    if (channel < 1 || channel > 16)
        channel = 1;
    auto port = m_makePort ? m_makePort() : std::make_unique<QZMIDIAlsaOutput>();
    QZMSCSender::initSharedMSCSenderWithDeviceIDFormatDestinationChannel(
        int(d.integerForKey(QStringLiteral("msc_send_deviceid"))),
        int(d.integerForKey(QStringLiteral("msc_send_cmd_format"))), d.stringForKey(QStringLiteral("msc_destination")),
        int(channel), std::move(port));
    return true;
}

void QZMSCOutService::stop()
{
    QZMSCSender::releaseSharedMSCSender();
}

} // namespace tessaline
