#include "document/ShowFileWithoutCues.h"

namespace tessaline {

QByteArray showFileTextWithoutCues(const QByteArray &text)
{
    // Element text is escaped in the file, so these lines are tags; the
    // list's own lines come before its first cue.
    static const QByteArray kOpen = QByteArrayLiteral("\n<cues>\n");
    static const QByteArray kFirstCue = QByteArrayLiteral("\n<cue>\n");
    static const QByteArray kClose = QByteArrayLiteral("\n</cues>\n");
    const qsizetype open = text.indexOf(kOpen);
    if (open < 0 || text.indexOf(kOpen, open + 1) >= 0)
        return {};
    const qsizetype close = text.indexOf(kClose, open);
    if (close < 0 || text.indexOf(kClose, close + 1) >= 0)
        return {};
    const qsizetype firstCue = text.indexOf(kFirstCue, open);
    if (firstCue < 0 || firstCue > close)
        return text;
    QByteArray head;
    head.reserve(text.size() - (close - firstCue));
    head.append(text.constData(), firstCue);
    head.append(text.constData() + close, text.size() - close);
    return head;
}

} // namespace tessaline
