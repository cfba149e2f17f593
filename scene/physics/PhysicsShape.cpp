/*
 * Starts a shape as not hollow, with no geometry or material, unmoved and unrotated, and
 * implements the two setters that ignore empty pointers.
 */
#include "scene/physics/PhysicsShape.h"

namespace velmaris {
namespace scene {

PhysicsShape::PhysicsShape()
    : hollow(false),
      mass(-1.0f),
      density(-1.0f),
      translation(0.0f, 0.0f, 0.0f),
      rotation(0.0f, Eigen::Vector3f::UnitX())
{
}

PhysicsShape::~PhysicsShape() = default;

void PhysicsShape::setShape(boost::shared_ptr<IPhysicsShape> newShape)
{
    // Leaves any instanced geometry in place: the two pointers are set independently.
    if (newShape)
        shape = std::move(newShape);
}

void PhysicsShape::setInstanceGeometry(boost::shared_ptr<InstanceGeometry> geometry)
{
    if (geometry)
        instanceGeometry = std::move(geometry);
}

} // namespace scene
} // namespace velmaris
