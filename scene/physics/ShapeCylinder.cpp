/*
 * Keeps the height and the pair of radii as given and reports CYLINDER to callers.
 */
#include "scene/physics/ShapeCylinder.h"

namespace velmaris {
namespace scene {

ShapeCylinder::ShapeCylinder(float height, Eigen::Vector2f radius)
    : height(height), radius(radius)
{
}

IPhysicsShape::ShapeType ShapeCylinder::getType()
{
    return CYLINDER;
}

} // namespace scene
} // namespace velmaris
