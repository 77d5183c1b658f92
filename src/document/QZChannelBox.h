#pragma once

#include "foundation/CTXMLObject.h"

#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace tessaline {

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

// One channel's box on the channel display: its frame in the display's
// unzoomed coordinates (y grows upwards, as stored layouts keep it), its
// channel, whether the number loses its first digit, and its alignment.
// Main thread.
class QZChannelBox
{
public:
    enum Alignment : qint64 { kLeft = 0, kRight = 1, kCentred = 2 };

    QZChannelBox(qint64 channel, const QRectF &frame);
    // A stored box ("cb"); a missing value reads as 0.
    explicit QZChannelBox(const CTXMLObject &element);
    CTXMLObject::Ptr xmlobject() const;

    const QRectF &frame() const { return m_frame; }
    void setFrame(const QRectF &frame) { m_frame = frame; }
    qint64 channel() const { return m_channel; }
    void setChannel(qint64 channel) { m_channel = channel; }
    bool shortName() const { return m_shortName; }
    void setShortName(bool on) { m_shortName = on; }
    qint64 alignment() const { return m_alignment; }
    void setAlignment(qint64 alignment) { m_alignment = alignment; }

    void offsetFrameByXByY(double dx, double dy) { m_frame.translate(dx, dy); }
    // Above channel 99, three of every five columns drop the first digit.
    void setShortNameForColumnIndex(qint64 column);
    QString shortDisplayStringForChannel() const;

    // The texts and colour choices of this box in a pass (patch state,
    // selection, marks, change against the previous cue, subs in live mode).
    QZChannelBoxAppearance appearanceWithContext(const QZChannelBoxContext &context) const;

private:
    QRectF m_frame;
    qint64 m_channel = 0;
    bool m_shortName = false;
    qint64 m_alignment = kLeft;
};

} // namespace tessaline
