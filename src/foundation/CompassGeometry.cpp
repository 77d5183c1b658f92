/*
 * Turns point pairs into compass bearings and bearings back into points. A rotation joins the two:
 * it measures radius and bearing from the centre, adds the angle and places the point anew.
 */
#include "foundation/CompassGeometry.h"

#include <cmath>

namespace tessaline {

double degreesFromRadians(double radians)
{
    return radians * kDegreesPerRadian;
}

double compassBearingFromPointToPoint(QPointF a, QPointF b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    // Avoids dividing by zero; two equal points get the bearing 0.
    if (dx == 0.0)
        return dy < 0.0 ? 180.0 : 0.0;
    if (dy == 0.0)
        return dx > 0.0 ? 90.0 : 270.0;
    // From (0, 0) to (-1, 1) the arctangent is about -45 degrees, so 270 + 45 gives about 315.
    return (dx < 0.0 ? 270.0 : 90.0) - std::atan(dy / dx) * kDegreesPerRadian;
}

QPointF offsetPointByDistanceAtAngle(QPointF point, double distance, double degrees)
{
    const double x = point.x();
    const double y = point.y();
    // The four axis directions skip the rounded factor and stay exact; 360 or -90 is not wrapped
    // and takes the general path.
    if (degrees == 0.0)
        return QPointF(x, y + distance);
    if (degrees == 90.0)
        return QPointF(x + distance, y);
    if (degrees == 180.0)
        return QPointF(x, y - distance);
    if (degrees == 270.0)
        return QPointF(x - distance, y);
    const double radians = degrees * kRadiansPerDegree;
    return QPointF(x + distance * std::sin(radians), y + distance * std::cos(radians));
}

QPointF rotatePointAroundCenter(QPointF point, QPointF center, double degrees)
{
    const double r = std::hypot(point.x() - center.x(), point.y() - center.y());
    const double bearing = compassBearingFromPointToPoint(center, point);
    return offsetPointByDistanceAtAngle(center, r, bearing + degrees);
}

} // namespace tessaline
