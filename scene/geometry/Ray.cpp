#include "scene/geometry/Ray.h"

namespace velmaris {
namespace scene {

Ray::Ray() : origin(0.0f, 0.0f, 0.0f), direction(0.0f, 0.0f, 0.0f) {}

Ray::Ray(Eigen::Matrix<float, 3, 1> origin, Eigen::Matrix<float, 3, 1> direction)
    : origin(origin), direction(direction)
{
}

Ray::~Ray() = default;

Eigen::Matrix<float, 3, 1> Ray::getOrigin() { return origin; }
Eigen::Matrix<float, 3, 1> Ray::getDirection() { return direction; }

} // namespace scene
} // namespace velmaris
