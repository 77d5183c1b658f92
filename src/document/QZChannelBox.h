#pragma once

#include "foundation/CTXMLObject.h"

#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace tessaline {

class QZCueView;

// One channel's box on the channel display: its frame in the display's
// unzoomed coordinates (y grows upwards, as stored layouts keep it), its
// channel, whether the number loses its first digit, and its alignment. A
// stored custom layout is a list of these ("cb" elements).
// Holds the view that draws it unretained (none until a view adopts it).
// Main thread.
class QZChannelBox
{
public:
    using Ptr = std::shared_ptr<QZChannelBox>;

    static constexpr qint64 kAlignLeft = 0;
    static constexpr qint64 kAlignRight = 1;
    static constexpr qint64 kAlignCentre = 2;

    QZChannelBox() = default;
    QZChannelBox(qint64 channel, const QRectF &frame, QZCueView *view = nullptr);
    // A stored box ("cb"); a missing value reads as 0.
    explicit QZChannelBox(const CTXMLObject &element);
    CTXMLObject::Ptr xmlobject() const;

    const QRectF &frame() const { return m_frame; }
    void setFrame(const QRectF &frame) { m_frame = frame; }
    qint64 channel() const { return m_channel; }
    void setChannel(qint64 channel) { m_channel = channel; }
    QZCueView *view() const { return m_view; }
    void setView(QZCueView *view) { m_view = view; }
    bool shortName() const { return m_shortName; }
    void setShortName(bool on) { m_shortName = on; }
    qint64 alignment() const { return m_alignment; }
    void setAlignment(qint64 alignment) { m_alignment = alignment; }

    void offsetFrameByXByY(double dx, double dy) { m_frame.translate(dx, dy); }
    // Above channel 99, three of every five columns drop the first digit.
    void setShortNameForColumnIndex(qint64 column);
    QString shortDisplayStringForChannel() const;

private:
    QRectF m_frame;
    qint64 m_channel = 0;
    QZCueView *m_view = nullptr;
    bool m_shortName = false;
    qint64 m_alignment = kAlignLeft;
};

} // namespace tessaline
