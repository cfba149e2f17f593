#pragma once

#include <utility>

#include <boost/shared_ptr.hpp>

#include "scene/SceneManager.h"

namespace velmaris {
namespace qt {

// Holds a scene's lock (SceneManager::lockScene) for the lifetime of one
// call that changes the scene or its player from a thread other than the
// scene thread, and releases it on every way out, an exception included.
//
// The lock is not recursive: take one guard per call, never around widget
// updates, whose signals may re-enter code that takes its own guard. An
// empty scene takes no lock (no scene thread can run concurrently then).
class ScopedSceneLock {
public:
    explicit ScopedSceneLock(boost::shared_ptr<scene::SceneManager> scene) : scene(std::move(scene))
    {
        if (this->scene)
            this->scene->lockScene();
    }
    ~ScopedSceneLock()
    {
        if (scene)
            scene->unlockScene();
    }
    ScopedSceneLock(const ScopedSceneLock&) = delete;
    ScopedSceneLock& operator=(const ScopedSceneLock&) = delete;

private:
    boost::shared_ptr<scene::SceneManager> scene;
};

} // namespace qt
} // namespace velmaris
