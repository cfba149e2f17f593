#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/physics/PhysicsMaterial.h"
#include "scene/physics/PhysicsShape.h"

namespace velmaris {
namespace scene {

// A body of a physics model: its shapes, its material and its mass. A body
// that is not dynamic does not move (a static obstacle).
class VELMARIS_SCENE_API PhysicsRigidBody {
public:
    PhysicsRigidBody(std::string id, std::string name, bool dynamic);
    virtual ~PhysicsRigidBody();

    std::string getID() const { return id; }
    std::string getName() const { return name; }
    float getMass() const { return mass; }
    bool isDynamic() const { return dynamic; }
    boost::shared_ptr<PhysicsMaterial> getPhysicsMaterial() const { return physicsMaterial; }
    const std::vector<boost::shared_ptr<PhysicsShape>>& getShapesLibrary() const { return shapes; }
    unsigned int getShapeCount() const { return static_cast<unsigned int>(shapes.size()); }

    void setName(std::string newName) { name = std::move(newName); }
    void setMass(float value) { mass = value; }
    void setDynamic(bool value) { dynamic = value; }
    // An empty pointer keeps the current material.
    void setPhysicsMaterial(boost::shared_ptr<PhysicsMaterial> material);
    void setShapesLibrary(std::vector<boost::shared_ptr<PhysicsShape>> library) { shapes = std::move(library); }
    // Appends; an empty pointer is ignored.
    void addShape(boost::shared_ptr<PhysicsShape> shape);

private:
    std::string id;
    std::string name;
    float mass;
    bool dynamic;
    std::vector<boost::shared_ptr<PhysicsShape>> shapes;
    boost::shared_ptr<PhysicsMaterial> physicsMaterial;
};

} // namespace scene
} // namespace velmaris
