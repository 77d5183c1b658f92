/*
 * Answers what a channel display asks of a document: the highlight code, patch state and group of
 * a channel, and the texts for levels and channel numbers. The channel queries read the document's
 * setup and have a fixed answer when there is none. The texts come from tables built at first use;
 * values outside those tables are formatted on each call.
 */
#include "document/ChannelDisplayQueries.h"

#include "document/QZCueDocument.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessaline {

qint32 highlightColorForChannelAtNumber(const QZCueDocument &doc, qint64 channel)
{
    const auto setup = doc.channelsSetup();
    return highlightColorForChannel(setup.get(), channel, doc.currentSubindex(), doc.liveMode());
}

// The result adds 1 for a highlighted template and 2 for a channel without a patch, so 3 means
// both and 0 neither. A parked channel gives -1 instead, but only in live mode and when patched.
// Without a setup the channel counts as unpatched.
qint32 highlightColorForChannel(const QZChannelsSetup *setup, qint64 channel, qint64 subindex, bool liveMode)
{
    if (!setup)
        return 2;
    const auto channelTemplate = setup->channelTemplateForNumber(channel);
    const bool patched = channelTemplate && channelTemplate->hasPatchForSubindex(subindex);
    if (patched && liveMode && setup->hasParkForNumberSubindex(channel, subindex))
        return -1;
    return (channelTemplate && channelTemplate->highlight() ? 1 : 0) + (patched ? 0 : 2);
}

bool channelIsPatched(const QZCueDocument &doc, qint64 channel, qint64 subindex)
{
    const auto setup = doc.channelsSetup();
    // A negative subindex stands for the document's current one.
    return setup && setup->hasPatchForNumberSubindex(channel, subindex < 0 ? doc.currentSubindex() : subindex);
}

QString groupForChannelAtNumber(const QZCueDocument &doc, qint64 channel)
{
    const auto setup = doc.channelsSetup();
    const auto part = setup ? setup->partForChannelNumberSubindex(channel, doc.currentSubindex()) : nullptr;
    return part ? part->group() : QString();
}

QString nextGroupForChannelAtNumber(const QZCueDocument &doc, qint64 channel)
{
    const auto setup = doc.channelsSetup();
    if (!setup)
        return QString();
    const qint64 count = setup->numberOfChannels();
    for (qint64 k = channel + 1;; ++k) {
        const auto part = setup->partForChannelNumberSubindex(k, doc.currentSubindex());
        if (!part) {
            // A missing part ends the search only beyond the channel count, so gaps are stepped
            // over: with a count of 10, a gap at 4 is skipped and one at 11 ends it.
            if (k > count)
                return QString();
            continue;
        }
        if (!part->group().isEmpty())
            return part->group();
    }
}

namespace {

// A table of short texts made once, whose characters live as long as the
// program: each text is raw data over them, so a copy (the display makes
// thousands per refresh) shares it without touching a reference count.
template <size_t N>
class RawTextTable
{
public:
    // Enough for the longest entries, such as "2048" or its short form " 048". A longer text trips
    // the assertion in debug builds and is cut otherwise.
    static constexpr qsizetype kMaximumLength = 4;

    template <typename Make>
    explicit RawTextTable(Make make)
    {
        for (size_t i = 0; i < N; ++i) {
            const QString made = make(i);
            Q_ASSERT(made.size() <= kMaximumLength);
            const qsizetype length = std::min(made.size(), kMaximumLength);
            std::copy_n(made.constData(), length, m_characters[i].begin());
            m_texts[i] = QString::fromRawData(m_characters[i].data(), length);
        }
    }
    // The texts of a copy would still point at the characters of the table it was copied from.
    RawTextTable(const RawTextTable &) = delete;
    RawTextTable &operator=(const RawTextTable &) = delete;

    const QString &operator[](size_t i) const { return m_texts[i]; }

private:
    std::array<std::array<QChar, kMaximumLength>, N> m_characters{};
    std::array<QString, N> m_texts;
};

// Every text a level in range can show, per mode.
const RawTextTable<256> &levelTexts(qint64 levelDisplayMode)
{
    const auto make = [](qint64 mode) {
        return [mode](size_t i) {
            if (mode == 1)
                return QString::number(int(i), 16);
            return i == 100 && mode == 0 ? QStringLiteral("FL") : QString::number(int(i));
        };
    };
    // The first call builds all three tables, whichever mode it asks for.
    static const RawTextTable<256> percent(make(0));
    static const RawTextTable<256> hex(make(1));
    static const RawTextTable<256> dmx(make(2));
    return levelDisplayMode == 1 ? hex : levelDisplayMode == 2 ? dmx : percent;
}

} // namespace

QString displayStringForLevel(double level, qint64 levelDisplayMode)
{
    const bool dmxValue = levelDisplayMode == 1 || levelDisplayMode == 2;
    // A level of 50 scales to 127.5 and rounds to 128, shown as "80" in mode 1 and "128" in mode
    // 2. In percent, 99.6 rounds to 100 and shows "FL".
    const long value = std::lround(dmxValue ? level * 255.0 / 100.0 : level);
    // This check has to precede the cast, since a negative value would become a huge index. Values
    // such as -1 or 120 percent are formatted below.
    if (value >= 0 && value <= (dmxValue ? 255 : 100))
        return levelTexts(levelDisplayMode)[size_t(value)];
    if (dmxValue)
        return levelDisplayMode == 2 ? QString::asprintf("%i", int(value)) : QString::number(value, 16);
    return QString::asprintf("%i", int(value));
}

QString channelNumberText(qint64 channel, bool shortName)
{
    // The show's channel numbers, made once: the boxes ask on every refresh.
    static constexpr qint64 kCached = 2048;
    static const RawTextTable<kCached> numbers([](size_t i) { return QString::number(qint64(i) + 1); });
    // The short form has a space in place of the first digit: 205 becomes " 05" and 7 a lone
    // space.
    static const RawTextTable<kCached> shortNumbers(
        [](size_t i) { return QLatin1Char(' ') + QString::number(qint64(i) + 1).mid(1); });
    if (channel >= 1 && channel <= kCached)
        return (shortName ? shortNumbers : numbers)[size_t(channel - 1)];
    // Numbers outside 1 to 2048 follow the same rule, so 2049 shortens to " 049".
    return shortName ? QLatin1Char(' ') + QString::number(channel).mid(1) : QString::number(channel);
}

} // namespace tessaline
