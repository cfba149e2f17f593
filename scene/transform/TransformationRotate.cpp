#include "scene/transform/TransformationRotate.h"

#include <algorithm>
#include <cmath>

#include "core/utils/Angles.h"
#include "core/utils/Quaternion.h"

namespace velmaris {
namespace scene {

namespace {
// Beyond about 174 degrees the axis is read from the symmetric part of the
// matrix: the skew-symmetric part is too small to carry its direction.
constexpr double kSmallSkew = 0.1;
} // namespace

TransformationRotate::TransformationRotate()
    : rotationAxis(1.0f, 0.0f, 0.0f), angle(0.0f)
{
}

TransformationRotate::TransformationRotate(Vector axis, float angle)
    : rotationAxis(axis), angle(angle)
{
}

void TransformationRotate::setRotationAxis(float x, float y, float z)
{
    setRotationAxis(Vector(x, y, z));
}

void TransformationRotate::setRotationAxis(Vector axis)
{
    rotationAxis = axis;
    const double x = axis[0], y = axis[1], z = axis[2];
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length > 0.0) {
        rotationAxis[0] = static_cast<float>(x / length);
        rotationAxis[1] = static_cast<float>(y / length);
        rotationAxis[2] = static_cast<float>(z / length);
    }
    markUpdated();
}

void TransformationRotate::setAngle(float value)
{
    angle = value;
    markUpdated();
}

void TransformationRotate::rotateBy(Vector axis, float byAngle)
{
    const core::utils::Quaternion q1(rotationAxis, angle);
    const core::utils::Quaternion q2(Vector(-axis[0], -axis[1], -axis[2]), byAngle);
    const core::utils::Vector<float, 4> axisAngle = (q1 * q2).toAxisAngle();
    rotationAxis = Vector(axisAngle[0], axisAngle[1], axisAngle[2]);
    angle = axisAngle[3];
    markUpdated();
}

void TransformationRotate::setFromMatrix(core::utils::Matrix m)
{
    // Element (row r, column c) is m[4c + r]. With cos = (trace - 1) / 2 and
    // w = sin * axis from the skew-symmetric part, the angle is
    // atan2(|w|, cos): unlike acos(cos) it stays accurate near 0 and 180
    // degrees, and a trace pushed past 3 by rounding cannot make it NaN.
    const double c = std::clamp((double(m[0]) + m[5] + m[10] - 1.0) * 0.5, -1.0, 1.0);
    const double w[3] = {(double(m[6]) - m[9]) * 0.5, (double(m[8]) - m[2]) * 0.5, (double(m[1]) - m[4]) * 0.5};
    const double wLength = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    double axis[3] = {1.0, 0.0, 0.0}; // no rotation at all
    if (c < 0.0 && wLength < kSmallSkew) {
        // Near 180 degrees the skew part vanishes into rounding; the
        // symmetric part is cos * I + (1 - cos) * axis * axis^T, and its
        // column of largest diagonal gives the axis. The skew part, where
        // there is any, gives the sense.
        double b[3][3];
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                b[r][col] = (double(m[4 * col + r]) + m[4 * r + col]) * 0.5 - (r == col ? c : 0.0);
        int k = 0;
        for (int i = 1; i < 3; ++i)
            if (b[i][i] > b[k][k])
                k = i;
        const double length = std::sqrt(b[0][k] * b[0][k] + b[1][k] * b[1][k] + b[2][k] * b[2][k]);
        if (b[k][k] > 0.0 && length > 0.0) {
            for (int i = 0; i < 3; ++i)
                axis[i] = b[i][k] / length;
            if (axis[0] * w[0] + axis[1] * w[1] + axis[2] * w[2] < 0.0)
                for (double& v : axis)
                    v = -v;
        }
    } else if (wLength > 0.0) {
        for (int i = 0; i < 3; ++i)
            axis[i] = w[i] / wLength;
    }
    const double theta = std::atan2(wLength, c);

    rotationAxis = Vector(static_cast<float>(axis[0]), static_cast<float>(axis[1]), static_cast<float>(axis[2]));
    angle = static_cast<float>(theta * 180.0 / core::utils::kPi);
    markUpdated();
}

} // namespace scene
} // namespace velmaris
