/*
 * Pairs a geometry instance with the controller that deforms it, sharing ownership of both, and
 * carries a list of skeleton names that is copied out on reading.
 */
#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/InstanceGeometry.h"

namespace velmaris {
namespace scene {

class Controller;

// A skin or morph controller placed on a node, with the geometry instance it
// deforms.
class VELMARIS_SCENE_API InstanceController {
public:
    // Neither pointer is checked, so getInstanceGeometry may return an empty one;
    // Node::setMaterial and Node::ownWorldBox test for that before using it.
    InstanceController(boost::shared_ptr<InstanceGeometry> instanceGeometry, boost::shared_ptr<Controller> controller)
        : instanceGeometry(std::move(instanceGeometry)), controller(std::move(controller))
    {
    }
    virtual ~InstanceController() = default;

    boost::shared_ptr<InstanceGeometry> getInstanceGeometry() const { return instanceGeometry; }
    boost::shared_ptr<Controller> getController() const { return controller; }
    std::vector<std::string> getSkeletons() const { return skeletons; }
    void setSkeletons(std::vector<std::string> list) { skeletons = std::move(list); }

private:
    boost::shared_ptr<InstanceGeometry> instanceGeometry;
    boost::shared_ptr<Controller> controller;
    std::vector<std::string> skeletons;
};

} // namespace scene
} // namespace velmaris
