#include "patch/HighlightedChannelsText.h"

#include "patch/QZChannelsSetup.h"

#include <QList>
#include <QStringList>

namespace tessaline {

QString highlightedChannelsText(const QZChannelsSetup &setup)
{
    QList<qint64> channels;
    for (qint64 channel = 1; channel <= setup.numberOfChannels(); ++channel)
        if (setup.highlightForChannelAtNumber(channel))
            channels.append(channel);
    if (channels.isEmpty())
        return QString();
    QStringList pieces;
    for (qsizetype i = 0; i < channels.size();) {
        qsizetype end = i;
        while (end + 1 < channels.size() && channels.at(end + 1) == channels.at(end) + 1)
            ++end;
        if (end - i >= 2) {
            pieces.append(QStringLiteral("%1\u2013%2").arg(channels.at(i)).arg(channels.at(end)));
            i = end + 1;
        } else {
            pieces.append(QString::number(channels.at(i)));
            ++i;
        }
    }
    return (channels.size() == 1 ? QStringLiteral("Channel ") : QStringLiteral("Channels ")) + pieces.join(QStringLiteral(", "));
}

} // namespace tessaline
