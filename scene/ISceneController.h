#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/shared_ptr.hpp>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

class SceneManager;

// What the scene thread drives. update runs on the scene thread with the
// controller lock and the scene lock held; attach runs once, without either.
// The destructor is protected: owners hold implementations through
// boost::shared_ptr, which deletes the concrete type.
class VELMARIS_SCENE_API ISceneController {
public:
    // true: only observes the scene, and runs after the changing controllers.
    virtual bool isReadOnly() = 0;
    virtual void attach(boost::shared_ptr<SceneManager> scene) = 0;
    // true when it changed the scene.
    virtual bool update(boost::posix_time::time_duration elapsed) = 0;

protected:
    ISceneController() = default;
    ISceneController(const ISceneController&) = default;
    ISceneController& operator=(const ISceneController&) = default;
    ~ISceneController() = default;
};

} // namespace scene
} // namespace velmaris
