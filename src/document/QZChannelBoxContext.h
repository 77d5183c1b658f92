#pragma once

#include <QRgb>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <tuple>

namespace tessaline {

class QZChannelBox;
class QZChannelsSetup;
class QZCue;
class QZCueDocument;
class QZGroupList;

// What every box of one drawing pass shares: the cues it compares and the
// show's state read once for the pass.
struct QZChannelBoxContext
{
    const QZCueDocument *source = nullptr;
    // The show's patch and group list, read once for the pass.
    std::shared_ptr<QZChannelsSetup> setup;
    std::shared_ptr<const QZGroupList> groups;
    std::shared_ptr<QZCue> curq;
    std::shared_ptr<QZCue> prevq;
    std::shared_ptr<QZCue> nextq;
    // The levels those cues play, read in place of their own where set (a
    // cue of the cue list tracks from the cues before it).
    std::shared_ptr<const QZCue> curLevels;
    std::shared_ptr<const QZCue> prevLevels;
    std::shared_ptr<const QZCue> nextLevels;
    std::shared_ptr<QZCue> subq;
    std::shared_ptr<QZCue> isubq;
    bool marksOverrideSubs = false;
    bool dimStaticOutChannels = false;
    qint64 subindex = 0;
    qint64 numberOfChannels = 0;
    qint64 levelDisplayMode = 0;
    bool liveMode = false;
    bool inCueMode = true;
    double cueMasterLevel = 1.0;
    double masterLevel = 1.0;
    // The configuration's "display channel colours": boxes draw a colour bar.
    bool displayChannelColors = false;
};

// What one box shows: its texts and the index of the text attributes each is
// drawn with (the display's attribute table). Two equal appearances draw the
// same pixels, so a refresh repaints only boxes whose appearance changed.
struct QZChannelBoxAppearance
{
    static constexpr int kNone = -100;
    bool drawn = false;
    QString number;
    int numberAttributes = 0;
    bool underline = false;
    QString level;
    int levelAttributes = 8;
    QString next;
    int nextAttributes = kNone;
    QString preset;
    // The channel's colour in the cue, drawn as a bar under the number.
    bool hasColorBar = false;
    QRgb colorBar = 0;
    bool operator==(const QZChannelBoxAppearance &) const = default;
    // The upper part (number, underline, colour bar) and the lower part
    // (level and the small text beside it) change apart: a fade changes
    // only the lower part. Each part's fields are listed once, for
    // comparing and for copying.
    template <typename Self>
    static auto upperPart(Self &look)
    {
        return std::tie(look.drawn, look.number, look.numberAttributes, look.underline, look.hasColorBar,
                        look.colorBar);
    }
    template <typename Self>
    static auto lowerPart(Self &look)
    {
        return std::tie(look.drawn, look.level, look.levelAttributes, look.next, look.nextAttributes, look.preset);
    }
    bool sameUpperPart(const QZChannelBoxAppearance &o) const { return upperPart(*this) == upperPart(o); }
    bool sameLowerPart(const QZChannelBoxAppearance &o) const { return lowerPart(*this) == lowerPart(o); }
    void takeUpperPart(const QZChannelBoxAppearance &o) { upperPart(*this) = upperPart(o); }
    void takeLowerPart(const QZChannelBoxAppearance &o) { lowerPart(*this) = lowerPart(o); }
};

// The levels and marks one box compares, read once per box and pass: all a
// fade changes of its look.
struct QZChannelBoxLevels
{
    double level = 0;
    double previous = 0;
    double next = 0;
    // In live mode only: the subs' and the inhibitive subs' levels.
    double sub = 0;
    double inhibitive = 0;
    bool marked = false;
    bool subMarked = false;
    bool inhibitiveMarked = false;
    bool operator==(const QZChannelBoxLevels &) const = default;
};
QZChannelBoxLevels channelBoxLevels(qint64 channel, const QZChannelBoxContext &context);

// The texts and colour choices of one box in a pass (patch state,
// selection, marks, change against the previous cue, subs in live mode).
QZChannelBoxAppearance channelBoxAppearance(const QZChannelBox &box, const QZChannelBoxContext &context);
// The same from levels already read for the box.
QZChannelBoxAppearance channelBoxAppearance(const QZChannelBox &box, const QZChannelBoxContext &context,
                                            const QZChannelBoxLevels &levels);
// Works out again what the levels and marks make of a box's look (underline,
// level, next-cue level, preset), keeping its patch state, number and colour
// bar: for a box where only levels or marks moved.
void channelBoxLevelsAppearance(const QZChannelBox &box, const QZChannelBoxContext &context,
                                QZChannelBoxAppearance &look);
// The same from levels already read for the box.
void channelBoxLevelsAppearance(const QZChannelBox &box, const QZChannelBoxContext &context,
                                const QZChannelBoxLevels &levels, QZChannelBoxAppearance &look);

} // namespace tessaline
