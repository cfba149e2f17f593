#pragma once

#include <boost/shared_ptr.hpp>

#include "scene/SceneManager.h"

namespace velmaris {
namespace qt {

// Holds the scene lock while it lives, so that a node call from the GUI
// thread does not meet the scene thread changing the same node. Nothing is
// locked without a scene. Never held across widget updates: a handler on
// the scene thread may be waiting for the GUI thread meanwhile.
class SceneLock {
public:
    explicit SceneLock(const boost::shared_ptr<scene::SceneManager>& scene) : scene(scene)
    {
        if (this->scene)
            this->scene->lockScene();
    }
    ~SceneLock()
    {
        if (scene)
            scene->unlockScene();
    }
    SceneLock(const SceneLock&) = delete;
    SceneLock& operator=(const SceneLock&) = delete;

private:
    boost::shared_ptr<scene::SceneManager> scene;
};

} // namespace qt
} // namespace velmaris
