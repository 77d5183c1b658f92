/*
 * Holds the one port directory the process uses, in a function-local static: current() makes an
 * ALSA directory when the slot is empty, so setCurrent(nullptr) takes effect at the next call.
 */
#include "remote/QZMIDIPortDirectory.h"

#include "remote/QZMIDIAlsaPortDirectory.h"

namespace tessaline {

namespace {

std::shared_ptr<QZMIDIPortDirectory> &installed()
{
    static std::shared_ptr<QZMIDIPortDirectory> directory;
    return directory;
}

} // namespace

std::shared_ptr<QZMIDIPortDirectory> QZMIDIPortDirectory::current()
{
    if (!installed())
        installed() = std::make_shared<QZMIDIAlsaPortDirectory>();
    return installed();
}

void QZMIDIPortDirectory::setCurrent(std::shared_ptr<QZMIDIPortDirectory> directory)
{
    installed() = std::move(directory);
}

} // namespace tessaline
