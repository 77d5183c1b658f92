/*
 * Keeps a table that sends a channel, with or without a subindex, to a list of target texts, and
 * rewrites channel lists and level strings through it. Items are numbered from 1, so the item at
 * index i stands for channel i + 1. The translating methods get their targets from
 * patchArrayForChannel and take an empty list to mean that the channel stands for itself. The
 * table is filled from XML, by patching single targets or by editing a table column, and xmlObject
 * writes the same layout that the reader takes in.
 */
#include "patch/QZChannelTranslations.h"

#include "foundation/CTLog.h"
#include "foundation/CTXMLObject.h"
#include "foundation/QZStringUtilities.h"
#include "platform/CTNumberText.h"

#include <algorithm>

namespace tessaline {

namespace {

constexpr qint64 kMaximumChannel = 2048;

// Subindex 0 means the whole channel and is left out: 5 and 0 give "5", 5 and 2 give "5.2".
QString channelText(qint64 channel, qint64 subindex)
{
    return subindex != 0 ? QString::number(channel) + QLatin1Char('.') + QString::number(subindex)
                         : QString::number(channel);
}

} // namespace

std::shared_ptr<QZChannelTranslations> QZChannelTranslations::channelTranslations()
{
    return std::make_shared<QZChannelTranslations>();
}

std::shared_ptr<QZChannelTranslations> QZChannelTranslations::channelTranslationsWithXMLObject(const CTXMLObject &xml)
{
    auto table = channelTranslations();
    // Another root element gives an empty table, not null.
    if (!xml.compareIdent(QStringLiteral("channel_translations")))
        return table;
    for (const auto &chtr : xml.allChildrenWithIdent(QStringLiteral("chtr"))) {
        const QString number = chtr->dataOfOneChildWithIdent(QStringLiteral("number"));
        const auto item = table->patchableItemForStringCreate(number, true);
        // A number that yields no item skips only its own entry; the rest are still read.
        if (!item)
            continue;
        if (const auto patch = chtr->oneChildWithIdent(QStringLiteral("patch")))
            for (const auto &a : patch->allChildrenWithIdent(QStringLiteral("a")))
                if (!a->data().isEmpty())
                    item->addToPatch(a->data());
    }
    return table;
}

// Null means that no root element could be had from the file, which callers can tell apart from an
// empty table.
std::shared_ptr<QZChannelTranslations> QZChannelTranslations::channelTranslationsFromFile(const QString &path)
{
    const auto root = CTXMLObject::rootFromFilename(path);
    return root ? channelTranslationsWithXMLObject(*root) : nullptr;
}

std::shared_ptr<QZChannelTranslations> QZChannelTranslations::copy() const
{
    auto table = channelTranslations();
    table->copyItemsFrom(*this);
    return table;
}

qint64 QZChannelTranslations::maximumTarget() const
{
    return kMaximumChannel;
}

// False only when no item can be had for the channel text. The parameter hides the helper function
// of the same name inside this body.
bool QZChannelTranslations::patchAddressToItemNumberAsString(const QString &target, const QString &channelText)
{
    const auto item = patchableItemForStringCreate(channelText, true);
    if (!item)
        return false;
    patchAddressToItemExclusively(target, item, false);
    return true;
}

// A channel without an item and an item without targets both give an empty list.
QStringList QZChannelTranslations::patchArrayForChannel(qint64 channel) const
{
    const auto item = patchableItemForNumber(channel);
    return item ? item->patchArray() : QStringList();
}

// The result is never empty, since an untranslated channel returns itself. A target's own subindex
// wins over the requested one: with targets "12" and "14.3", channel 5 subindex 2 gives 12/2 and
// 14/3.
QList<QZChannelTranslations::Target> QZChannelTranslations::targetsForChannelSubindex(qint64 channel,
                                                                                      qint64 subindex) const
{
    const QStringList targets = patchArrayForChannel(channel);
    if (targets.isEmpty())
        return {Target(channel, subindex)};
    QList<Target> result;
    for (const QString &target : targets) {
        const QPointF p = QZStringUtilities::decodeChannelProperty(target);
        const qint64 s = static_cast<qint64>(p.y());
        result.append(Target(static_cast<qint64>(p.x()), s != 0 ? s : subindex));
    }
    return result;
}

// Searches the items in order, so the lowest channel wins when several hold the same target.
// Returns the channel number, not the index, or -1 when none matches.
qint64 QZChannelTranslations::reverseTranslateChannelSubindex(qint64 channel, qint64 subindex) const
{
    const QString key = channelText(channel, subindex);
    for (qint64 i = 0; i < numberOfItems(); ++i)
        if (patchableItems().at(i)->patchContainsString(key))
            return i + 1;
    return -1;
}

// Unlike targetsForChannelSubindex, a dotted target serves only entries without a subindex. With
// channel 5 sent to "12" and "14.3", "5" becomes "12,14.3" but "5.2" becomes "12.2". An entry with
// a subindex whose targets are all dotted adds nothing to the result.
QString QZChannelTranslations::translateMarkedChannelsString(const QString &text) const
{
    if (text == QLatin1String("all"))
        return text;
    QStringList results;
    for (const QString &entry : text.split(QLatin1Char(','))) {
        const QPointF source = QZStringUtilities::decodeChannelProperty(entry);
        const qint64 c = static_cast<qint64>(source.x());
        const qint64 s = static_cast<qint64>(source.y());
        const QStringList targets = patchArrayForChannel(c);
        if (targets.isEmpty()) {
            results.append(channelText(c, s));
            continue;
        }
        for (const QString &target : targets) {
            const QPointF t = QZStringUtilities::decodeChannelProperty(target);
            if (target.contains(QLatin1Char('.'))) {
                if (s == 0)
                    results.append(channelText(static_cast<qint64>(t.x()), static_cast<qint64>(t.y())));
            } else {
                results.append(channelText(static_cast<qint64>(t.x()), s));
            }
        }
    }
    return results.join(QLatin1Char(','));
}

// Entries are separated by spaces and read as channel@level; a target's own @ value is a
// percentage that scales the level. With channel 5 sent to "12@80", "5.2@50" becomes "12.2@40".
QString QZChannelTranslations::translateExactLevelsString(const QString &text) const
{
    QStringList results;
    for (const QString &entry : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString source = entry.section(u'@', 0, 0);
        const double level = entry.section(u'@', 1).toDouble();
        const QPointF decoded = QZStringUtilities::decodeChannelProperty(source);
        const qint64 s = static_cast<qint64>(decoded.y());
        const QStringList targets = patchArrayForChannel(static_cast<qint64>(decoded.x()));
        if (targets.isEmpty()) {
            // Untranslated entries keep their exact text, while translated ones always get a
            // subindex, even 0, as in "12.0@40".
            results.append(entry);
            continue;
        }
        for (const QString &target : targets) {
            const QString channel = target.section(u'@', 0, 0);
            const bool dotted = channel.contains(u'.');
            // A dotted target already names one subindex, so it can't take over an entry that
            // names its own.
            if (dotted && s != 0)
                continue;
            const QPointF t = QZStringUtilities::decodeChannelProperty(channel);
            // The address is needed only as an output argument; the channel comes from the decoded
            // text before the @.
            qint64 address = 0;
            double proportion = 100;
            QZStringUtilities::decodeAddressLevelStringAddressLevel(target, address, proportion);
            // Caps the scaled level at 100, so a proportion above 100 can't push it past full.
            results.append(QStringLiteral("%1.%2@%3")
                               .arg(static_cast<qint64>(t.x()))
                               .arg(dotted ? static_cast<qint64>(t.y()) : s)
                               .arg(QString::number(std::min(100.0, proportion / 100.0 * level), 'g', 9)));
        }
    }
    return results.join(u' ');
}

std::shared_ptr<CTXMLObject> QZChannelTranslations::xmlObject() const
{
    auto xml = CTXMLObject::objectWithIdent(QStringLiteral("channel_translations"));
    for (qint64 i = 0; i < numberOfItems(); ++i) {
        const QStringList targets = patchableItems().at(i)->patchArray();
        // Channels without targets are left out; the stored number lets the reader put the others
        // back in place despite the gaps.
        if (targets.isEmpty())
            continue;
        auto chtr = xml->addChildWithIdent(QStringLiteral("chtr"));
        chtr->addChildWithIdentData(QStringLiteral("number"), QString::number(i + 1));
        auto patch = chtr->addChildWithIdent(QStringLiteral("patch"));
        for (const QString &target : targets)
            patch->addChildWithIdentData(QStringLiteral("a"), target);
    }
    return xml;
}

bool QZChannelTranslations::writeToFile(const QString &path) const
{
    return xmlObject()->writeToFileWithDocType(path, QString());
}

QVariant QZChannelTranslations::objectValueForColumnRow(const QString &column, qint64 row) const
{
    if (row < 0 || row >= numberOfItems())
        return {};
    if (column == QLatin1String("chan"))
        return row + 1;
    if (column == QLatin1String("trans"))
        return patchableItems().at(row)->patchString();
    return {};
}

// Only "trans" can be edited, as "chan" is derived from the row. Rows count from 0 and items from
// 1, hence row + 1.
void QZChannelTranslations::setObjectValueForColumnRow(const QVariant &value, const QString &column, qint64 row)
{
    if (column == QLatin1String("trans") && row >= 0 && row < numberOfItems())
        patchStringToItemNumberExclusively(value.toString(), row + 1, false);
}

} // namespace tessaline
