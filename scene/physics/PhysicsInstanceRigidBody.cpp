/*
 * Stores the shared body and its target node as passed, without a test for empty pointers; no
 * setter replaces them later.
 */
#include "scene/physics/PhysicsInstanceRigidBody.h"

namespace velmaris {
namespace scene {

PhysicsInstanceRigidBody::PhysicsInstanceRigidBody(boost::shared_ptr<PhysicsRigidBody> body,
                                                   boost::shared_ptr<Node> target)
    : body(std::move(body)), target(std::move(target))
{
}

PhysicsInstanceRigidBody::~PhysicsInstanceRigidBody() = default;

} // namespace scene
} // namespace velmaris
