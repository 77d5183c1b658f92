// Dimmer profiles and the output state come from show files, cue actions from
// show files and typed text, dimmer-check commands from the command line and
// remote control: none may crash, hang or write outside the buffer, and what
// is read writes back as text that reads the same.
#include "cues/QZCueActions.h"
#include "playback/QZFadeBuffer.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace tessaline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static QZFadeBuffer buffer(nullptr);
    buffer.initProfiles();
    buffer.setProfilesFromString(text);
    const QString profiles = buffer.profilesStringRepresentation();
    QZFadeBuffer reread(nullptr);
    reread.setProfilesFromString(profiles);
    if (reread.profilesStringRepresentation() != profiles)
        std::abort();
    buffer.setBufferStateWithString(text);
    if (buffer.dmxArraySize() > QZFadeBuffer::kMaxBufferLength)
        std::abort();
    (void)buffer.bufferStateString();
    buffer.setDimmerCheckWithCommandString(text);
    buffer.updateCompositeBufferForOutput();

    const auto actions = QZCueActions::cueActionsWithString(text);
    const QString written = actions->stringValue();
    if (!written.isNull() && QZCueActions::cueActionsWithString(written)->stringValue() != written)
        std::abort();
    return 0;
}
