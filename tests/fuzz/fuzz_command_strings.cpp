// Command strings arrive from OSC, MIDI, HTTP and scripts: in a new show of
// 100 channels, any text run as external commands, then typed key by key and
// entered, must not crash, hang, write outside the show or leave a level
// outside 0-100.
#include "commandline/QZCommandLineController.h"
#include "cues/QZCue.h"
#include "cues/QZLiveCue.h"
#include "document/QZCueDocument.h"
#include "platform/CTUndoManager.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace tessaline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 512)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QZCueDocument doc;
    doc.windowControllerDidLoadNib();
    QZCommandLineController commandLine(doc);
    commandLine.interpretExternalCommandString(text);
    for (QChar c : text)
        commandLine.addCharacterFromStringToCommandLineSetSelection(QString(c), false);
    commandLine.addCharacterFromStringToCommandLineSetSelection(QStringLiteral("\r"), false);
    while (doc.undoManager().canUndo())
        doc.undoManager().undo();
    const auto cue = doc.currentCueForMode(doc.displayMode());
    if (cue)
        for (qint64 ch = 1; ch <= cue->numberOfChannels(); ++ch) {
            const double level = cue->levelForChannelSubindex(ch, 0);
            if (!(level >= 0 && level <= 100))
                std::abort();
        }
    return 0;
}
