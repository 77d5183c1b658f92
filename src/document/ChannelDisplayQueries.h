#pragma once

#include <QString>
#include <QtGlobal>

namespace tessaline {

class QZChannelsSetup;
class QZCueDocument;

// The show's answers about one channel that the channel display lays out and
// colours by. Main thread.

// -1 parked in live mode; else 1 when selected plus 2 when not patched at the
// current subindex (0 patched, 1 patched and selected, 2 unpatched, 3 both).
qint32 highlightColorForChannelAtNumber(const QZCueDocument &doc, qint64 channel);
// The same with the patch, subindex and mode already read (a drawing pass).
qint32 highlightColorForChannel(const QZChannelsSetup *setup, qint64 channel, qint64 subindex, bool liveMode);
// A negative subindex means the current one.
bool channelIsPatched(const QZCueDocument &doc, qint64 channel, qint64 subindex);
// The group label of the channel's part at the current subindex; null when
// the channel has no part there.
QString groupForChannelAtNumber(const QZCueDocument &doc, qint64 channel);
// The first non-empty group label of a channel after n; null when none is
// found before the first channel past the show's count that has no part.
QString nextGroupForChannelAtNumber(const QZCueDocument &doc, qint64 channel);

// A level (percent) as the display writes it: 0 percent ("FL" at 100),
// 1 lower-case hexadecimal DMX value, 2 decimal DMX value.
QString displayStringForLevel(double level, qint64 levelDisplayMode);
// A box's channel number: the decimal number, or with short names a blank and
// the digits without the first (123 gives " 23").
QString channelNumberText(qint64 channel, bool shortName);

} // namespace tessaline
