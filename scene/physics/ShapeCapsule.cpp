/*
 * Stores the height and both radius values without a check and identifies itself as CAPSULE.
 */
#include "scene/physics/ShapeCapsule.h"

namespace velmaris {
namespace scene {

ShapeCapsule::ShapeCapsule(float height, Eigen::Vector2f radius)
    : height(height), radius(radius)
{
}

IPhysicsShape::ShapeType ShapeCapsule::getType()
{
    return CAPSULE;
}

} // namespace scene
} // namespace velmaris
