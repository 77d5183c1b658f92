#pragma once

#include <QColor>
#include <QtGlobal>

namespace tessaline {

class QZDisplayConfig;

// What a display configuration decides about the channel display, as the
// display draws it: layout flags, how levels are written, the zoom and the
// colours by role as drawn (the unpatched level colours already darkened).
struct QZChannelDisplayOptions
{
    // Layout flags of channelDisplayMode.
    static constexpr qint64 kShowOnlyPatched = 1;
    static constexpr qint64 kLeaveSpace = 2;
    static constexpr qint64 kBreakAtUnpatched = 4;
    static constexpr qint64 kBreakAtGroupOnUnpatched = 8;
    static constexpr qint64 kBreakAtGroup = 16;
    static constexpr qint64 kColumns = 32;
    static constexpr qint64 kCustomLayout = 256;

    qint64 channelDisplayMode = 0;
    qint64 levelDisplayMode = 0;
    double zoom = 1.0;
    bool wideChannels = false;
    bool liveModePreview = false;
    bool dimStaticOutChannels = false;
    bool displayChannelColors = false;

    QColor colorForDisplayBackground = Qt::black;
    QColor colorForLiveDisplayBackground = Qt::black;
    QColor colorForChannelDisplay = Qt::green;
    QColor colorForUnpatchedChannelDisplay = Qt::darkGray;
    QColor colorForChannelHilite = Qt::white;
    QColor colorForUnpatchedChannelHilite = Qt::lightGray;
    QColor colorForStaticLevelDisplay = Qt::green;
    QColor colorForIncreasedLevelDisplay = Qt::blue;
    QColor colorForDecreasedLevelDisplay = QColor(128, 0, 128);
    QColor colorForUnpatchedStaticLevelDisplay = QColor(0, 128, 0);
    QColor colorForUnpatchedIncreasedLevelDisplay = QColor(0, 0, 128);
    QColor colorForUnpatchedDecreasedLevelDisplay = QColor(64, 0, 64);

    bool channelDisplayFlag(qint64 flag) const { return (channelDisplayMode & flag) != 0; }
    bool showWideChannels() const { return wideChannels || channelDisplayMode > 0; }
    bool operator==(const QZChannelDisplayOptions &) const = default;

    // The options a configuration gives; a colour it lacks keeps its default.
    static QZChannelDisplayOptions fromConfiguration(const QZDisplayConfig &config);
};

} // namespace tessaline
