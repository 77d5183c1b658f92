#pragma once

#include "foundation/CTXMLObject.h"

#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace tessaline {

class QZCueView;

// One channel's place on the channel display: its frame (view coordinates,
// y grows upwards), its channel, how its text is aligned and whether its
// number is drawn short. A stored custom layout of a display configuration
// is a list of these ("cb" elements); the channel display draws them.
// Touches: the view that draws it (not owned; none until a view adopts it).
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
    // Reads a "cb" element: frame, channel and alignment; no view, full name.
    explicit QZChannelBox(const CTXMLObject &xml);
    Ptr copy() const { return std::make_shared<QZChannelBox>(*this); }
    // "cb" with "x", "y", "w", "h", "c", "a".
    CTXMLObject::Ptr xmlobject() const;
    // The element a missing box writes: every value zero.
    static CTXMLObject::Ptr emptyXMLObject();

    const QRectF &frame() const { return m_frame; }
    void setFrame(const QRectF &frame) { m_frame = frame; }
    qint64 channel() const { return m_channel; }
    void setChannel(qint64 channel) { m_channel = channel; }
    QZCueView *view() const { return m_view; }
    void setView(QZCueView *view) { m_view = view; }
    bool shortName() const { return m_shortName; }
    void setShortName(bool shortName) { m_shortName = shortName; }
    qint64 alignment() const { return m_alignment; }
    void setAlignment(qint64 alignment) { m_alignment = alignment; }

    void offsetFrameByXByY(double dx, double dy) { m_frame.translate(dx, dy); }
    // In a row of channels above 99 only every fifth box and the one before
    // it show the full number; the others drop the first digit.
    void setShortNameForColumnIndex(qint64 column);
    // A blank and the channel's digits without the first (123 gives " 23").
    QString shortDisplayStringForChannel() const;

private:
    QRectF m_frame;
    qint64 m_channel = 0;
    QZCueView *m_view = nullptr;
    bool m_shortName = false;
    qint64 m_alignment = kAlignLeft;
};

} // namespace tessaline
