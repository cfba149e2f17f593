/*
 * Pairs a shared constraint with a sid and a name for the instance, all given at construction
 * since there are no setters.
 */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/physics/PhysicsRigidConstraint.h"

namespace velmaris {
namespace scene {

// A constraint of an instanced model.
class VELMARIS_SCENE_API PhysicsInstanceRigidConstraint {
public:
    PhysicsInstanceRigidConstraint(boost::shared_ptr<PhysicsRigidConstraint> constraint, std::string sid,
                                   std::string name);
    virtual ~PhysicsInstanceRigidConstraint();

    // The instance's own sid, which may differ from the one that getConstraint()->getSid()
    // returns.
    std::string getSid() const { return sid; }
    std::string getName() const { return name; }
    boost::shared_ptr<PhysicsRigidConstraint> getConstraint() const { return constraint; }

private:
    std::string sid;
    std::string name;
    boost::shared_ptr<PhysicsRigidConstraint> constraint;
};

} // namespace scene
} // namespace velmaris
