/*
 * Stores a channel box as an XML element, reads it back, and decides which boxes of a row shorten
 * their number. Writing and reading use the same six child names, so a name changed on one side
 * must change on the other. The view and the short-name flag are not stored and have to be set
 * again after reading.
 */
#include "document/QZChannelBox.h"

#include "document/ChannelDisplayQueries.h"

namespace tessaline {

namespace {

const QString kBoxElement = QStringLiteral("cb");

// Shared by real and empty boxes so that both have the same children. The frame is narrowed to
// single precision here.
CTXMLObject::Ptr boxElement(const QRectF &frame, qint64 channel, qint64 alignment)
{
    auto xml = CTXMLObject::objectWithIdent(kBoxElement);
    xml->addChildWithIdentFloatData(QStringLiteral("x"), float(frame.x()));
    xml->addChildWithIdentFloatData(QStringLiteral("y"), float(frame.y()));
    xml->addChildWithIdentFloatData(QStringLiteral("w"), float(frame.width()));
    xml->addChildWithIdentFloatData(QStringLiteral("h"), float(frame.height()));
    xml->addChildWithIdentIntegerData(QStringLiteral("c"), channel);
    xml->addChildWithIdentIntegerData(QStringLiteral("a"), alignment);
    return xml;
}

double floatOf(const CTXMLObject &xml, const QString &name)
{
    // A missing child reads as 0, so an incomplete element still makes a box; one left with
    // channel 0 gets an appearance that is not drawn.
    const auto child = xml.oneChildWithIdent(name);
    return child ? double(child->floatData()) : 0.0;
}

qint64 integerOf(const CTXMLObject &xml, const QString &name)
{
    const auto child = xml.oneChildWithIdent(name);
    return child ? child->integerData() : 0;
}

} // namespace

QZChannelBox::QZChannelBox(qint64 channel, const QRectF &frame, QZCueView *view)
    : m_frame(frame), m_channel(channel), m_view(view)
{
}

QZChannelBox::QZChannelBox(const CTXMLObject &xml)
    : m_frame(floatOf(xml, QStringLiteral("x")), floatOf(xml, QStringLiteral("y")), floatOf(xml, QStringLiteral("w")),
              floatOf(xml, QStringLiteral("h"))),
      m_channel(integerOf(xml, QStringLiteral("c"))),
      m_alignment(integerOf(xml, QStringLiteral("a")))
{
}

CTXMLObject::Ptr QZChannelBox::xmlobject() const
{
    return boxElement(m_frame, m_channel, m_alignment);
}

CTXMLObject::Ptr QZChannelBox::emptyXMLObject()
{
    return boxElement(QRectF(), 0, 0);
}

void QZChannelBox::setShortNameForColumnIndex(qint64 column)
{
    // Columns 1, 2 and 3 are short, 4 and 5 full, 6 short again. Channels up to 99 keep their full
    // number in any column.
    const qint64 place = column % 5;
    m_shortName = m_channel > 99 && place >= 1 && place <= 3;
}

QString QZChannelBox::shortDisplayStringForChannel() const
{
    return channelNumberText(m_channel, true);
}

} // namespace tessaline
