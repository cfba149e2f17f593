#pragma once

#include <Eigen/Geometry>
#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/physics/IPhysicsShape.h"
#include "scene/InstanceGeometry.h"
#include "scene/physics/PhysicsMaterial.h"

namespace velmaris {
namespace scene {

// One shape of a rigid body: an analytic shape or an instanced geometry,
// placed relative to the body, with its own material, mass and density.
// A mass or density of -1 means "not given".
class VELMARIS_SCENE_API PhysicsShape {
public:
    PhysicsShape();
    virtual ~PhysicsShape();

    boost::shared_ptr<IPhysicsShape> getShape() const { return shape; }
    boost::shared_ptr<InstanceGeometry> getInstanceGeometry() const { return instanceGeometry; }
    boost::shared_ptr<PhysicsMaterial> getPhysicsMaterial() const { return physicsMaterial; }
    bool getHollow() const { return hollow; }
    float getMass() const { return mass; }
    float getDensity() const { return density; }
    Eigen::Translation3f getTranslation() const { return translation; }
    Eigen::AngleAxisf getRotation() const { return rotation; }

    // An empty pointer keeps the current value.
    void setShape(boost::shared_ptr<IPhysicsShape> newShape);
    void setInstanceGeometry(boost::shared_ptr<InstanceGeometry> geometry);
    // An empty pointer clears the material.
    void setPhysicsMaterial(boost::shared_ptr<PhysicsMaterial> material) { physicsMaterial = std::move(material); }
    void setHollow(bool value) { hollow = value; }
    void setMass(float value) { mass = value; }
    void setDensity(float value) { density = value; }
    void setTranslation(Eigen::Translation3f value) { translation = value; }
    void setRotation(Eigen::AngleAxisf value) { rotation = value; }

private:
    boost::shared_ptr<IPhysicsShape> shape;
    boost::shared_ptr<InstanceGeometry> instanceGeometry;
    boost::shared_ptr<PhysicsMaterial> physicsMaterial;
    bool hollow;
    float mass;
    float density;
    Eigen::Translation3f translation;
    Eigen::AngleAxisf rotation;
};

} // namespace scene
} // namespace velmaris
