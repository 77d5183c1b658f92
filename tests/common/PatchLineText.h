#pragma once

#include <QByteArray>

#include <utility>

// Generated cue texts whose patch lines put channels on many dimmers, as
// consoles write them: a pair a dimmer ("1<2@Hff"), eight pairs a line, after
// "Clear Patch", then (when asked) a "$$PartType" line naming the part of each
// pair after its address, and a cue naming the first and last channel. Shared by the
// reading tests and the benchmark that opens them.
struct PatchLineText
{
    static constexpr int kAddresses = 6144;

    int channels = 1;
    int pairs = kAddresses;
    // A "$$PartType" line naming the part of every pair.
    bool partTypes = false;

    // Each channel on every address, one channel after the other.
    static PatchLineText everyAddress(int channels, bool partTypes = false)
    {
        return {channels, channels * kAddresses, partTypes};
    }
    // The channels one after the other, each on its share of the pairs, the
    // addresses going round: every address is shared by pairs / 6,144
    // channels, and a channel's dimmers may wrap past 6,144 back to 1.
    static PatchLineText sharedAddresses(int channels, int pairs) { return {channels, pairs, false}; }

    // The channel and address of pair i.
    std::pair<int, int> pair(int i) const
    {
        return {int(qint64(i) * channels / pairs) + 1, i % kAddresses + 1};
    }

    QByteArray text() const
    {
        QByteArray text = "Ident 3:0\nManufacturer Electronic Theatre Controls\nConsole Expression\nClear Patch\n";
        text.reserve(qsizetype(pairs) * 12 + 256);
        for (int i = 0; i < pairs; ++i) {
            if (i % 8 == 0)
                text += i == 0 ? "Patch 1" : "\nPatch 1";
            const auto [channel, address] = pair(i);
            text += ' ' + QByteArray::number(channel) + '<' + QByteArray::number(address) + "@Hff";
        }
        text += '\n';
        for (int i = 0; partTypes && i < pairs; ++i) {
            const auto [channel, address] = pair(i);
            text += "$$PartType 1 " + QByteArray::number(channel) + ' ' + QByteArray::number(address) + " LED "
                    + QByteArray::number(address) + '\n';
        }
        return text + "Cue 1\nChan 1@FL " + QByteArray::number(channels) + "@50\nEnddata\n";
    }
};
