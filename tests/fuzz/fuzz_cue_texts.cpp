// Times, marks, preset references and levels of cues arrive as typed text, in
// cue text files and over remote control: none may crash, hang or hit
// undefined behaviour, and a parsed time always formats.
#include "cues/QZCue.h"
#include "cues/QZCueTime.h"
#include "cues/QZQLevel.h"

#include <QString>

#include <cstdint>

using namespace tessaline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const double seconds = QZCueTime::secondsWithTimeString(text);
    (void)QZCueTime::cueFormattedTime(seconds);
    (void)QZCueTime::cueFormattedFloat(QZCue::presetGroupNumberFromString(text));
    (void)QZCueTime::requiredTimeStringValueOfField(text);
    const QZCueTime time = QZCueTime::cueTimeWithString(text);
    QString lines;
    time.addUpDownToAsciiString(lines);

    QZQLevel level(0);
    level.setLevelWithString(text);
    (void)level.levelString();
    (void)level.hexLevelString();

    QZCue cue(nullptr, nullptr);
    cue.setChannels(QZCue::ChannelArray(8));
    cue.setMarkedChannelsWithString(text);
    (void)cue.markedChannelString();
    (void)cue.markedChannelsWithStringLowChannelHighChannel(text, 2, 6);
    cue.setChannelSubindexPartString(1, 0, text);
    cue.includePresetString(text);
    (void)QZCue::standarizePresetString(text);
    cue.setUpStringPart(text, text);
    cue.setLinkString(text);
    (void)cue.timeDescriptionString();
    return 0;
}
