/*
 * Forwards each call to the shared MSC sender, looked up anew each time, so a sender made or
 * released between calls is noticed at the next one. When there is none the call does nothing, and
 * channel() answers 1.
 */
#include "remote/QZMSCRemoteMIDIOut.h"

#include "remote/QZMSCSender.h"

namespace tessaline {

namespace {
template <typename Send>
void withSender(Send send)
{
    // The local pointer keeps the sender alive until the call returns, even if the shared one is
    // released meanwhile.
    if (const auto sender = QZMSCSender::sharedMSCSender())
        send(*sender);
}
} // namespace

int QZMSCRemoteMIDIOut::channel() const
{
    const auto sender = QZMSCSender::sharedMSCSender();
    return sender ? sender->channel() : 1;
}

// The device is left to the sender, which fills in its own.
void QZMSCRemoteMIDIOut::sendMSCCommandFormatString(int command, int format, const QString &cue)
{
    withSender([&](QZMSCSender &s) { s.sendMSCCommandFormatString(command, format, cue); });
}

void QZMSCRemoteMIDIOut::sendMSCCommandDeviceFormatString(int command, int device, int format, const QString &cue)
{
    withSender([&](QZMSCSender &s) { s.sendMSCCommandDeviceFormatString(command, device, format, cue); });
}

// Both device and format are the sender's own here; a sender whose format is below 1 sends
// nothing.
void QZMSCRemoteMIDIOut::sendMSCCommandString(int command, const QString &cue)
{
    withSender([&](QZMSCSender &s) { s.sendMSCCommandString(command, cue); });
}

void QZMSCRemoteMIDIOut::sendProgramChangeChannel(int program, int channel)
{
    withSender([&](QZMSCSender &s) { s.sendProgramChangeChannel(program, channel); });
}

void QZMSCRemoteMIDIOut::sendControlChangeValueChannel(int controller, int value, int channel)
{
    withSender([&](QZMSCSender &s) { s.sendControlChangeValueChannel(controller, value, channel); });
}

void QZMSCRemoteMIDIOut::sendNoteOnVelocityChannel(int note, int velocity, int channel)
{
    withSender([&](QZMSCSender &s) { s.sendNoteOnVelocityChannel(note, velocity, channel); });
}

void QZMSCRemoteMIDIOut::sendNoteOffVelocityChannel(int note, int velocity, int channel)
{
    withSender([&](QZMSCSender &s) { s.sendNoteOffVelocityChannel(note, velocity, channel); });
}

void QZMSCRemoteMIDIOut::setUpControlChange(int channel, int controller, int initial, int target)
{
    // One lookup covers the four calls, so channel, controller and both end values reach the same
    // sender.
    withSender([&](QZMSCSender &s) {
        s.setUpControlChangeChannel(channel);
        s.setUpControlChange(controller);
        s.setUpControlChangeInitialValue(initial);
        s.setUpControlChangeTargetValue(target);
    });
}

void QZMSCRemoteMIDIOut::setDownControlChange(int channel, int controller, int initial, int target)
{
    // As for the up side, all four values go to one sender.
    withSender([&](QZMSCSender &s) {
        s.setDownControlChangeChannel(channel);
        s.setDownControlChange(controller);
        s.setDownControlChangeInitialValue(initial);
        s.setDownControlChangeTargetValue(target);
    });
}

} // namespace tessaline
