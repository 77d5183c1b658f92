#pragma once

#include "document/QZLabelTextAttributes.h"
#include "foundation/CTXMLObject.h"
#include "platform/CTColor.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

class QPainter;
class QTransform;

namespace tessaline {

// XML names of the annotations of a display configuration.
inline constexpr char DisplayGraphicsElement[] = "graphics";
inline constexpr char DisplayAnnotationElement[] = "g";

// Something drawn over a custom channel layout: the base of labels and
// lines. Its location is a label's text origin or a line's start; its own
// colour, when set, replaces the configuration's; gsize is a line's width.
// Coordinates are the layout's (unzoomed, y upwards); drawing maps them to
// the device through the transform the channel display gives.
// Owned by one configuration's list; copied with it. Main thread.
class QZDisplayAnnotation
{
public:
    using Ptr = std::shared_ptr<QZDisplayAnnotation>;

    static constexpr qint64 kBareType = 0;
    static constexpr qint64 kLineType = 1;
    static constexpr qint64 kLabelType = 2;

    QZDisplayAnnotation() = default;
    virtual ~QZDisplayAnnotation() = default;

    // A label for "t" 2, a line for "t" 1, nullptr for anything else.
    static Ptr displayAnnotationWithXMLObject(const CTXMLObject &xml);

    virtual Ptr copy() const;
    // "g" with "t", "x", "y", then "sw" when not 1 and "fc" when own colour.
    virtual CTXMLObject::Ptr xmlobject() const;

    virtual void createAttributesWithColor() {}
    virtual void updateAttributesWithFont(const QFont &) {}
    virtual void clearCustomColors() { m_color.reset(); }
    // toDevice maps layout coordinates to the painter's.
    virtual void drawWithAttributes(QPainter &, const QTransform &, const QZLabelTextAttributes &,
                                    const std::optional<CTColor> &) const
    {
    }
    virtual QRectF boundsWithAttributes(const QZLabelTextAttributes &) const { return {}; }
    virtual double maxX() const { return m_location.x(); }
    // A label's text, or its command with isCommand set, when the point is
    // on it; nullopt elsewhere and for lines.
    virtual std::optional<QString> annotationTextAtPoint(const QPointF &, const QZLabelTextAttributes &,
                                                         bool &) const
    {
        return std::nullopt;
    }

    qint64 type() const { return m_type; }
    void setType(qint64 type) { m_type = type; }
    const QPointF &location() const { return m_location; }
    void setLocation(const QPointF &location) { m_location = location; }
    const std::optional<CTColor> &color() const { return m_color; }
    void setColor(const std::optional<CTColor> &color) { m_color = color; }
    double gsize() const { return m_gsize; }
    void setGsize(double size) { m_gsize = size; }

protected:
    QZDisplayAnnotation(const QZDisplayAnnotation &) = default;
    QZDisplayAnnotation &operator=(const QZDisplayAnnotation &) = default;
    // The fields every annotation reads: "x", "y", "sw", "fc".
    void readBaseXML(const CTXMLObject &xml);

    qint64 m_type = kBareType;

private:
    QPointF m_location;
    std::optional<CTColor> m_color;
    double m_gsize = 1.0;
};

} // namespace tessaline
