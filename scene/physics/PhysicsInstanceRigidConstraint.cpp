/*
 * Moves the constraint pointer and both strings into the instance. The initialisers follow the
 * order of the fields, not of the parameters, because members are initialised in declaration
 * order.
 */
#include "scene/physics/PhysicsInstanceRigidConstraint.h"

namespace velmaris {
namespace scene {

PhysicsInstanceRigidConstraint::PhysicsInstanceRigidConstraint(boost::shared_ptr<PhysicsRigidConstraint> constraint,
                                                               std::string sid, std::string name)
    : sid(std::move(sid)), name(std::move(name)), constraint(std::move(constraint))
{
}

PhysicsInstanceRigidConstraint::~PhysicsInstanceRigidConstraint() = default;

} // namespace scene
} // namespace velmaris
