#pragma once

#include <Eigen/Core>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

// A ray from `origin` along `direction` (not necessarily of unit length).
class VELMARIS_SCENE_API Ray {
public:
    Ray();
    Ray(Eigen::Matrix<float, 3, 1> origin, Eigen::Matrix<float, 3, 1> direction);
    Ray(const Ray&) = default;
    Ray& operator=(const Ray&) = default;
    virtual ~Ray();

    Eigen::Matrix<float, 3, 1> getOrigin();
    Eigen::Matrix<float, 3, 1> getDirection();

    Eigen::Matrix<float, 3, 1> origin;
    Eigen::Matrix<float, 3, 1> direction;
};

} // namespace scene
} // namespace velmaris
