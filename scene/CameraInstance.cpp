/*
 * Ties a camera to a node through weak pointers, which the getters turn into owning ones for as
 * long as the caller keeps them.
 */
#include "scene/CameraInstance.h"

namespace velmaris {
namespace scene {

CameraInstance::CameraInstance(boost::shared_ptr<Node> node, boost::shared_ptr<Camera> camera, std::string sid)
    : parentNode(node), camera(camera), sid(std::move(sid))
{
}

boost::shared_ptr<Camera> CameraInstance::getCamera() const
{
    return camera.lock();
}

boost::shared_ptr<Node> CameraInstance::getParentNode() const
{
    return parentNode.lock();
}

} // namespace scene
} // namespace velmaris
