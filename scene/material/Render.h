#pragma once

#include <list>
#include <string>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

class Node;
class Material;

// One render pass: the camera node it renders from, the layers it draws and
// the material it applies.
class VELMARIS_SCENE_API Render {
public:
    Render(boost::shared_ptr<Node> cameraNode, std::list<std::string> layers, boost::shared_ptr<Material> material)
        : cameraNode(std::move(cameraNode)), layers(std::move(layers)), material(std::move(material))
    {
    }

    boost::shared_ptr<Node> getCameraNode() const { return cameraNode; }
    std::list<std::string> getLayers() const { return layers; }
    boost::shared_ptr<Material> getMaterial() const { return material; }

private:
    boost::shared_ptr<Node> cameraNode;
    std::list<std::string> layers;
    boost::shared_ptr<Material> material;
};

} // namespace scene
} // namespace velmaris
