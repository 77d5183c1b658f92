#include "cues/ChannelListRenumbering.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace tessaline {

namespace {

// One channel number at the start of text: its value and length (0: none).
struct Number
{
    qint64 value = 0;
    qsizetype length = 0;
};

Number leadingNumber(QStringView text)
{
    Number n;
    while (n.length < text.size() && text[n.length].isDigit() && n.length < 9) {
        n.value = n.value * 10 + text[n.length].digitValue();
        ++n.length;
    }
    // More digits than any channel has: not ours to change.
    if (n.length < text.size() && text[n.length].isDigit())
        return {};
    return n;
}

// An element: "5", "5.2", "1>10-3-5" (or "1/10"). Empty when nothing of it is left.
QString elementRenumbered(const QString &element, qint64 number, bool inserted)
{
    const Number first = leadingNumber(element);
    if (first.length == 0)
        return element;
    qsizetype thru = element.indexOf(u'>');
    if (thru < 0)
        thru = element.indexOf(u'/');
    if (thru < 0) {
        if (first.length < element.size() && element[first.length] != u'.')
            return element;
        const qint64 to = channelNumberRenumbered(first.value, number, inserted);
        return to == 0 ? QString() : QString::number(to) + element.mid(first.length);
    }
    const QString fromText = element.left(thru);
    QString toText = element.mid(thru + 1);
    QString exceptionsText;
    if (const qsizetype minus = toText.indexOf(u'-'); minus >= 0) {
        exceptionsText = toText.mid(minus + 1);
        toText = toText.left(minus);
    }
    const Number last = leadingNumber(toText);
    const auto subindexOnly = [](const QString &text, const Number &n) {
        return n.length == text.size() || text[n.length] == u'.';
    };
    if (last.length == 0 || !subindexOnly(fromText, first) || !subindexOnly(toText, last))
        return element;
    const qint64 low = std::min(first.value, last.value);
    const qint64 high = std::max(first.value, last.value);
    qint64 newLow = channelNumberRenumbered(low, number, inserted);
    qint64 newHigh = channelNumberRenumbered(high, number, inserted);
    if (!inserted) {
        // The deleted channel at an end: the range ends at its neighbour inside.
        if (newLow == 0)
            newLow = number;
        if (newHigh == 0)
            newHigh = number - 1;
        if (newLow > newHigh)
            return QString();
    }
    QStringList exceptions;
    for (const QString &text : exceptionsText.isNull() ? QStringList() : exceptionsText.split(u'-')) {
        const Number e = leadingNumber(text);
        if (e.length == 0 || e.length != text.size()) {
            exceptions.append(text);
            continue;
        }
        if (const qint64 to = channelNumberRenumbered(e.value, number, inserted); to != 0)
            exceptions.append(QString::number(to));
    }
    // The inserted channel inside the range was not in the list.
    if (inserted && low < number && number <= high)
        exceptions.append(QString::number(number));
    const bool ascending = first.value <= last.value;
    QString text = QString::number(ascending ? newLow : newHigh) + fromText.mid(first.length) + element.at(thru)
                   + QString::number(ascending ? newHigh : newLow) + toText.mid(last.length);
    for (const QString &e : exceptions)
        text += u'-' + e;
    return text;
}

} // namespace

qint64 channelNumberRenumbered(qint64 channel, qint64 number, bool inserted)
{
    if (inserted)
        return channel >= number ? channel + 1 : channel;
    if (channel == number)
        return 0;
    return channel > number ? channel - 1 : channel;
}

QString channelListRenumbered(const QString &list, qint64 number, bool inserted)
{
    QStringList kept;
    for (const QString &element : list.split(u'&')) {
        const QString renumbered = elementRenumbered(element, number, inserted);
        if (!renumbered.isEmpty() || element.isEmpty())
            kept.append(renumbered);
    }
    return kept.join(u'&');
}

namespace {

// A piece of a command text renumbered; null when nothing of it is left.
QString commandPieceRenumbered(const QString &piece, qint64 number, bool inserted)
{
    // The command line reads a piece as channels only when it starts with a
    // digit; "dimmer" and "patch" anywhere make it another command.
    if (piece.isEmpty() || !piece.at(0).isDigit() || piece.contains(QLatin1String("dimmer"))
        || piece.contains(QLatin1String("patch")))
        return piece;
    qsizetype end = piece.size();
    for (const QChar at : {u'@', u'*'})
        if (const qsizetype i = piece.indexOf(at); i >= 0)
            end = std::min(end, i);
    if (end == piece.size())
        if (const qsizetype i = piece.indexOf(QLatin1String("copyTo")); i >= 0)
            end = i;
    QString list = piece.left(end);
    list.remove(u' ');
    list.remove(u'\t');
    // Plain channels, channel.parameter and ranges with exceptions; only the
    // first "/" of a text reads as thru.
    static const QRegularExpression plain(QStringLiteral(
        "^(\\d+(\\.\\w+)?([>/]\\d+(\\.\\w+)?(-\\d+)*)?)(&\\d+(\\.\\w+)?([>/]\\d+(\\.\\w+)?(-\\d+)*)?)*$"));
    if (list.count(u'/') > 1 || !plain.match(list).hasMatch())
        return piece;
    const QString renumbered = channelListRenumbered(list, number, inserted);
    return renumbered.isEmpty() ? QString() : renumbered + piece.mid(end);
}

} // namespace

QString commandTextRenumbered(const QString &text, qint64 number, bool inserted)
{
    QStringList kept;
    const QStringList pieces = text.split(u';');
    for (const QString &piece : pieces) {
        const QString renumbered = commandPieceRenumbered(piece, number, inserted);
        if (!renumbered.isNull())
            kept.append(renumbered);
    }
    // A text left without a piece is empty, never null.
    return kept.isEmpty() ? QStringLiteral("") : kept.join(u';');
}

} // namespace tessaline
