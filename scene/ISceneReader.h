#pragma once

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

class SceneManager;

// What an importer offers a host: load its file into a scene. The
// destructor is protected: nothing deletes a reader through this interface.
class VELMARIS_SCENE_API ISceneReader {
public:
    // true on success.
    virtual bool loadScene(boost::shared_ptr<SceneManager> scene) = 0;

protected:
    ISceneReader() = default;
    ISceneReader(const ISceneReader&) = default;
    ISceneReader& operator=(const ISceneReader&) = default;
    ~ISceneReader() = default;
};

} // namespace scene
} // namespace velmaris
