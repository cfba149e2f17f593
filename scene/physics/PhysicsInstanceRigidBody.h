#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/physics/PhysicsRigidBody.h"

namespace velmaris {
namespace scene {

class Node;

// A rigid body of an instanced model bound to the node it moves. The node
// is held strongly.
class VELMARIS_SCENE_API PhysicsInstanceRigidBody {
public:
    PhysicsInstanceRigidBody(boost::shared_ptr<PhysicsRigidBody> body, boost::shared_ptr<Node> target);
    virtual ~PhysicsInstanceRigidBody();

    boost::shared_ptr<PhysicsRigidBody> getBody() const { return body; }
    boost::shared_ptr<Node> getTarget() const { return target; }

private:
    std::string sid;
    boost::shared_ptr<PhysicsRigidBody> body;
    boost::shared_ptr<Node> target;
};

} // namespace scene
} // namespace velmaris
