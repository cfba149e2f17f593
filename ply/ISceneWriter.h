#pragma once

#include <boost/shared_ptr.hpp>

#include "ply/Export.h"

namespace velmaris {
namespace scene {

class SceneManager;

// Saves a scene somewhere; true on success. Implementations are held by their
// own type, never deleted through this interface.
class VELMARIS_PLY_API ISceneWriter {
public:
    virtual bool saveScene(boost::shared_ptr<SceneManager> scene) = 0;

protected:
    ISceneWriter() = default;
    ISceneWriter(const ISceneWriter&) = default;
    ISceneWriter& operator=(const ISceneWriter&) = default;
    ~ISceneWriter() = default;
};

} // namespace scene
} // namespace velmaris
