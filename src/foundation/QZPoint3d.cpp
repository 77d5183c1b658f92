/*
 * Carries out the point arithmetic, in doubles throughout except for the two float vector
 * conversions. The instance operations change the point in place, and the static ones mostly copy
 * their argument and apply the instance operation to the copy. The angle functions build on the
 * squared distance and share one guarded arc cosine. Rotation and interpolation treat x and y as a
 * plane and leave that part to the compass geometry helpers, carrying z separately.
 */
#include "foundation/QZPoint3d.h"

#include "foundation/CompassGeometry.h"
#include "platform/CTNumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tessaline {

namespace {

// Rounding can push a cosine slightly past the limit, such as 1.0000000000000002, for which acos
// gives NaN; clamped to 1 it gives 0.
double clampedAcos(double cosine)
{
    return std::acos(std::clamp(cosine, -1.0, 1.0));
}

} // namespace

void QZPoint3d::setXYZ(double x, double y, double z)
{
    m_x = x;
    m_y = y;
    m_z = z;
}

QString QZPoint3d::stringValue() const
{
    QString text;
    appendToMutableString(text);
    return text;
}

void QZPoint3d::appendToMutableString(QString &text) const
{
    // Six decimals each, so (1, 2.5, 0) appends "1.000000, 2.500000, 0.000000"; smaller
    // differences are lost in the text.
    text += QString::asprintf("%f, %f, %f", m_x, m_y, m_z);
}

QVector4D QZPoint3d::vector4f() const
{
    // With w = 1 a 4x4 matrix treats this as a position, so its translation applies.
    return QVector4D(float(m_x), float(m_y), float(m_z), 1.0f);
}

QVector3D QZPoint3d::vector3f() const
{
    return QVector3D(float(m_x), float(m_y), float(m_z));
}

void QZPoint3d::scale(double factor)
{
    m_x *= factor;
    m_y *= factor;
    m_z *= factor;
}

void QZPoint3d::translateByXYZ(double dx, double dy, double dz)
{
    m_x += dx;
    m_y += dy;
    m_z += dz;
}

QZPoint3d &QZPoint3d::translateByPoint3d(const QZPoint3d *other)
{
    if (other != nullptr)
        translateByXYZ(other->m_x, other->m_y, other->m_z);
    return *this;
}

void QZPoint3d::rotateAboutOrigin(double degrees)
{
    const QPointF turned = rotatePointAroundCenter(nspoint(), QPointF(0.0, 0.0), degrees);
    m_x = turned.x();
    m_y = turned.y();
}

void QZPoint3d::rotateWorld()
{
    // Exchanging two axes also mirrors the space (handedness flips); a second call restores the
    // point.
    std::swap(m_y, m_z);
}

void QZPoint3d::normalize()
{
    double length = std::sqrt(m_x * m_x + m_y * m_y + m_z * m_z);
    // Dividing by 1 leaves the zero vector unchanged instead of turning it into NaN. Otherwise (3,
    // 0, 4) has length 5 and becomes (0.6, 0, 0.8).
    if (length == 0.0)
        length = 1.0;
    m_x /= length;
    m_y /= length;
    m_z /= length;
}

QZPoint3d QZPoint3d::crossProduct(const QZPoint3d &o) const
{
    // The order of operands matters: x cross y gives +z, and swapping them negates the result.
    return QZPoint3d(m_y * o.m_z - m_z * o.m_y, m_z * o.m_x - m_x * o.m_z, m_x * o.m_y - m_y * o.m_x);
}

double QZPoint3d::dotProduct(const QZPoint3d &o) const
{
    return m_x * o.m_x + m_y * o.m_y + m_z * o.m_z;
}

bool QZPoint3d::isEqualToPointTolerance(const QZPoint3d &o, double tolerance) const
{
    // Each axis is tested alone, limit included, so this is a box and not a distance: with a
    // tolerance of 0.001, points about 0.0017 apart can still be equal when the offset is spread
    // over all three axes.
    return std::fabs(m_x - o.m_x) <= tolerance && std::fabs(m_y - o.m_y) <= tolerance
        && std::fabs(m_z - o.m_z) <= tolerance;
}

QZPoint3d QZPoint3d::pointWithXStringYStringZString(const QString &x, const QString &y, const QString &z)
{
    return QZPoint3d(doubleValue(x), doubleValue(y), doubleValue(z));
}

void QZPoint3d::printPoint(const QZPoint3d &point)
{
    std::printf("point3d x: %f y:%f z: %f\n", point.m_x, point.m_y, point.m_z);
    // Flushed so the line appears at once even when standard output is buffered, as into a pipe.
    std::fflush(stdout);
}

QZPoint3d QZPoint3d::translatePointByXYZ(const QZPoint3d &point, double dx, double dy, double dz)
{
    QZPoint3d result = point;
    result.translateByXYZ(dx, dy, dz);
    return result;
}

QZPoint3d QZPoint3d::translatePointToOrigin(const QZPoint3d &point, const QZPoint3d &origin)
{
    // Subtracts the origin; translatePointFromOrigin adds it back, so the pair moves a point into
    // a local frame and out again.
    return translatePointByXYZ(point, -origin.m_x, -origin.m_y, -origin.m_z);
}

QZPoint3d QZPoint3d::translatePointFromOrigin(const QZPoint3d &point, const QZPoint3d &origin)
{
    return translatePointByXYZ(point, origin.m_x, origin.m_y, origin.m_z);
}

