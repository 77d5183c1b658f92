#include "document/QZChannelBox.h"

#include "platform/CTNumberText.h"

namespace tessaline {

QZChannelBox::QZChannelBox(qint64 channel, const QRectF &frame, QZCueView *view)
    : m_frame(frame)
    , m_channel(channel)
    , m_view(view)
{
}

QZChannelBox::QZChannelBox(const CTXMLObject &element)
{
    const auto number = [&](const char *ident) {
        return doubleValue(element.dataOfOneChildWithIdent(QString::fromLatin1(ident)));
    };
    m_frame = QRectF(number("x"), number("y"), number("w"), number("h"));
    m_channel = integerValue(element.dataOfOneChildWithIdent(QStringLiteral("c")));
    m_alignment = integerValue(element.dataOfOneChildWithIdent(QStringLiteral("a")));
}

CTXMLObject::Ptr QZChannelBox::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QStringLiteral("cb"));
    element->addChildWithIdentFloatData(QStringLiteral("x"), float(m_frame.x()));
    element->addChildWithIdentFloatData(QStringLiteral("y"), float(m_frame.y()));
    element->addChildWithIdentFloatData(QStringLiteral("w"), float(m_frame.width()));
    element->addChildWithIdentFloatData(QStringLiteral("h"), float(m_frame.height()));
    element->addChildWithIdentIntegerData(QStringLiteral("c"), m_channel);
    element->addChildWithIdentIntegerData(QStringLiteral("a"), m_alignment);
    return element;
}

void QZChannelBox::setShortNameForColumnIndex(qint64 column)
{
    const qint64 m = column % 5;
    m_shortName = m_channel > 99 && m >= 1 && m <= 3;
}

QString QZChannelBox::shortDisplayStringForChannel() const
{
    return QLatin1Char(' ') + QString::number(m_channel).mid(1);
}

} // namespace tessaline
