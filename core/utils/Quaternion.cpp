/*
 * Builds rotations from an axis and angle, multiplies them and converts them back. Components stay
 * in double, so chained products lose little precision, and toAxisAngle() divides out any drift
 * from unit length.
 */
#include "core/utils/Quaternion.h"

#include <algorithm>
#include <cmath>

#include "core/utils/Angles.h"

namespace velmaris {
namespace core {
namespace utils {

Quaternion::Quaternion() : qw(1.0), qx(0.0), qy(0.0), qz(0.0) {}

Quaternion::Quaternion(const Vector<float, 3>& axis, float angleDegrees) : Quaternion()
{
    const double ax = axis[0], ay = axis[1], az = axis[2];
    const double length = std::sqrt(ax * ax + ay * ay + az * az);
    // The negated test also catches NaN. The delegated constructor has already set the identity,
    // so returning here means no rotation.
    if (!(length > 0.0) || !std::isfinite(length))
        return;
    // Half the angle in radians: 90 degrees gives pi / 4, so qw becomes about 0.7071.
    const double half = static_cast<double>(angleDegrees) * kPi / 360.0;
    const double s = std::sin(half) / length;
    qw = std::cos(half);
    qx = ax * s;
    qy = ay * s;
    qz = az * s;
}

Quaternion Quaternion::operator*(const Quaternion& o) const
{
    Quaternion r;
    r.qw = qw * o.qw - qx * o.qx - qy * o.qy - qz * o.qz;
    r.qx = qw * o.qx + qx * o.qw + qy * o.qz - qz * o.qy;
    r.qy = qw * o.qy - qx * o.qz + qy * o.qw + qz * o.qx;
    r.qz = qw * o.qz + qx * o.qy - qy * o.qx + qz * o.qw;
    return r;
}

Vector<float, 4> Quaternion::toAxisAngle() const
{
    const double norm = std::sqrt(qw * qw + qx * qx + qy * qy + qz * qz);
    if (!(norm > 0.0))
        return Vector<float, 4>(1.0f, 0.0f, 0.0f, 0.0f);
    // Rounding could leave w just outside -1 to 1, where acos gives NaN.
    const double w = std::clamp(qw / norm, -1.0, 1.0);
    const double s = std::sqrt(std::max(0.0, 1.0 - w * w));
    // With almost no sine there is no axis to divide out. A full turn (w = -1) also ends here and
    // reports angle 0.
    if (s < 1e-9)
        return Vector<float, 4>(1.0f, 0.0f, 0.0f, 0.0f);
    const double angle = 2.0 * std::acos(w) * 180.0 / kPi;
    return Vector<float, 4>(static_cast<float>(qx / norm / s), static_cast<float>(qy / norm / s),
                            static_cast<float>(qz / norm / s), static_cast<float>(angle));
}

} // namespace utils
} // namespace core
} // namespace velmaris
