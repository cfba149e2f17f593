/*
 * Sets up a joint with no attachments and all limits at zero, and replaces the limits as one
 * group.
 */
#include "scene/physics/PhysicsRigidConstraint.h"

namespace velmaris {
namespace scene {

// The limits are zeroed explicitly because Eigen's default constructor leaves fixed-size vectors
// uninitialised.
PhysicsRigidConstraint::PhysicsRigidConstraint(std::string sid, std::string name, bool enabled, bool interpenetrate)
    : sid(std::move(sid)),
      name(std::move(name)),
      enabled(enabled),
      interpenetrate(interpenetrate),
      linearTranslationMin(Eigen::Vector3f::Zero()),
      linearTranslationMax(Eigen::Vector3f::Zero()),
      linearRotationMin(Eigen::Vector3f::Zero()),
      linearRotationMax(Eigen::Vector3f::Zero())
{
}

PhysicsRigidConstraint::~PhysicsRigidConstraint() = default;

void PhysicsRigidConstraint::setLinearlimits(Eigen::Vector3f translationMin, Eigen::Vector3f translationMax,
                                             Eigen::Vector3f rotationMin, Eigen::Vector3f rotationMax)
{
    // All four vectors are overwritten and none is compared, so a minimum above its maximum is
    // stored as is.
    linearTranslationMin = translationMin;
    linearTranslationMax = translationMax;
    linearRotationMin = rotationMin;
    linearRotationMax = rotationMax;
}

} // namespace scene
} // namespace velmaris
