/*
 * Draws a straight line from the annotation's location to a second end point, which is kept in the
 * same coordinates and stored as "ex" and "ey". Both points are mapped to the device only when
 * drawing.
 */
#include "document/QZDisplayLine.h"

#include <QPainter>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tessaline {

QZDisplayLine::QZDisplayLine()
{
    m_type = kLineType;
}

QZDisplayLine::QZDisplayLine(const CTXMLObject &xml)
{
    readBaseXML(xml);
    m_type = kLineType;
    const auto x = xml.oneChildWithIdent(QStringLiteral("ex"));
    const auto y = xml.oneChildWithIdent(QStringLiteral("ey"));
    // A missing coordinate counts as 0, so an element with only "ex" 12 ends at (12, 0).
    m_end = QPointF(x ? x->floatData() : 0.0f, y ? y->floatData() : 0.0f);
}

QZDisplayAnnotation::Ptr QZDisplayLine::copy() const
{
    return std::make_shared<QZDisplayLine>(*this);
}

CTXMLObject::Ptr QZDisplayLine::xmlobject() const
{
    auto xml = QZDisplayAnnotation::xmlobject();
    xml->addChildWithIdentFloatData(QStringLiteral("ex"), float(m_end.x()));
    xml->addChildWithIdentFloatData(QStringLiteral("ey"), float(m_end.y()));
    return xml;
}

void QZDisplayLine::drawWithAttributes(QPainter &painter, const QTransform &toDevice, const QZLabelTextAttributes &,
                                       const std::optional<CTColor> &defaultColor) const
{
    // The line's own colour comes first, then the display's default, then dark grey.
    const std::optional<CTColor> &stroke = color() ? color() : defaultColor;
    // The width stays set for what is drawn after, as the display expects.
    QPen pen(stroke ? stroke->toQColor() : QColor(Qt::darkGray));
    pen.setWidthF(gsize());
    painter.setPen(pen);
    painter.drawLine(toDevice.map(location()), toDevice.map(m_end));
}

QRectF QZDisplayLine::boundsWithAttributes(const QZLabelTextAttributes &) const
{
    // Taking the smaller coordinates and absolute differences keeps the size from going negative
    // whichever end comes first: (30, 5) to (10, 25) gives a corner at (10, 5) and a size of 20 by
    // 20.
    return QRectF(std::min(location().x(), m_end.x()), std::min(location().y(), m_end.y()),
                  std::abs(location().x() - m_end.x()), std::abs(location().y() - m_end.y()));
}

double QZDisplayLine::maxX() const
{
    return std::max(location().x(), m_end.x());
}

} // namespace tessaline
