#pragma once

#include "document/QZDisplayAnnotation.h"

namespace tessaline {

// A straight line over the layout from location to end, gsize wide.
// Main thread.
class QZDisplayLine : public QZDisplayAnnotation
{
public:
    QZDisplayLine();
    // The base fields, then "ex", "ey".
    explicit QZDisplayLine(const CTXMLObject &xml);

    Ptr copy() const override;
    CTXMLObject::Ptr xmlobject() const override;
    void drawWithAttributes(QPainter &painter, const QTransform &toDevice, const QZLabelTextAttributes &attributes,
                            const std::optional<CTColor> &defaultColor) const override;
    QRectF boundsWithAttributes(const QZLabelTextAttributes &attributes) const override;
    double maxX() const override;

    const QPointF &end() const { return m_end; }
    void setEnd(const QPointF &end) { m_end = end; }

private:
    QPointF m_end;
};

} // namespace tessaline
