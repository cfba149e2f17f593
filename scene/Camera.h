#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

class SceneManager;

// A camera's projection. Changes of the projection values raise
// "CameraUpdated" (data: the camera id) through the scene while it lives.
class VELMARIS_SCENE_API Camera {
public:
    enum Type { PERSPECTIVE = 0, ORTHOGRAPHIC = 1 };

    // Perspective: y field of view 45; orthographic: 1.0; planes 0.1 and
    // 10000 for every type. Other type values get the perspective defaults.
    Camera(boost::shared_ptr<SceneManager> scene, Type type, std::string id, std::string name);
    virtual ~Camera() = default;

    std::string getID() const { return id; }
    std::string getName() const { return name; }
    Type getCameraType() const { return type; }
    float getYFov() const { return yFov; }
    float getZNear() const { return zNear; }
    float getZFar() const { return zFar; }

    void setYFov(float value);
    void setZNear(float value);
    void setZFar(float value);
    // Keeps the projection values and raises nothing.
    void setCameraType(Type value) { type = value; }

protected:
    void triggerUpdateEvent();

private:
    boost::weak_ptr<SceneManager> sceneManager;
    std::string id;
    std::string name;
    Type type;
    float yFov;
    float zNear;
    float zFar;
};

} // namespace scene
} // namespace velmaris
