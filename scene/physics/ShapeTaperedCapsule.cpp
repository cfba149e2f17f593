/*
 * Holds a height and two pairs of end radii exactly as passed in, and answers type queries with
 * TAPERED_CAPSULE.
 */
#include "scene/physics/ShapeTaperedCapsule.h"

namespace velmaris {
namespace scene {

ShapeTaperedCapsule::ShapeTaperedCapsule(float height, Eigen::Vector2f radius1, Eigen::Vector2f radius2)
    : height(height), radius1(radius1), radius2(radius2)
{
}

IPhysicsShape::ShapeType ShapeTaperedCapsule::getType()
{
    return TAPERED_CAPSULE;
}

} // namespace scene
} // namespace velmaris
