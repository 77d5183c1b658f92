/*
 * Drives the process's shared MIDI listener as a live service: start creates it from the
 * preferences, stop releases it, and its existence is what isActive reports.
 */
#include "app/QZMIDIInService.h"

#include "app/MIDIChannelPreference.h"
#include "platform/CTUserDefaults.h"
#include "remote/QZMIDIAlsaInput.h"
#include "remote/QZMIDIListener.h"

namespace tessaline {

QZMIDIInService::QZMIDIInService(PortMaker makePort)
    : MIDIPortService(std::move(makePort))
{
}

QZMIDIInService::~QZMIDIInService()
{
    // The listener belongs to the process, not to this object, and would otherwise outlive the
    // service.
    stop();
}

bool QZMIDIInService::isActive() const
{
    return QZMIDIListener::sharedMIDIListener() != nullptr;
}

bool QZMIDIInService::start()
{
    const CTUserDefaults &d = CTUserDefaults::standardUserDefaults();
    const int channel = midiChannelPreference(QStringLiteral("midi_channel"));
    auto port = makePort<QZMIDIAlsaInput>();
    const auto listener = QZMIDIListener::initSharedMIDIListenerWithChannelDeviceIDSource(
        channel, int(d.integerForKey(QStringLiteral("msc_deviceid"))),
        d.stringForKey(QStringLiteral("midi_source")), std::move(port));
    // No listener means that the start failed; the caller, QZLiveServices, logs it.
    if (!listener)
        return false;
    // Go-box mode is not among the creation arguments, so it is set once the listener exists.
    listener->setEnableGoBox(d.boolForKey(QStringLiteral("midi_enable_gobox")));
    return true;
}

void QZMIDIInService::stop()
{
    QZMIDIListener::releaseSharedMIDIListener();
}

} // namespace tessaline
