/*
 * Creates a body with zero mass, no shapes and no material, and implements the two calls that
 * ignore empty pointers.
 */
#include "scene/physics/PhysicsRigidBody.h"

namespace velmaris {
namespace scene {

PhysicsRigidBody::PhysicsRigidBody(std::string id, std::string name, bool dynamic)
    : id(std::move(id)), name(std::move(name)), mass(0.0f), dynamic(dynamic)
{
}

PhysicsRigidBody::~PhysicsRigidBody() = default;

void PhysicsRigidBody::setPhysicsMaterial(boost::shared_ptr<PhysicsMaterial> material)
{
    if (material)
        physicsMaterial = std::move(material);
}

void PhysicsRigidBody::addShape(boost::shared_ptr<PhysicsShape> shape)
{
    // The filter applies to this call only; setShapesLibrary stores its list as given.
    if (shape)
        shapes.push_back(std::move(shape));
}

} // namespace scene
} // namespace velmaris
