/*
 * Pins down the conventions of the small math types and the clock: element order and text form of
 * Matrix, what the bool constructors mean, degrees and factor order in Quaternion, and whole,
 * never decreasing milliseconds. The expected values are worked out by hand.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "core/system/MillisecClock.h"
#include "core/utils/Matrix.h"
#include "core/utils/Quaternion.h"
#include "core/utils/Vector.h"

using namespace velmaris::core::utils;

TEST(Matrix, KeepsTheOrderGivenAndRoundTripsItsEventText)
{
    float values[16];
    // The steps of 0.1 have no exact binary form, so the text must carry enough digits for the
    // very same floats to come back.
    for (int k = 0; k < 16; ++k)
        values[k] = static_cast<float>(k) * 0.1f - 0.7f;
    const Matrix m(values);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(m[k], values[k]);
    // Event data separates its arguments with commas, so a comma in the text would split one
    // matrix into several arguments.
    EXPECT_EQ(m.toEventDataString().find(','), std::string::npos);
    Matrix back(false);
    ASSERT_TRUE(back.fromEventDataString(m.toEventDataString()));
    EXPECT_EQ(back, m);
    EXPECT_FALSE(back.fromEventDataString("1 2 3"));

    const Matrix identity(true);
    const Matrix zero(false);
    for (int k = 0; k < 16; ++k) {
        // In a 4x4 matrix the diagonal lies at 0, 5, 10 and 15, the multiples of 5, whether it is
        // read by rows or by columns.
        EXPECT_EQ(identity[k], k % 5 == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(zero[k], 0.0f);
    }
}

TEST(Vector, BoolConstructorGivesZeros)
{
    // True gives zeros here, unlike Matrix, where it gives the identity.
    const Vector<float, 3> v(true);
    EXPECT_TRUE((v == Vector<float, 3>(0.0f, 0.0f, 0.0f)));
    const Vector<float, 3> w(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(w[0], 1.0f);
    EXPECT_EQ(w[2], 3.0f);
}

TEST(Quaternion, ComposesAnglesInDegrees)
{
    struct Case {
        Vector<float, 3> axisA;
        float angleA;
        Vector<float, 3> axisB;
        float angleB;
        Vector<float, 4> expected;
    };
    const Case cases[] = {
        // Same axis: angles add.
        {{0, 0, 1}, 30.0f, {0, 0, 1}, 60.0f, {0, 0, 1, 90.0f}},
        // Opposite turns cancel: no rotation reads as axis x, angle 0.
        {{0, 1, 0}, 45.0f, {0, -1, 0}, 45.0f, {1, 0, 0, 0.0f}},
        // Axis length does not matter.
        {{0, 0, 5}, 90.0f, {0, 0, 1}, 0.0f, {0, 0, 1, 90.0f}},
        // A zero axis is no rotation.
        {{0, 0, 0}, 90.0f, {1, 0, 0}, 90.0f, {1, 0, 0, 90.0f}},
    };
    for (const Case& c : cases) {
        // The result holds the unit axis in its first three components and the angle in degrees in
        // the fourth.
        const Vector<float, 4> r = (Quaternion(c.axisA, c.angleA) * Quaternion(c.axisB, c.angleB)).toAxisAngle();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(r[i], c.expected[i], 1e-4) << "component " << i;
    }
}

TEST(Quaternion, ProductAppliesTheRightFactorFirst)
{
    // 90 about x, then 90 about y: the composition turns about (1, 1, -1)/sqrt(3) by 120.
    const Quaternion qx(Vector<float, 3>(1, 0, 0), 90.0f);
    const Quaternion qy(Vector<float, 3>(0, 1, 0), 90.0f);
    // The sign of z tells the order: the product the other way round, qx * qy, would turn about
    // (1, 1, 1)/sqrt(3), also by 120.
    const Vector<float, 4> r = (qy * qx).toAxisAngle();
    const float s = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(r[0], s, 1e-5);
    EXPECT_NEAR(r[1], s, 1e-5);
    EXPECT_NEAR(r[2], -s, 1e-5);
    EXPECT_NEAR(r[3], 120.0f, 1e-3);
}

TEST(MillisecClock, NeverGoesBackAndHasMillisecondResolution)
{
    velmaris::core::system::MillisecClock clock(true);
    boost::posix_time::ptime previous = clock.getTime();
    for (int i = 0; i < 1000; ++i) {
        const boost::posix_time::ptime now = clock.getTime();
        // Equal readings are allowed, since many passes of the loop fit into one millisecond.
        EXPECT_GE(now, previous);
        // The fraction counts microseconds, so a remainder of 0 by 1000 means whole milliseconds.
        EXPECT_EQ(now.time_of_day().fractional_seconds() % 1000, 0);
        previous = now;
    }
}
