#pragma once

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

class SceneManager;

// What an importer offers a host: load its file into a scene.
class VELMARIS_SCENE_API ISceneReader {
public:
    // true on success.
    virtual bool loadScene(boost::shared_ptr<SceneManager> scene) = 0;
};

} // namespace scene
} // namespace velmaris
