/*
 * Puts the findings of a channel summary import into sentences for the operator: why it is
 * refused, what else it would change, and what was not read. The three texts only read the counts
 * and lists, so these must be complete before any text is asked for. Long lists are cut to a few
 * entries followed by the number left out.
 */
#include "document/QZChannelSummaryImport.h"


namespace tessaline {

namespace {

// "12, 13, 14 and 3 more"
QString listed(const QList<qint64> &numbers)
{
    QStringList texts;
    // Names up to twice kRowsNamed, that is ten numbers; twelve channels give the first ten "and 2
    // more".
    for (qsizetype i = 0; i < numbers.size() && i < QZChannelSummaryImport::kRowsNamed * 2; ++i)
        texts << QString::number(numbers[i]);
    QString text = texts.join(QStringLiteral(", "));
    if (numbers.size() > texts.size())
        text += QStringLiteral(" and %1 more").arg(numbers.size() - texts.size());
    return text;
}

} // namespace

QString QZChannelSummaryImport::refusal() const
{
    // Tested before the row count, so a shared address is the reason given whenever there is one.
    // Seven shared addresses name five "and 2 more".
    if (!sharedAddresses.isEmpty()) {
        QStringList texts;
        for (qsizetype i = 0; i < sharedAddresses.size() && i < kRowsNamed; ++i)
            texts << QStringLiteral("%1 (%2)").arg(sharedAddresses[i].address).arg(
                         sharedAddresses[i].parameters.join(QStringLiteral(" and ")));
        QString text = QStringLiteral("It would put two parameters on one address: %1")
                           .arg(texts.join(QStringLiteral(", ")));
        if (sharedAddresses.size() > texts.size())
            text += QStringLiteral(" and %1 more").arg(sharedAddresses.size() - texts.size());
        return text + QStringLiteral(". Nothing was imported.");
    }
    if (rowsRead == 0)
        return QStringLiteral("No channel could be read from it. Nothing was imported.");
    return QString();
}

QString QZChannelSummaryImport::changes() const
{
    // The findings are tested independently, so one import can give several lines, in this order.
    QStringList lines;
    if (!partsAdded.isEmpty())
        lines << QStringLiteral("It adds a part to channel%1 %2.")
                     .arg(partsAdded.size() == 1 ? QString() : QStringLiteral("s"), listed(partsAdded));
    // Both texts go into one arg call with the plural ending, which fills all the places in a
    // single pass.
    if (!channelsUnpatched.isEmpty())
        lines << QStringLiteral("It unpatches channel%1 %2: a channel of the file takes %3 address.")
                     .arg(channelsUnpatched.size() == 1 ? QString() : QStringLiteral("s"), listed(channelsUnpatched),
                          channelsUnpatched.size() == 1 ? QStringLiteral("its") : QStringLiteral("their"));
    // Only growth is reported; equal counts, such as the two defaults of 0, add no line.
    if (channelsAfter > channelsBefore)
        lines << QStringLiteral("It grows the show to %1 channels (from %2).").arg(channelsAfter).arg(channelsBefore);
    if (!channelsRepeated.isEmpty())
        lines << (channelsRepeated.size() == 1
                      ? QStringLiteral("Channel %1 is named in more than one row: the last row is taken.")
                            .arg(channelsRepeated.first())
                      : QStringLiteral("Channels %1 are each named in more than one row: the last row is taken.")
                            .arg(listed(channelsRepeated)));
    return lines.isEmpty() ? QString() : lines.join(u'\n');
}

QString QZChannelSummaryImport::skippedText() const
{
    QStringList lines;
    if (!skipped.isEmpty()) {
        lines << (skipped.size() == 1 ? QStringLiteral("1 row could not be read:")
                                      : QStringLiteral("%1 rows could not be read:").arg(skipped.size()));
        // The row's text and the reason are filled in by the same arg call, so a "%3" inside the
        // file's text stays as it is and does not swallow the reason. The row is cut to 60
        // characters to keep the line short.
        for (qsizetype i = 0; i < skipped.size() && i < kRowsNamed; ++i)
            lines << QStringLiteral("line %1 \"%2\": %3")
                         .arg(skipped[i].line)
                         .arg(skipped[i].text.left(60), skipped[i].reason);
        // Eight unreadable rows list five and end with "and 3 more."
        if (skipped.size() > kRowsNamed)
            lines << QStringLiteral("and %1 more.").arg(skipped.size() - kRowsNamed);
    }
    // Stands apart from the skipped rows: a file whose rows were all read still reports the
    // columns that were left out.
    if (!columnsNotRead.isEmpty())
        lines << QStringLiteral("Columns not read: %1.").arg(columnsNotRead.join(QStringLiteral(", ")));
    return lines.isEmpty() ? QString() : lines.join(u'\n');
}

} // namespace tessaline
