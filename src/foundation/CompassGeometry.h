#pragma once

#include <QPointF>

namespace tessaline {

// 2-D compass geometry in the x-y plane: angles in degrees, clockwise from +y
// (0 towards +y, 90 towards +x, 180 towards -y, 270 towards -x). Degrees and
// radians convert with the short factors below, not the exact ones, because
// stored results depend on them. Pure functions; any thread.

constexpr double kDegreesPerRadian = 57.296;
constexpr double kRadiansPerDegree = 0.017453;

double degreesFromRadians(double radians);

// The compass bearing of b seen from a.
double compassBearingFromPointToPoint(QPointF a, QPointF b);

// The point moved by the distance in the compass direction.
QPointF offsetPointByDistanceAtAngle(QPointF point, double distance, double degrees);

// The point turned clockwise about the centre by the degrees.
QPointF rotatePointAroundCenter(QPointF point, QPointF center, double degrees);

} // namespace tessaline
