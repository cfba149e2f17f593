#pragma once

#include <string>

#include <Eigen/Core>
#include <boost/shared_ptr.hpp>

#include "core/event/Event.h"
#include "core/event/EventManager.h"
#include "core/utils/Matrix.h"
#include "scene/Events.h"

namespace velmaris {
namespace scene {
namespace detail {

// A node's two transformation events, "NodeTransformationUpdate" (id, local
// matrix) then "SceneUpdate", raised through one event manager by a caller
// that announces many nodes in a row (the player's tick): the listeners are
// looked up once per change of them, the unchanging "SceneUpdate" is made
// once, and the matrix text is written only if a listener reads it.
class TransformationEvents {
public:
    explicit TransformationEvents(boost::shared_ptr<core::event::EventManager> manager)
        : manager(std::move(manager)), transformationRoute(events::kNodeTransformationUpdate),
          sceneUpdateRoute(events::kSceneUpdate),
          transformation(core::event::EventType(events::kNodeTransformationUpdate), core::event::EventData(""), ""),
          sceneUpdate(core::event::EventType(events::kSceneUpdate), core::event::EventData(""), "")
    {
    }

    const boost::shared_ptr<core::event::EventManager>& getManager() const { return manager; }

    // Whether either event could reach a listener now.
    bool heard()
    {
        return manager && (manager->hasListeners(transformationRoute) || manager->hasListeners(sceneUpdateRoute));
    }

    // Each event only when someone may receive it.
    void announce(const std::string& id, const Eigen::Matrix4f& local)
    {
        if (!manager)
            return;
        if (manager->hasListeners(transformationRoute)) {
            transformation.setEventData(core::event::EventData(id, core::utils::Matrix(local.data())));
            manager->triggerEvent(transformationRoute, transformation);
        }
        if (manager->hasListeners(sceneUpdateRoute))
            manager->triggerEvent(sceneUpdateRoute, sceneUpdate);
    }

private:
    boost::shared_ptr<core::event::EventManager> manager;
    core::event::EventManager::Route transformationRoute;
    core::event::EventManager::Route sceneUpdateRoute;
    // Given each node's data in turn.
    core::event::Event transformation;
    const core::event::Event sceneUpdate;
};

} // namespace detail
} // namespace scene
} // namespace velmaris
