#pragma once

#include <Eigen/Geometry>
#include <boost/shared_ptr.hpp>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

class PhysicsRigidBody;

// One end of a rigid constraint: the body it holds and the frame of the
// joint relative to that body. A new attachment's frame is the body's own
// (no translation, no rotation) until a loader sets it.
class VELMARIS_SCENE_API PhysicsAttachment {
public:
    explicit PhysicsAttachment(boost::shared_ptr<PhysicsRigidBody> body = boost::shared_ptr<PhysicsRigidBody>());
    virtual ~PhysicsAttachment();

    boost::shared_ptr<PhysicsRigidBody> getAttachment() const { return attachment; }
    Eigen::Translation3f getTranslate() const { return translate; }
    Eigen::AngleAxisf getRotation() const { return rotation; }

    // An empty pointer detaches the body.
    void setAttachment(boost::shared_ptr<PhysicsRigidBody> body) { attachment = std::move(body); }
    void setTranslate(Eigen::Translation3f value) { translate = value; }
    void setRotation(Eigen::AngleAxisf value) { rotation = value; }

private:
    boost::shared_ptr<PhysicsRigidBody> attachment;
    Eigen::Translation3f translate;
    Eigen::AngleAxisf rotation;
};

} // namespace scene
} // namespace velmaris
