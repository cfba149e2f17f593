/*
 * Groups the settings of one simulation with the list of model instances that take part in it. It
 * runs no simulation step itself: the values are stored and handed back unchanged.
 */
#pragma once

#include <string>
#include <vector>

#include <Eigen/Core>
#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/physics/PhysicsInstanceModel.h"

namespace velmaris {
namespace scene {

// A simulation setting (gravity, time step) and the physics models it
// places in the scene. Defaults: gravity (0, 0, -9.81), 60 steps a second.
class VELMARIS_SCENE_API PhysicsScene {
public:
    // Both arguments are optional, so a scene can be created blank and given its id later through
    // setId.
    explicit PhysicsScene(std::string id = std::string(), std::string name = std::string());
    virtual ~PhysicsScene();

    std::string getID() const { return id; }
    std::string getName() const { return name; }
    Eigen::Vector3f getGravity() const { return gravity; }
    float getTimeStep() const { return timeStep; }
    // Returns the live list, not a copy, so the reference must not outlive the scene.
    const std::vector<boost::shared_ptr<PhysicsInstanceModel>>& getInstancedModels() const { return instancedModels; }

    void setId(std::string newId) { id = std::move(newId); }
    void setName(std::string newName) { name = std::move(newName); }
    void setGravity(Eigen::Vector3f value) { gravity = value; }
    void setTimeStep(float value) { timeStep = value; }
    // Replaces the whole list; to add one model, copy the current list, append to it and pass it
    // back.
    void setInstancedModels(std::vector<boost::shared_ptr<PhysicsInstanceModel>> models)
    {
        instancedModels = std::move(models);
    }

private:
    std::string id;
    std::string name;
    Eigen::Vector3f gravity;
    float timeStep;
    std::vector<boost::shared_ptr<PhysicsInstanceModel>> instancedModels;
};

} // namespace scene
} // namespace velmaris
