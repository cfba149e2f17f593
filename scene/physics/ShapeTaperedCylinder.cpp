/*
 * Holds a height and two pairs of end radii exactly as passed in, and answers type queries with
 * TAPERED_CYLINDER.
 */
#include "scene/physics/ShapeTaperedCylinder.h"

namespace velmaris {
namespace scene {

ShapeTaperedCylinder::ShapeTaperedCylinder(float height, Eigen::Vector2f radius1, Eigen::Vector2f radius2)
    : height(height), radius1(radius1), radius2(radius2)
{
}

IPhysicsShape::ShapeType ShapeTaperedCylinder::getType()
{
    return TAPERED_CYLINDER;
}

} // namespace scene
} // namespace velmaris
