/*
 * Stores projection values and announces each change by camera id; the scene is held weakly, so a
 * camera may outlive it.
 */
#include "scene/Camera.h"

#include "scene/Events.h"

namespace velmaris {
namespace scene {

Camera::Camera(boost::shared_ptr<SceneManager> scene, Type type, std::string id, std::string name)
    : sceneManager(scene), id(std::move(id)), name(std::move(name)), type(type),
      yFov(type == ORTHOGRAPHIC ? 1.0f : 45.0f), zNear(0.1f), zFar(10000.0f)
{
}

void Camera::setYFov(float value)
{
    // Stored before the event goes out, so a listener reading the camera finds the new value.
    // Equal values are announced too.
    yFov = value;
    triggerUpdateEvent();
}

void Camera::setZNear(float value)
{
    zNear = value;
    triggerUpdateEvent();
}

void Camera::setZFar(float value)
{
    zFar = value;
    triggerUpdateEvent();
}

void Camera::triggerUpdateEvent()
{
    events::raise(sceneManager, events::kCameraUpdated, id);
}

} // namespace scene
} // namespace velmaris
