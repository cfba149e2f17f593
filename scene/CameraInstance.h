#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

class Camera;
class Node;

// A camera placed under a node with a scoped identifier. Holds neither the
// node nor the camera alive.
class VELMARIS_SCENE_API CameraInstance {
public:
    CameraInstance(boost::shared_ptr<Node> node, boost::shared_ptr<Camera> camera, std::string sid);
    virtual ~CameraInstance() = default;

    // Empty once no other holder keeps the object.
    boost::shared_ptr<Camera> getCamera() const;
    boost::shared_ptr<Node> getParentNode() const;
    std::string getSID() const { return sid; }
    void setSID(std::string value) { sid = std::move(value); }

private:
    boost::weak_ptr<Node> parentNode;
    boost::weak_ptr<Camera> camera;
    std::string sid;
};

} // namespace scene
} // namespace velmaris
