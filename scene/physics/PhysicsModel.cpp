#include "scene/physics/PhysicsModel.h"

namespace velmaris {
namespace scene {

PhysicsModel::PhysicsModel(std::string id, std::string name) : id(std::move(id)), name(std::move(name)) {}

PhysicsModel::~PhysicsModel() = default;

// The libraries are stored as a loader hands them over, so an empty entry is
// possible and is skipped rather than dereferenced.
boost::shared_ptr<PhysicsRigidBody> PhysicsModel::getRigidBodyById(std::string id) const
{
    for (const boost::shared_ptr<PhysicsRigidBody>& body : rigidBodies)
        if (body && body->getID() == id)
            return body;
    return boost::shared_ptr<PhysicsRigidBody>();
}

boost::shared_ptr<PhysicsRigidConstraint> PhysicsModel::getRigidConstraintById(std::string sid) const
{
    for (const boost::shared_ptr<PhysicsRigidConstraint>& constraint : rigidConstraints)
        if (constraint && constraint->getSid() == sid)
            return constraint;
    return boost::shared_ptr<PhysicsRigidConstraint>();
}

} // namespace scene
} // namespace velmaris
