/*
 * Checks compass-style geometry in the plane and the 3D point type. Angles are in degrees, with 0
 * along +y and growing clockwise, so 90 is +x. Conversions use the rounded factors 0.017453 and
 * 57.296, and the expected values are built from the same factors where the exact angle would miss
 * the tolerance. The point tests cover interpolation, vector arithmetic, comparison, distances and
 * angles, with attention to input that has no answer, such as a level line or an empty list.
 */
#include "foundation/CompassGeometry.h"
#include "foundation/QZPoint3d.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaline;

namespace {

// Leaves room for floating-point rounding only, not for the error of the short conversion factors.
constexpr double kTight = 1e-9;

void expectPoint(QPointF actual, double x, double y, double tolerance = kTight)
{
    EXPECT_NEAR(actual.x(), x, tolerance);
    EXPECT_NEAR(actual.y(), y, tolerance);
}

TEST(CompassGeometry, OffsetByDistanceAtAngle)
{
    expectPoint(offsetPointByDistanceAtAngle({0, 0}, 1, 0), 0, 1);
    expectPoint(offsetPointByDistanceAtAngle({0, 0}, 1, 90), 1, 0);
    expectPoint(offsetPointByDistanceAtAngle({0, 0}, 1, 180), 0, -1);
    expectPoint(offsetPointByDistanceAtAngle({2, 3}, 1, 270), 1, 3);
    // Other angles use the short factor 0.017453.
    const double r = 45 * 0.017453;
    expectPoint(offsetPointByDistanceAtAngle({0, 0}, 1, 45), std::sin(r), std::cos(r));
    // 45 * 0.017453 is 0.785385 where pi/4 is 0.785398, so x falls about 0.00001 short of the true
    // sine; the wider tolerance covers that.
    EXPECT_NEAR(offsetPointByDistanceAtAngle({0, 0}, 1, 45).x(), 0.70710, 1e-4);
    // 360 is not one of the exact directions, so it goes through sin and cos.
    expectPoint(offsetPointByDistanceAtAngle({0, 0}, 1, 360), std::sin(360 * 0.017453), std::cos(360 * 0.017453));
}

TEST(CompassGeometry, BearingsOnTheAxesAndBetween)
{
    EXPECT_EQ(compassBearingFromPointToPoint({0, 0}, {0, 5}), 0.0);
    EXPECT_EQ(compassBearingFromPointToPoint({0, 0}, {0, 0}), 0.0);
    EXPECT_EQ(compassBearingFromPointToPoint({0, 0}, {0, -5}), 180.0);
    EXPECT_EQ(compassBearingFromPointToPoint({0, 0}, {5, 0}), 90.0);
    EXPECT_EQ(compassBearingFromPointToPoint({0, 0}, {-5, 0}), 270.0);
    // atan(1) * 57.296 is about 45.00017, so the bearing is about 44.99983. A plain 45 would fail
    // at kTight.
    EXPECT_NEAR(compassBearingFromPointToPoint({0, 0}, {1, 1}), 90 - std::atan(1.0) * 57.296, kTight);
    // With x negative the same formula starts from 270, giving about 224.99983.
    EXPECT_NEAR(compassBearingFromPointToPoint({0, 0}, {-1, -1}), 270 - std::atan(1.0) * 57.296, kTight);
    EXPECT_EQ(degreesFromRadians(1.0), 57.296);
}

TEST(CompassGeometry, RotateAroundCenter)
{
    expectPoint(rotatePointAroundCenter({0, 1}, {0, 0}, 90), 1, 0);
    // 360 * 0.017453 is 6.28308, about 0.0001 short of a full circle, so a full turn gets a wider
    // tolerance than the quarter turn.
    expectPoint(rotatePointAroundCenter({0, 1}, {0, 0}, 360), 0, 1, 1e-3);
    // Relative to the centre the point is (0, 1); half a turn makes that (0, -1), which is (1, 0)
    // after adding the centre back.
    expectPoint(rotatePointAroundCenter({1, 2}, {1, 1}, 180), 1, 0);
    QZPoint3d p(0, 1, 7);
    p.rotateAboutOrigin(90);
    EXPECT_TRUE(p.isEqualToPoint(QZPoint3d(1, 0, 7)));
    EXPECT_TRUE(QZPoint3d::rotatePointAround2DPointDegrees(QZPoint3d(0, 1, 7), {0, 0}, 90)
                    .isEqualToPoint(QZPoint3d(1, 0, 7)));
}

TEST(QZPoint3d, Interpolate)
{
    const QZPoint3d a(0, 0, 0);
    const QZPoint3d b(10, 0, 10);
    struct Case { double z; std::optional<QZPoint3d> expected; };
    // z = 5 lies halfway from 0 to 10, so x is 5. z = 20 is past the second point and the line is
    // carried on to x = 20, but z = -1 lies behind the first point and gives no result.
    const Case cases[] = {{5, QZPoint3d(5, 0, 5)}, {-1, std::nullopt}, {20, QZPoint3d(20, 0, 20)},
                          {0, a}, {10, b}};
    for (const Case &c : cases) {
        const auto result = QZPoint3d::interpolatePointToPointDesiredZ(a, b, c.z);
        // Must be an ASSERT: the lines below read c.expected whenever there is a result, which is
        // valid only if both agree.
        ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.z;
        if (result) {
            EXPECT_TRUE(result->isEqualToPoint(*c.expected)) << c.z << " " << result->stringValue().toStdString();
        }
    }
    // Falling line: from the high point down.
    const auto down = QZPoint3d::interpolatePointToPointDesiredZ(b, a, 5);
    ASSERT_TRUE(down);
    EXPECT_TRUE(down->isEqualToPoint(QZPoint3d(5, 0, 5)));
    // Going down from 10, a height of 11 lies behind the start, just as -1 does on the rising
    // line.
    EXPECT_FALSE(QZPoint3d::interpolatePointToPointDesiredZ(b, a, 11));
    // Both points have z = 1, so no place on the line reaches 2, and a division by the height
    // difference would be by zero.
    EXPECT_FALSE(QZPoint3d::interpolatePointToPointDesiredZ(QZPoint3d(0, 0, 1), QZPoint3d(5, 5, 1), 2));
}

TEST(QZPoint3d, VectorOperations)
{
    QZPoint3d zero;
    // A zero vector has no direction; it must stay zero instead of becoming NaN through a division
    // by its length.
    zero.normalize();
    EXPECT_TRUE(zero.isEqualToPointTolerance(QZPoint3d(0, 0, 0), 0));
    QZPoint3d p(3, 0, 4);
    // The length is 5, from 9 + 16 = 25, which gives 3/5 and 4/5.
    p.normalize();
    EXPECT_TRUE(p.isEqualToPointTolerance(QZPoint3d(0.6, 0, 0.8), kTight));

    const QZPoint3d x(1, 0, 0), y(0, 1, 0);
    EXPECT_TRUE(x.crossProduct(y).isEqualToPointTolerance(QZPoint3d(0, 0, 1), 0));
    EXPECT_EQ(QZPoint3d(1, 2, 3).dotProduct(QZPoint3d(4, 5, 6)), 32.0);

    QZPoint3d q(1, 2, 3);
    q.rotateWorld();
    q.flipz();
    EXPECT_TRUE(q.isEqualToPointTolerance(QZPoint3d(1, 3, -2), 0));
    // A null point moves nothing, and the call can still be chained. From (1, 3, -2) the steps
    // give (2, 4, -1) and then, doubled, (4, 8, -2).
    q.translateByPoint3d(nullptr).translateByXYZ(1, 1, 1);
    q.scale(2);
    EXPECT_TRUE(q.isEqualToPointTolerance(QZPoint3d(4, 8, -2), 0));
    EXPECT_EQ(QZPoint3d(1, 2.5, -3).stringValue(), QStringLiteral("1.000000, 2.500000, -3.000000"));
    EXPECT_EQ(QZPoint3d(1, 2, 3).vector4f(), QVector4D(1, 2, 3, 1));
    // Only the number at the start of each text counts: leading space and trailing letters are
    // ignored, and a text without a number gives 0.
    EXPECT_TRUE(QZPoint3d::pointWithXStringYStringZString(" 1.5", "-2abc", "x")
                    .isEqualToPointTolerance(QZPoint3d(1.5, -2, 0), 0));
}

TEST(QZPoint3d, EqualityTolerance)
{
    const QZPoint3d base(1, 1, 1);
    // The tolerance applies to each axis by itself. These points are about 0.00156 apart, more
    // than 0.001, yet no axis differs by more than 0.0009.
    EXPECT_TRUE(base.isEqualToPoint(QZPoint3d(1.0009, 0.9991, 1.0009)));
    EXPECT_FALSE(base.isEqualToPoint(QZPoint3d(1.0011, 1, 1)));
    EXPECT_FALSE(base.isEqualToPoint(QZPoint3d(1, 1, 0.9989)));
}

TEST(QZPoint3d, DistancesCentresAndAngles)
{
    const QZPoint3d o(0, 0, 0), a(1, 0, 0), b(0, 2, 0);
    EXPECT_EQ(QZPoint3d::distancePointToPoint(QZPoint3d(1, 2, 3), QZPoint3d(4, 6, 3)), 5.0);
    EXPECT_EQ(QZPoint3d::distanceSquaredPointToPoint(QZPoint3d(1, 2, 3), QZPoint3d(4, 6, 3)), 25.0);
    EXPECT_TRUE(QZPoint3d::pointAtCenterOfPointAndPoint(a, b).isEqualToPoint(QZPoint3d(0.5, 1, 0)));
    const QZPoint3d points[] = {a, b, QZPoint3d(2, 1, 3)};
    // The three points sum to 3 on every axis, so their mean is (1, 1, 1).
    EXPECT_TRUE(QZPoint3d::pointAtCenterOfPointsNumberOfPoints(points)->isEqualToPoint(QZPoint3d(1, 1, 1)));
    // An empty list has no centre, and the mean would divide by zero.
    EXPECT_FALSE(QZPoint3d::pointAtCenterOfPointsNumberOfPoints({}));

    // acos(0) * 57.296 is about 90.0003, so a plain 90 would not pass here.
    EXPECT_NEAR(QZPoint3d::angleFromPointToOriginToPoint(a, o, b), std::acos(0.0) * 57.296, kTight);
    // Points on one line through the origin: rounding puts the cosine just above 1
    // here, which must still give an angle of 0, not NaN.
    const QZPoint3d p(-9.301582163732151, -5.331660332852886, 0.10959317919906297);
    const QZPoint3d far = QZPoint3d::scalePointScalar(p, 7.436971010817322);
    EXPECT_NEAR(QZPoint3d::angleFromPointToOriginToPoint(p, o, far), 0.0, 1e-4);
    // The opposite direction puts the cosine at about -1, the other end of what acos accepts.
    EXPECT_NEAR(QZPoint3d::angleFromPointToOriginToPoint(QZPoint3d::scalePointScalar(p, -1), o, far),
                std::acos(-1.0) * 57.296, 1e-4);
    EXPECT_NEAR(QZPoint3d::radiansFromPointToOriginToNormalizedPoint(b, o, a), std::acos(0.0), kTight);
    EXPECT_NEAR(QZPoint3d::angleFromPointToOriginToNormalizedPoint(b, o, a), std::acos(0.0) * 57.296, kTight);
    // The caller passes the squared distance of b from the origin, 2 * 2 = 4, and a already has
    // length 1.
    EXPECT_NEAR(QZPoint3d::angleFromPointDistanceSquaredToOriginToNormalizedPoint(b, 4.0, a), std::acos(0.0) * 57.296,
                kTight);

    EXPECT_TRUE(QZPoint3d::translatePointToOrigin(QZPoint3d(5, 5, 5), QZPoint3d(1, 2, 3))
                    .isEqualToPoint(QZPoint3d(4, 3, 2)));
    // Undoes the step above: adding the origin to (4, 3, 2) gives (5, 5, 5) again.
    EXPECT_TRUE(QZPoint3d::translatePointFromOrigin(QZPoint3d(4, 3, 2), QZPoint3d(1, 2, 3))
                    .isEqualToPoint(QZPoint3d(5, 5, 5)));
}

} // namespace