QZPoint3d QZPoint3d::scalePointScalar(const QZPoint3d &point, double factor)
{
    QZPoint3d result = point;
    result.scale(factor);
    return result;
}

QZPoint3d QZPoint3d::pointAtCenterOfPointAndPoint(const QZPoint3d &a, const QZPoint3d &b)
{
    return QZPoint3d((a.m_x + b.m_x) / 2.0, (a.m_y + b.m_y) / 2.0, (a.m_z + b.m_z) / 2.0);
}

std::optional<QZPoint3d> QZPoint3d::pointAtCenterOfPointsNumberOfPoints(std::span<const QZPoint3d> points)
{
    // Must come before the scale below, which divides by the number of points.
    if (points.empty())
        return std::nullopt;
    QZPoint3d sum;
    for (const QZPoint3d &p : points)
        sum.translateByPoint3d(&p);
    sum.scale(1.0 / double(points.size()));
    return sum;
}

double QZPoint3d::distancePointToPoint(const QZPoint3d &a, const QZPoint3d &b)
{
    return std::sqrt(distanceSquaredPointToPoint(a, b));
}

double QZPoint3d::distanceSquaredPointToPoint(const QZPoint3d &a, const QZPoint3d &b)
{
    const double dx = b.m_x - a.m_x;
    const double dy = b.m_y - a.m_y;
    const double dz = b.m_z - a.m_z;
    return dx * dx + dy * dy + dz * dz;
}

double QZPoint3d::angleFromPointToOriginToPoint(const QZPoint3d &p, const QZPoint3d &origin, const QZPoint3d &q)
{
    const double a = distancePointToPoint(origin, q);
    const double b = distancePointToPoint(origin, p);
    const double cSquared = distanceSquaredPointToPoint(p, q);
    // Here a and b are the sides meeting at the origin and cSquared is the side opposite. For p
    // (1, 0, 0) and q (0, 1, 0) about (0, 0, 0), (1 + 1 - 2) / 2 is 0, which gives 90 degrees.
    return clampedAcos((a * a + b * b - cSquared) / (2.0 * a * b)) * kDegreesPerRadian;
}

double QZPoint3d::radiansFromPointToOriginToNormalizedPoint(const QZPoint3d &p, const QZPoint3d &origin,
                                                            const QZPoint3d &normalized)
{
    const double d = distancePointToPoint(origin, p);
    // The same law with the side from origin to normalized taken as 1, so that point must lie one
    // unit from origin. For p (2, 0, 0) and normalized (0, 1, 0) about zero, (4 + 1 - 5) / 4 is 0,
    // a right angle.
    return clampedAcos((d * d + 1.0 - distanceSquaredPointToPoint(p, normalized)) / (2.0 * d));
}

double QZPoint3d::angleFromPointToOriginToNormalizedPoint(const QZPoint3d &p, const QZPoint3d &origin,
                                                          const QZPoint3d &normalized)
{
    return radiansFromPointToOriginToNormalizedPoint(p, origin, normalized) * kDegreesPerRadian;
}

double QZPoint3d::angleFromPointDistanceSquaredToOriginToNormalizedPoint(const QZPoint3d &p, double distanceSquared,
                                                                         const QZPoint3d &normalized)
{
    // For callers that already have the squared distance from p to the origin; it must belong to
    // the same origin that normalized is one unit from, since no origin is passed to check
    // against.
    const double cosine = (distanceSquared + 1.0 - distanceSquaredPointToPoint(p, normalized))
                        / (2.0 * std::sqrt(distanceSquared));
    return clampedAcos(cosine) * kDegreesPerRadian;
}

std::optional<QZPoint3d> QZPoint3d::interpolatePointToPointDesiredZ(const QZPoint3d &p1, const QZPoint3d &p2,
                                                                    double z)
{
    // The exact matches come first, so two level points at the wanted z answer p2, and an end
    // point is returned without rounding.
    if (z == p2.m_z)
        return p2;
    if (z == p1.m_z)
        return p1;
    // Level points at another z never reach it; returning here also keeps the divisions below from
    // dividing by zero.
    if (p1.m_z == p2.m_z)
        return std::nullopt;
    const double d = std::hypot(p2.m_x - p1.m_x, p2.m_y - p1.m_y);
    double offset = 0.0;
    if (p1.m_z > p2.m_z) {
        if (z > p1.m_z)
            return std::nullopt;
        // Horizontal distance per unit of z, times the drop from p1. With d = 8, p1 at z 4, p2 at
        // z 0 and a wanted z of 3, the offset is 8 / 4 * 1 = 2.
        offset = d / (p1.m_z - p2.m_z) * (p1.m_z - z);
    } else {
        if (z < p1.m_z)
            return std::nullopt;
        offset = d / (p2.m_z - p1.m_z) * (z - p1.m_z);
    }
    const double bearing = compassBearingFromPointToPoint(p1.nspoint(), p2.nspoint());
    // The step is taken in the x, y plane from p1 towards p2, and the wanted z is put in as given,
    // so it comes back exact.
    return pointWithNSPointZ(offsetPointByDistanceAtAngle(p1.nspoint(), offset, bearing), z);
}

QZPoint3d QZPoint3d::rotatePointAround2DPointDegrees(const QZPoint3d &point, QPointF center, double degrees)
{
    // Turns about a vertical line through center, which is why z passes through unchanged.
    return pointWithNSPointZ(rotatePointAroundCenter(point.nspoint(), center, degrees), point.m_z);
}

} // namespace tessaline
