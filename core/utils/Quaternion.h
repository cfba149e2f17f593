#pragma once

#include "core/Export.h"
#include "core/utils/Vector.h"

namespace velmaris {
namespace core {
namespace utils {

// Unit rotation quaternion built from an axis and an angle in degrees
// (right-handed: a positive angle turns counter-clockwise looking down the
// axis). Products compose like rotation matrices: (a * b) applies b first.
class VELMARIS_CORE_API Quaternion {
public:
    Quaternion(); // no rotation
    // The axis need not be of unit length; a zero axis gives no rotation.
    Quaternion(const Vector<float, 3>& axis, float angleDegrees);

    Quaternion operator*(const Quaternion& other) const;

    // Axis in components 0 to 2 (unit length), angle in degrees (0 to 360)
    // in component 3; no rotation gives axis (1, 0, 0) and angle 0.
    Vector<float, 4> toAxisAngle() const;

    float w() const { return qw; }
    float x() const { return qx; }
    float y() const { return qy; }
    float z() const { return qz; }

private:
    double qw, qx, qy, qz;
};

} // namespace utils
} // namespace core
} // namespace velmaris
