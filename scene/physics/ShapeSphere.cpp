/*
 * Keeps the radius exactly as given and answers type queries with SPHERE.
 */
#include "scene/physics/ShapeSphere.h"

namespace velmaris {
namespace scene {

ShapeSphere::ShapeSphere(float radius)
    : radius(radius)
{
}

IPhysicsShape::ShapeType ShapeSphere::getType()
{
    return SPHERE;
}

} // namespace scene
} // namespace velmaris
