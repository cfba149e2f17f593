/*
 * Stores the four plane coefficients unchanged and answers type queries with PLANE.
 */
#include "scene/physics/ShapePlane.h"

namespace velmaris {
namespace scene {

ShapePlane::ShapePlane(Eigen::Vector4f equation)
    : equation(equation)
{
}

IPhysicsShape::ShapeType ShapePlane::getType()
{
    return PLANE;
}

} // namespace scene
} // namespace velmaris
