#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

namespace tessaline {

class QZChannelBox;
class QZCue;
class QZCueDocument;

// What every box of one drawing pass shares: the cues it compares and the
// show's state read once for the pass.
struct QZChannelBoxContext
{
    const QZCueDocument *source = nullptr;
    std::shared_ptr<QZCue> curq;
    std::shared_ptr<QZCue> prevq;
    std::shared_ptr<QZCue> nextq;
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
    bool operator==(const QZChannelBoxAppearance &) const = default;
};

// The texts and colour choices of one box in a pass (patch state,
// selection, marks, change against the previous cue, subs in live mode).
QZChannelBoxAppearance channelBoxAppearance(const QZChannelBox &box, const QZChannelBoxContext &context);

} // namespace tessaline
