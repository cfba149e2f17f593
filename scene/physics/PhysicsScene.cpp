/*
 * Builds a scene with gravity along negative z, a time step of about 0.0167 and no models.
 */
#include "scene/physics/PhysicsScene.h"

namespace velmaris {
namespace scene {

PhysicsScene::PhysicsScene(std::string id, std::string name)
    : id(std::move(id)), name(std::move(name)), gravity(0.0f, 0.0f, -9.81f), timeStep(1.0f / 60.0f)
{
}

PhysicsScene::~PhysicsScene() = default;

} // namespace scene
} // namespace velmaris
