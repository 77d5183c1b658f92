/*
 * Joins a stem and an ending into a file name within a byte limit, taken from the folder or given
 * by the caller, by dropping whole characters from the stem's end.
 */
#include "foundation/FittingFileName.h"

#include "platform/LocalFileNames.h"

#include <QFile>

namespace tessaline {

qsizetype longestFileNameInFolder(const QString &folder)
{
    return longestLocalFileName(QFile::encodeName(folder));
}

QString fittingFileName(const QString &folder, const QString &stem, const QString &ending)
{
    return fittingFileName(longestFileNameInFolder(folder), stem, ending);
}

QString fittingFileName(qsizetype maxBytes, const QString &stem, const QString &ending)
{
    const qsizetype endingBytes = QFile::encodeName(ending).size();
    // Negative when the ending alone is over the limit; the stem is then cut to nothing and the
    // ending is still returned whole.
    qsizetype room = maxBytes - endingBytes;
    if (QFile::encodeName(stem).size() <= room)
        return stem + ending;
    // Whole characters only: a surrogate pair is one character, and each
    // character counts the bytes it is stored as.
    qsizetype end = 0;
    while (end < stem.size()) {
        const qsizetype next = end + (stem.at(end).isHighSurrogate() && end + 1 < stem.size()
                                              && stem.at(end + 1).isLowSurrogate()
                                          ? 2
                                          : 1);
        const qsizetype bytes = QFile::encodeName(stem.mid(end, next - end)).size();
        // With a limit of 10 and ".txt", room is 6; of five "é" at two UTF-8 bytes each, three
        // fit.
        if (bytes > room)
            break;
        room -= bytes;
        end = next;
    }
    return stem.left(end) + ending;
}

} // namespace tessaline
