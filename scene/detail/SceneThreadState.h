#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include "core/system/IClock.h"
#include "scene/ISceneController.h"

namespace velmaris {
namespace scene {

// The scene thread's state, shared by the hub and its thread: the thread
// holds it too, so it outlives a scene destroyed on that thread.
struct SceneThreadState {
    std::vector<boost::shared_ptr<ISceneController>> sceneControllers;
    boost::shared_ptr<core::system::IClock> clock;
    std::mutex clockMutex; // the host may replace the clock while the thread reads it
    boost::posix_time::ptime lastTime;
    std::atomic<bool> stopRequested{false};
    // Set when the scene was destroyed on its own thread: from then on the
    // thread touches nothing of the scene.
    std::atomic<bool> destroyed{false};
    bool threadRunning = false;
    boost::mutex controllersMutex;
    boost::mutex sceneMutex;
    boost::mutex startMutex;
    boost::condition_variable startCondition;

    // The scene lock for an event handler: false once the scene stops.
    // A scene destroyed on its own thread detaches its event manager while
    // that thread holds the lock, waiting for running handlers; a handler
    // blocked on the lock would never return.
    bool lockForHandler()
    {
        while (!sceneMutex.try_lock()) {
            if (stopRequested)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }

    boost::shared_ptr<core::system::IClock> getClock()
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        return clock;
    }
};

} // namespace scene
} // namespace velmaris
