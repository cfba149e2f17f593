/*
 * Updates the registered controllers in a loop with a 10 ms sleep between passes, and turns
 * incoming library events into changes to effects, materials and images. threadMain calls runPass,
 * which holds the controller and scene mutexes while controllers update and raises its event once
 * both are released. The event handlers and lockScene work on the same scene mutex as the pass.
 * Mutexes, flags, clock and controller list live in threadState, which can outlive the manager.
 * Stopping sets a flag, then interrupts and joins the thread, or lets it run out when the call
 * comes from the scene thread itself.
 */
#include "scene/SceneManager.h"

#include <algorithm>

#include <boost/bind/bind.hpp>

#include "scene/Events.h"
#include "scene/detail/SceneThreadState.h"

// The scene thread, its controllers and the scene lock, and the handlers of
// the "L_" events, which change the libraries under that lock.

namespace velmaris {
namespace scene {

using core::event::Event;
using core::event::EventData;
using core::event::EventType;

SceneManager::~SceneManager()
{
    stopThread(true);
}

// ---------------------------------------------------------------- scene thread

void SceneManager::threadMain()
{
    // Our own reference: *this may be destroyed on this thread during a pass.
    const boost::shared_ptr<SceneThreadState> state = threadState;
    {
        // The flag changes under startMutex, so a waiter that tests it under the same mutex cannot
        // miss the notification that follows.
        boost::lock_guard<boost::mutex> lock(state->startMutex);
        state->threadRunning = true;
    }
    state->startCondition.notify_one();

    try {
        // From here on the loop reads only the local `state` between passes, because a pass may
        // have destroyed the manager. stopRequested is tested again before the sleep, so a stop
        // made during a pass does not cost another 10 ms.
        while (!state->stopRequested) {
            runPass();
            if (state->destroyed || state->stopRequested)
                break;
            boost::this_thread::sleep(boost::posix_time::milliseconds(10));
        }
    } catch (const boost::thread_interrupted&) {
        // stop() interrupts the sleep.
    }
}

void SceneManager::runPass()
{
    // Keeps the mutexes alive until the lock guards below have released them, even if a controller
    // drops the last reference to the manager.
    const boost::shared_ptr<SceneThreadState> state = threadState;
    // stop() interrupts only the sleep between passes: a pass that has
    // started completes, with its "SyncScene", even when a controller or a
    // listener reaches an interruption point.
    boost::this_thread::disable_interruption noInterrupt;
    bool changed = false;
    boost::posix_time::ptime now;
    {
        // The controller mutex is taken before the scene mutex; code that needs both must keep
        // this order. Neither is recursive, so update() must not call lockScene,
        // addSceneController or removeSceneController.
        boost::lock_guard<boost::mutex> controllersLock(state->controllersMutex);
        boost::lock_guard<boost::mutex> sceneLock(state->sceneMutex);
        std::vector<boost::shared_ptr<ISceneController>>& list = state->sceneControllers;
        // Null entries go first, since the loop below dereferences each pointer unchecked.
        list.erase(std::remove(list.begin(), list.end(), boost::shared_ptr<ISceneController>()), list.end());
        now = state->getClock()->getTime();
        const boost::posix_time::time_duration elapsed = now - state->lastTime;
        // A copy: a controller that drops the last reference to the scene
        // must not pull the list from under the loop.
        const std::vector<boost::shared_ptr<ISceneController>> pass = list;
        // update() stands left of ||, so it runs for each controller; the other way round, the
        // first one to report a change would keep the rest from updating.
        for (const boost::shared_ptr<ISceneController>& controller : pass)
            changed = controller->update(elapsed) || changed;
    }
    // `destroyed` is tested before any member is touched. When it is set, `this` may already be
    // gone and only `state` can be used.
    if (changed && !state->destroyed) {
        boost::shared_ptr<core::event::EventManager> manager = getEventManager();
        if (manager)
            manager->triggerEvent(Event(EventType(events::kSyncScene), EventData(""), ""));
    }
    // Stores the time read before the updates, so the time spent in controllers and listeners
    // counts towards the next pass. With passes starting at 100 ms and 115 ms, the second sees 15
    // ms.
    state->lastTime = now;
}

void SceneManager::stop()
{
    stopThread(false);
}

// Can be called repeatedly: after a join the thread is no longer joinable, and a further call only
// clears the event manager again. `destroying` matters only on the scene thread, where it tells
// the running pass that the object is going away.
void SceneManager::stopThread(bool destroying)
{
    {
        // Keeps two callers from joining the same thread at once.
        std::lock_guard<std::mutex> lock(stopMutex);
        threadState->stopRequested = true;
        if (sceneThread.joinable()) {
            if (boost::this_thread::get_id() == sceneThread.get_id()) {
                // Called from a controller or a handler on the scene thread:
                // it cannot join itself. The pass ends and the loop stops; a
                // later destructor on another thread joins it.
                if (destroying) {
                    // Must be set before the destructor goes on, as runPass and threadMain rely on
                    // it to leave the members alone. Detaching lets the thread object be destroyed
                    // while its thread still runs.
                    threadState->destroyed = true;
                    sceneThread.detach();
                }
            } else {
                // Cuts the sleep short. During a pass the interruption stays pending, and the flag
                // set above ends the loop.
                sceneThread.interrupt();
                sceneThread.join();
            }
        }
    }
    // Comes after the join, so that a last pass can still send its event. When called on the scene
    // thread, the pass goes on with a null manager, which runPass checks for.
    setEventManager(boost::shared_ptr<core::event::EventManager>());
}

// Holds up the scene thread until unlockScene is called, which must happen on the same thread. A
// second call without an unlock in between blocks forever.
void SceneManager::lockScene()
{
    threadState->sceneMutex.lock();
}

void SceneManager::unlockScene()
{
    threadState->sceneMutex.unlock();
}

// Needs a manager already owned by a shared_ptr, because of shared_from_this; it cannot be called
// from the constructor.
void SceneManager::addSceneController(boost::shared_ptr<ISceneController> controller)
{
    if (!controller)
        return;
    // Attached before it is listed, so the thread never updates an
    // unattached controller.
    controller->attach(shared_from_this());
    boost::lock_guard<boost::mutex> lock(threadState->controllersMutex);
    std::vector<boost::shared_ptr<ISceneController>>& list = threadState->sceneControllers;
    // Controllers that write run before the read-only ones, which therefore see this pass's
    // changes. Adding writer A, reader R and writer B gives the order B, A, R.
    if (controller->isReadOnly())
        list.push_back(controller);
    else
        list.insert(list.begin(), controller);
}

// Waits for a running pass, which holds the same mutex. Only the first match is erased, so a
// controller added twice stays listed once.
void SceneManager::removeSceneController(boost::shared_ptr<ISceneController> controller)
{
    if (!controller)
        return;
    boost::lock_guard<boost::mutex> lock(threadState->controllersMutex);
    std::vector<boost::shared_ptr<ISceneController>>& list = threadState->sceneControllers;
    auto it = std::find(list.begin(), list.end(), controller);
    if (it != list.end())
        list.erase(it);
}

void SceneManager::setEventManager(boost::shared_ptr<core::event::EventManager> manager)
{
    core::event::EventBase::setEventManager(manager);
    if (geometryManager)
        geometryManager->setEventManager(manager);
}

boost::shared_ptr<core::system::IClock> SceneManager::getClock() const
{
    return threadState->getClock();
}

void SceneManager::setClock(boost::shared_ptr<core::system::IClock> newClock)
{
    if (!newClock)
        return;
    std::lock_guard<std::mutex> lock(threadState->clockMutex);
    threadState->clock = std::move(newClock);
}

// ---------------------------------------------------------------- event handlers

void SceneManager::registerEventHandlers()
{
    using boost::placeholders::_1;
    // The bindings hold a plain `this`, which does not keep the manager alive.
    registerHandler(EventType("L_NewEffect"), boost::bind(&SceneManager::localNewEffectHandler, this, _1));
    registerHandler(EventType("L_NewMaterial"), boost::bind(&SceneManager::localNewMaterialHandler, this, _1));
    registerHandler(EventType("L_MaterialParameterUpdated"),
                    boost::bind(&SceneManager::localMaterialParameterUpdatedHandler, this, _1));
    registerHandler(EventType("L_MaterialTechniqueChanged"),
                    boost::bind(&SceneManager::localMaterialTechniqueChangedHandler, this, _1));
}

void SceneManager::localNewEffectHandler(Event event)
{
    const std::string id = event.getEventData().getArg(1);
    const std::string filename = event.getEventData().getArg(2);
    if (id.empty() || filename.empty())
        return;
    // On true the scene mutex is already held, and the guard below adopts it instead of locking
    // again. On false the event is dropped with nothing changed.
    if (!threadState->lockForHandler())
        return;
    boost::lock_guard<boost::mutex> lock(threadState->sceneMutex, boost::adopt_lock);
    effects.push_back(boost::shared_ptr<Effect>(new Effect(id, filename, "")));
    addID(id);
}

void SceneManager::localNewMaterialHandler(Event event)
{
    const std::string materialID = event.getEventData().getArg(1);
    const std::string effectID = event.getEventData().getArg(2);
    if (materialID.empty() || effectID.empty())
        return;
    {
        if (!threadState->lockForHandler())
            return;
        boost::lock_guard<boost::mutex> lock(threadState->sceneMutex, boost::adopt_lock);
        materials.push_back(boost::shared_ptr<Material>(new Material(materialID, effectID)));
        addID(materialID);
    }
    // Raised after the lock is released: a listener may take it.
    triggerEvent(Event(EventType(events::kSceneUpdate), EventData(events::kMaterialList), ""));
}

void SceneManager::localMaterialParameterUpdatedHandler(Event event)
{
    const EventData& data = event.getEventData();
    const std::string materialID = data.getArg(1);
    const std::string name = data.getArg(2);
    std::string value = data.getArg(3);
    const std::string type = data.getArg(4);
    if (materialID.empty() || name.empty() || value.empty() || type.empty())
        return;

    bool imageAdded = false;
    {
        if (!threadState->lockForHandler())
            return;
        boost::lock_guard<boost::mutex> lock(threadState->sceneMutex, boost::adopt_lock);
        boost::shared_ptr<Material> material = getMaterialWithID(materialID);
        if (!material) {
            logger << "[WARN] Trying to change a parameter from a non existent material.";
            return;
        }
        // An existing parameter keeps its own type; the event's type only decides how the value is
        // treated here.
        boost::shared_ptr<MaterialParameter> parameter = material->getParameterByName(name);
        if (!parameter) {
            parameter.reset(new MaterialParameter(name, type, value));
            material->addMaterialParameter(parameter);
        }
        if (type == "texture") {
            // A texture parameter stores an image ID, not the file name. Images are looked up by
            // file name first, so materials naming the same file share one image.
            boost::shared_ptr<Image> image = getImageByFilename(value);
            if (!image) {
                image.reset(new Image(generateID(), value, ""));
                // addImage raises its event at once; hold it until unlocked.
                const std::size_t before = images.size();
                addImageUnlocked(image, false);
                // The size tells whether the image was really added; if not, no event is raised
                // for it.
                imageAdded = images.size() != before;
            }
            value = image->getID();
        }
        parameter->setValue(value);
    }
    // A new image gives two updates, one for the image and one for the parameter. An unknown
    // material returned earlier and gives none.
    if (imageAdded)
        triggerEvent(Event(EventType(events::kSceneUpdate), EventData(""), ""));
    triggerEvent(Event(EventType(events::kSceneUpdate), EventData(""), ""));
}

// An empty technique is passed on to the material; only the material ID is required.
void SceneManager::localMaterialTechniqueChangedHandler(Event event)
{
    const std::string materialID = event.getEventData().getArg(1);
    const std::string technique = event.getEventData().getArg(2);
    if (materialID.empty())
        return;
    if (!threadState->lockForHandler())
        return;
    boost::lock_guard<boost::mutex> lock(threadState->sceneMutex, boost::adopt_lock);
    boost::shared_ptr<Material> material = getMaterialWithID(materialID);
    if (material)
        material->setTechnique(technique);
}

} // namespace scene
} // namespace velmaris
