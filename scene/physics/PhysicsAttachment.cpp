/*
 * Builds an attachment with an identity frame; the angle is zero, so the choice of the x axis has
 * no effect.
 */
#include "scene/physics/PhysicsAttachment.h"

#include "scene/physics/PhysicsRigidBody.h"

namespace velmaris {
namespace scene {

PhysicsAttachment::PhysicsAttachment(boost::shared_ptr<PhysicsRigidBody> body)
    : attachment(std::move(body)), translate(0.0f, 0.0f, 0.0f), rotation(0.0f, Eigen::Vector3f::UnitX())
{
}

PhysicsAttachment::~PhysicsAttachment() = default;

} // namespace scene
} // namespace velmaris
