/*
 * Holds an id, a name and three surface coefficients that bodies and shapes can share through a
 * pointer. The id comes from the constructor and has no setter, while the rest can be changed
 * later.
 */
#pragma once

#include <string>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

// Surface properties of a rigid body or of one of its shapes.
class VELMARIS_SCENE_API PhysicsMaterial {
public:
    PhysicsMaterial(std::string id, std::string name, float restitution, float staticFriction,
                    float dynamicFriction);
    virtual ~PhysicsMaterial();

    std::string getID() const { return id; }
    std::string getName() const { return name; }
    float getRestitution() const { return restitution; }
    float getStaticFriction() const { return staticFriction; }
    float getDynamicFriction() const { return dynamicFriction; }

    void setName(std::string newName) { name = std::move(newName); }
    // Changes the object in place, so each body or shape that holds this same material sees the
    // new value.
    void setRestitution(float value) { restitution = value; }
    void setStaticFriction(float value) { staticFriction = value; }
    void setDynamicFriction(float value) { dynamicFriction = value; }

private:
    std::string id;
    std::string name;
    float restitution;
    float staticFriction;
    float dynamicFriction;
};

} // namespace scene
} // namespace velmaris
