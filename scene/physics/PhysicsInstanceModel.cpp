/*
 * Takes over the model and parent pointers as given, empty ones included, and leaves both instance
 * lists empty.
 */
#include "scene/physics/PhysicsInstanceModel.h"

namespace velmaris {
namespace scene {

PhysicsInstanceModel::PhysicsInstanceModel(boost::shared_ptr<PhysicsModel> physicsModel,
                                           boost::shared_ptr<Node> parent)
    : physicsModel(std::move(physicsModel)), parent(std::move(parent))
{
}

PhysicsInstanceModel::~PhysicsInstanceModel() = default;

} // namespace scene
} // namespace velmaris
