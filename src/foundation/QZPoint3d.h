#pragma once

#include <QPointF>
#include <QString>
#include <QVector3D>
#include <QVector4D>

#include <optional>
#include <span>

namespace tessaline {

// A mutable 3-D point (or vector) of doubles with the usual vector operations
// and angle helpers. A plain value type: copies are independent points; the
// class operations answer new values (nullopt where the result is "no point").
// Any thread; no shared state.
class QZPoint3d
{
public:
    static constexpr double kDefaultTolerance = 0.001;

    QZPoint3d() = default;
    QZPoint3d(double x, double y, double z) : m_x(x), m_y(y), m_z(z) {}

    void setXYZ(double x, double y, double z);
    double x() const { return m_x; }
    void setX(double x) { m_x = x; }
    double y() const { return m_y; }
    void setY(double y) { m_y = y; }
    double z() const { return m_z; }
    void setZ(double z) { m_z = z; }

    QPointF nspoint() const { return QPointF(m_x, m_y); }
    QString stringValue() const;                 // "%f, %f, %f"
    void appendToMutableString(QString &text) const;
    QVector4D vector4f() const;                  // (x, y, z, 1) as floats
    QVector3D vector3f() const;

    void scale(double factor);
    void translateByXYZ(double dx, double dy, double dz);
    QZPoint3d &translateByPoint3d(const QZPoint3d *other); // nothing for nullptr
    void rotateAboutOrigin(double degrees);      // (x, y) clockwise about (0, 0); z kept
    void flipz() { m_z = -m_z; }
    void rotateWorld();                          // exchanges y and z
    void normalize();                            // a zero-length point stays as it is
    QZPoint3d crossProduct(const QZPoint3d &other) const;
    double dotProduct(const QZPoint3d &other) const;
    bool isEqualToPoint(const QZPoint3d &other) const { return isEqualToPointTolerance(other, kDefaultTolerance); }
    bool isEqualToPointTolerance(const QZPoint3d &other, double tolerance) const;

    static QZPoint3d pointWithXYZ(double x, double y, double z) { return QZPoint3d(x, y, z); }
    // Each text read by the leading-number rules.
    static QZPoint3d pointWithXStringYStringZString(const QString &x, const QString &y, const QString &z);
    static QZPoint3d pointWithNSPointZ(QPointF point, double z) { return QZPoint3d(point.x(), point.y(), z); }
    static QZPoint3d pointWithPoint3d(const QZPoint3d &point) { return point; }
    static void printPoint(const QZPoint3d &point); // to standard output
    static QZPoint3d translatePointByXYZ(const QZPoint3d &point, double dx, double dy, double dz);
    static QZPoint3d translatePointToOrigin(const QZPoint3d &point, const QZPoint3d &origin);
    static QZPoint3d translatePointFromOrigin(const QZPoint3d &point, const QZPoint3d &origin);
    static QZPoint3d scalePointScalar(const QZPoint3d &point, double factor);
    static QZPoint3d pointAtCenterOfPointAndPoint(const QZPoint3d &a, const QZPoint3d &b);
    // The mean of the points; nullopt for none.
    static std::optional<QZPoint3d> pointAtCenterOfPointsNumberOfPoints(std::span<const QZPoint3d> points);
    static double distancePointToPoint(const QZPoint3d &a, const QZPoint3d &b);
    static double distanceSquaredPointToPoint(const QZPoint3d &a, const QZPoint3d &b);

    // Angles at the origin by the law of cosines. The cosine is kept within
    // [-1, 1] so rounding on nearly straight angles gives 0 or 180, not NaN.
    static double angleFromPointToOriginToPoint(const QZPoint3d &p, const QZPoint3d &origin, const QZPoint3d &q);
    static double radiansFromPointToOriginToNormalizedPoint(const QZPoint3d &p, const QZPoint3d &origin,
                                                            const QZPoint3d &normalized);
    static double angleFromPointToOriginToNormalizedPoint(const QZPoint3d &p, const QZPoint3d &origin,
                                                          const QZPoint3d &normalized);
    static double angleFromPointDistanceSquaredToOriginToNormalizedPoint(const QZPoint3d &p, double distanceSquared,
                                                                         const QZPoint3d &normalized);

    // The point at the wanted z on the line through the two points, or nullopt.
    static std::optional<QZPoint3d> interpolatePointToPointDesiredZ(const QZPoint3d &p1, const QZPoint3d &p2,
                                                                    double z);
    static QZPoint3d rotatePointAround2DPointDegrees(const QZPoint3d &point, QPointF center, double degrees);

private:
    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;
};

} // namespace tessaline
