/*
 * Checks vector arithmetic and the normal and plane offset of triangles against fixed values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Geometry/KvTriangle3.h"

namespace
{
void expectVector(const KvVector3& v, double x, double y, double z)
{
    EXPECT_DOUBLE_EQ(v.x, x);
    EXPECT_DOUBLE_EQ(v.y, y);
    EXPECT_DOUBLE_EQ(v.z, z);
}

TEST(KvVector3, AlgebraFollowsTheUsualConventions)
{
    const KvVector3 a(1, 2, 3);
    const KvVector3 b(4, -5, 6);
    expectVector(a + b, 5, -3, 9);
    expectVector(a - b, -3, 7, -3);
    expectVector(a * 2.0, 2, 4, 6);
    expectVector(b / 2.0, 2, -2.5, 3);
    EXPECT_DOUBLE_EQ(KvVector3::dot(a, b), 12.0);
    expectVector(KvVector3::cross({1, 0, 0}, {0, 1, 0}), 0, 0, 1);
    // By components: 2*6 - 3*(-5) = 27, 3*4 - 1*6 = 6, 1*(-5) - 2*4 = -13.
    expectVector(KvVector3::cross(a, b), 27, 6, -13);
    EXPECT_DOUBLE_EQ(KvVector3(3, 4, 12).length(), 13.0);
    expectVector(KvVector3(0, 0, 5).normalised(), 0, 0, 1);
    KvVector3 c = a;
    c += b;
    expectVector(c, 5, -3, 9);
}

TEST(KvTriangle3, NormalFollowsCornerOrderAndOffsetFollowsTranslation)
{
    const KvTriangle3 t({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    expectVector(t.getNormal(), 0, 0, 1);
    // Swapping two corners reverses the winding and so turns the normal round.
    expectVector(KvTriangle3({0, 0, 0}, {0, 1, 0}, {1, 0, 0}).getNormal(), 0, 0, -1);

    KvTriangle3 moved = t;
    moved.translate({0, 0, 2});
    // The offset is measured from the origin along the normal (0, 0, 1), so a shift by 2 in z
    // gives 2.
    EXPECT_DOUBLE_EQ(moved.getPlaneOffset(), 2.0);
    EXPECT_DOUBLE_EQ((t + KvVector3(0, 0, -3)).getPlaneOffset(), -3.0);
    EXPECT_DOUBLE_EQ(t.getPlaneOffset(), 0.0);
}

TEST(KvTriangle3, DegenerateTriangleGivesNonFiniteNormal)
{
    // The corners lie on one line, so the cross product of the edges is zero and has no direction
    // to normalise.
    const KvTriangle3 line({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    EXPECT_FALSE(std::isfinite(line.getNormal().x));
    EXPECT_FALSE(std::isfinite(line.getPlaneOffset()));
}
} // namespace
