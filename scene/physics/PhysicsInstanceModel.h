/*
 * Ties a shared physics model to a parent node and carries the lists of instanced bodies and
 * constraints. The constructor sets the model and the parent; the lists are supplied afterwards
 * through the setters, each of which replaces its whole list.
 */
#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/physics/PhysicsInstanceRigidBody.h"
#include "scene/physics/PhysicsInstanceRigidConstraint.h"
#include "scene/physics/PhysicsModel.h"

namespace velmaris {
namespace scene {

// A forward declaration is enough here, since the header only handles shared pointers to Node.
class Node;

// A physics model placed in a physics scene under a parent node, with the
// bodies and constraints it instances. The parent node is held strongly.
class VELMARIS_SCENE_API PhysicsInstanceModel {
public:
    PhysicsInstanceModel(boost::shared_ptr<PhysicsModel> physicsModel, boost::shared_ptr<Node> parent);
    virtual ~PhysicsInstanceModel();

    boost::shared_ptr<PhysicsModel> getPhysicsModel() const { return physicsModel; }
    // Refers to the live list, so iterators taken from it do not survive a call to
    // setInstancedRigidBodies.
    const std::vector<boost::shared_ptr<PhysicsInstanceRigidBody>>& getInstancedRigidBodies() const
    {
        return instancedRigidBodies;
    }
    const std::vector<boost::shared_ptr<PhysicsInstanceRigidConstraint>>& getInstancedRigidConstraint() const
    {
        return instancedRigidConstraints;
    }

    // Entries are stored unfiltered: an empty pointer in the list reaches whoever reads it back.
    void setInstancedRigidBodies(std::vector<boost::shared_ptr<PhysicsInstanceRigidBody>> bodies)
    {
        instancedRigidBodies = std::move(bodies);
    }
    void setInstancedRigidConstraints(std::vector<boost::shared_ptr<PhysicsInstanceRigidConstraint>> constraints)
    {
        instancedRigidConstraints = std::move(constraints);
    }

private:
    std::string sid;
    boost::shared_ptr<PhysicsModel> physicsModel;
    boost::shared_ptr<Node> parent;
    std::vector<boost::shared_ptr<PhysicsInstanceRigidBody>> instancedRigidBodies;
    std::vector<boost::shared_ptr<PhysicsInstanceRigidConstraint>> instancedRigidConstraints;
};

} // namespace scene
} // namespace velmaris
