#pragma once

namespace velmaris {
namespace core {
namespace utils {

constexpr double kPi = 3.14159265358979323846;
constexpr float kPiFloat = static_cast<float>(kPi);
// The floats nearest to pi / 180 and 180 / pi.
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.29578f;

// One multiplication by the float factor: callers whose results tests pin
// rely on exactly this rounding, which differs from degrees * pi / 180.
constexpr float degreesToRadians(float degrees)
{
    return degrees * kRadiansPerDegree;
}

constexpr float radiansToDegrees(float radians)
{
    return radians * kDegreesPerRadian;
}

} // namespace utils
} // namespace core
} // namespace velmaris
