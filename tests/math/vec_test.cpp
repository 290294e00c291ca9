/*
 * Checks that the vector types lie packed in memory, so their data pointer can be handed to
 * OpenGL, and that their arithmetic gives values worked out by hand.
 */
#include <gtest/gtest.h>

#include "math/vec.h"

namespace {

TEST(Vec3, IsContiguousForGl) {
    Vec3<float> v(1, 2, 3);
    const float* p = v.data();
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(p[2], 3);
    Vec3<float> arr[2] = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(arr[0].data()[3], 4);  // arrays of vectors are packed too, as vertex arrays need
}

TEST(Vec3, Arithmetic) {
    const Vec3<double> a(1, 2, 3), b(4, -5, 6);
    EXPECT_EQ(a + b, Vec3<double>(5, -3, 9));
    EXPECT_EQ(a - b, Vec3<double>(-3, 7, -3));
    EXPECT_EQ(a * 2.0, Vec3<double>(2, 4, 6));
    EXPECT_EQ(a.mul(b), Vec3<double>(4, -10, 18));
    // 1 * 4 + 2 * -5 + 3 * 6 = 12.
    EXPECT_DOUBLE_EQ(a.dot(b), 12);
    // x cross y gives +z, which fixes the right-handed order of the operands.
    EXPECT_EQ(Vec3<double>(1, 0, 0).cross(Vec3<double>(0, 1, 0)), Vec3<double>(0, 0, 1));
    EXPECT_DOUBLE_EQ(Vec3<double>(3, 4, 0).length(), 5);
    Vec3<float> n(0, 3, 4);
    n.normalize();
    EXPECT_FLOAT_EQ(n.y, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    Vec3<float> zero;
    // Dividing by the zero length would give NaN, which equals nothing, so the comparison below
    // would fail.
    zero.normalize();
    EXPECT_EQ(zero, Vec3<float>(0, 0, 0));
    Vec3<int> i(1, 2, 3);
    i[2] = 9;
    EXPECT_EQ(i.z, 9);
}

TEST(Vec2, ArithmeticAndStorage) {
    Vec2<float> t(0.25f, 0.75f);
    EXPECT_EQ(t.data()[1], 0.75f);
    EXPECT_EQ(t + Vec2<float>(1, 1), Vec2<float>(1.25f, 1.75f));
    EXPECT_FLOAT_EQ(Vec2<float>(3, 4).length(), 5.0f);
}

}  // namespace
