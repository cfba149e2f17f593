#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/physics/PhysicsRigidBody.h"
#include "scene/physics/PhysicsRigidConstraint.h"

namespace velmaris {
namespace scene {

// A reusable set of rigid bodies and the constraints that join them; physics
// scenes place it on nodes through PhysicsInstanceModel.
class VELMARIS_SCENE_API PhysicsModel {
public:
    PhysicsModel(std::string id, std::string name);
    virtual ~PhysicsModel();

    std::string getID() const { return id; }
    std::string getName() const { return name; }
    const std::vector<boost::shared_ptr<PhysicsRigidBody>>& getRigidBodyLibrary() const { return rigidBodies; }
    const std::vector<boost::shared_ptr<PhysicsRigidConstraint>>& getRigidConstraintLibrary() const
    {
        return rigidConstraints;
    }
    // The first entry in library order with exactly this id (sid for the
    // constraints), or an empty pointer.
    boost::shared_ptr<PhysicsRigidBody> getRigidBodyById(std::string id) const;
    boost::shared_ptr<PhysicsRigidConstraint> getRigidConstraintById(std::string sid) const;

    void setName(std::string newName) { name = std::move(newName); }
    void setRigidBodyLibrary(std::vector<boost::shared_ptr<PhysicsRigidBody>> library)
    {
        rigidBodies = std::move(library);
    }
    void setRigidConstraintLibrary(std::vector<boost::shared_ptr<PhysicsRigidConstraint>> library)
    {
        rigidConstraints = std::move(library);
    }

private:
    std::string id;
    std::string name;
    std::vector<boost::shared_ptr<PhysicsRigidBody>> rigidBodies;
    std::vector<boost::shared_ptr<PhysicsRigidConstraint>> rigidConstraints;
};

} // namespace scene
} // namespace velmaris
