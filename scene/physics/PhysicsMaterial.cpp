/*
 * Stores the id, the name and the three surface coefficients exactly as passed; no range is
 * checked, so a negative value is kept.
 */
#include "scene/physics/PhysicsMaterial.h"

namespace velmaris {
namespace scene {

PhysicsMaterial::PhysicsMaterial(std::string id, std::string name, float restitution, float staticFriction,
                                 float dynamicFriction)
    : id(std::move(id)),
      name(std::move(name)),
      restitution(restitution),
      staticFriction(staticFriction),
      dynamicFriction(dynamicFriction)
{
}

PhysicsMaterial::~PhysicsMaterial() = default;

} // namespace scene
} // namespace velmaris
