#pragma once

#include <string>

#include <Eigen/Core>
#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/physics/PhysicsAttachment.h"

namespace velmaris {
namespace scene {

// A joint between two bodies of a model: the reference attachment, the
// attached one, and the limits of their relative translation and rotation
// (per axis). The limits are zero until a loader sets
// them.
class VELMARIS_SCENE_API PhysicsRigidConstraint {
public:
    PhysicsRigidConstraint(std::string sid, std::string name, bool enabled, bool interpenetrate);
    virtual ~PhysicsRigidConstraint();

    std::string getSid() const { return sid; }
    std::string getName() const { return name; }
    bool isEnabled() const { return enabled; }
    bool allowInterpenetrate() const { return interpenetrate; }
    boost::shared_ptr<PhysicsAttachment> getAttachment() const { return attachment; }
    boost::shared_ptr<PhysicsAttachment> getRefAttachment() const { return refAttachment; }
    Eigen::Vector3f getLinearTranslationMin() const { return linearTranslationMin; }
    Eigen::Vector3f getLinearTranslationMax() const { return linearTranslationMax; }
    Eigen::Vector3f getLinearRotationMin() const { return linearRotationMin; }
    Eigen::Vector3f getLinearRotationMax() const { return linearRotationMax; }

    // Empty pointers are stored as given.
    void setAttachment(boost::shared_ptr<PhysicsAttachment> value) { attachment = std::move(value); }
    void setRefAttachment(boost::shared_ptr<PhysicsAttachment> value) { refAttachment = std::move(value); }
    void setLinearlimits(Eigen::Vector3f translationMin, Eigen::Vector3f translationMax, Eigen::Vector3f rotationMin,
                         Eigen::Vector3f rotationMax);

private:
    std::string sid;
    std::string name;
    boost::shared_ptr<PhysicsAttachment> refAttachment;
    boost::shared_ptr<PhysicsAttachment> attachment;
    bool enabled;
    bool interpenetrate;
    Eigen::Vector3f linearTranslationMin;
    Eigen::Vector3f linearTranslationMax;
    Eigen::Vector3f linearRotationMin;
    Eigen::Vector3f linearRotationMax;
};

} // namespace scene
} // namespace velmaris
