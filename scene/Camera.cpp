#include "scene/Camera.h"

#include "scene/Events.h"
#include "scene/SceneManager.h"

namespace velmaris {
namespace scene {

Camera::Camera(boost::shared_ptr<SceneManager> scene, Type type, std::string id, std::string name)
    : sceneManager(scene), id(std::move(id)), name(std::move(name)), type(type),
      yFov(type == ORTHOGRAPHIC ? 1.0f : 45.0f), zNear(0.1f), zFar(10000.0f)
{
}

void Camera::setYFov(float value)
{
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
    boost::shared_ptr<SceneManager> scene = sceneManager.lock();
    if (!scene)
        return;
    scene->triggerEvent(
        core::event::Event(core::event::EventType(events::kCameraUpdated), core::event::EventData(id), ""));
}

} // namespace scene
} // namespace velmaris
