#pragma once

#include <cmath>

#include <Eigen/Core>

#include "core/utils/Angles.h"

// The GL-convention camera matrices the window, the renderer and the camera
// input handler share (right-handed eye space looking down -z, clip depth
// -1..1). Internal to the engine.
namespace velmaris {
namespace engine {
namespace renderer {

inline Eigen::Matrix4f perspective(float yfovDegrees, float aspect, float znear, float zfar)
{
    const float f = 1.0f / std::tan(yfovDegrees * core::utils::kPiFloat / 360.0f);
    Eigen::Matrix4f m = Eigen::Matrix4f::Zero();
    m(0, 0) = f / aspect;
    m(1, 1) = f;
    m(2, 2) = (zfar + znear) / (znear - zfar);
    m(2, 3) = 2.0f * zfar * znear / (znear - zfar);
    m(3, 2) = -1.0f;
    return m;
}

inline Eigen::Matrix4f orthographic(float halfWidth, float halfHeight, float znear, float zfar)
{
    Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
    m(0, 0) = 1.0f / halfWidth;
    m(1, 1) = 1.0f / halfHeight;
    m(2, 2) = -2.0f / (zfar - znear);
    m(2, 3) = -(zfar + znear) / (zfar - znear);
    return m;
}

// An up direction (nearly) along the line of sight is replaced by an axis
// across it, so the basis stays finite.
inline Eigen::Matrix4f lookAt(const Eigen::Vector3f& eye, const Eigen::Vector3f& target, Eigen::Vector3f up)
{
    const Eigen::Vector3f f = (target - eye).normalized();
    if (std::fabs(f.dot(up.normalized())) > 0.99f)
        up = std::fabs(f.y()) < 0.99f ? Eigen::Vector3f::UnitY() : Eigen::Vector3f::UnitX();
    const Eigen::Vector3f s = f.cross(up).normalized();
    const Eigen::Vector3f u = s.cross(f);
    Eigen::Matrix4f view = Eigen::Matrix4f::Identity();
    view.block<1, 3>(0, 0) = s.transpose();
    view.block<1, 3>(1, 0) = u.transpose();
    view.block<1, 3>(2, 0) = -f.transpose();
    view(0, 3) = -s.dot(eye);
    view(1, 3) = -u.dot(eye);
    view(2, 3) = f.dot(eye);
    return view;
}

} // namespace renderer
} // namespace engine
} // namespace velmaris
