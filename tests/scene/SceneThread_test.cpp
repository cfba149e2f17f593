/*
 * Tests SceneManager while its own thread updates controllers: order of a pass, elapsed time,
 * stopping, locking, and replacing or releasing parts in use. The second half sends "L_" events
 * that change the scene, first synchronously and then from a delivery thread. Probe, Sleeper and
 * LastOwner run on the scene thread and report through atomics, which the tests poll with waitFor;
 * for exact totals they stop the scene first. Some tests have few checks or none and pass by
 * finishing without a hang or a crash.
 */
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include "core/system/MillisecClock.h"
#include "scene/animation/Animation.h"
#include "scene/SceneManager.h"
#include "support/EventRecorder.h"

using namespace velmaris::scene;
using velmaris::core::event::EventManager;
using velmaris::testing::EventRecorder;

namespace {

// Polls about once a millisecond until done() is true, and returns false after the limit, so a
// stuck scene thread fails the test instead of blocking it. The condition is tested before the
// time, so one that already holds succeeds even with a limit of 0. done() runs on the calling
// thread while the scene thread works, so what it reads has to be atomic or locked.
template <typename Predicate>
bool waitFor(Predicate done, int millis = 5000)
{
    // A steady clock is not moved by changes to the system time, which could otherwise cut the
    // wait short or stretch it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Appends its name to a shared log on every update.
class Probe : public ISceneController {
public:
    // log and logMutex belong together: update locks *logMutex whenever log is set. The caller
    // owns both and must keep them alive until the last update has ended.
    Probe(std::string name, bool readOnly, bool changes, std::vector<std::string>* log = nullptr,
          std::mutex* logMutex = nullptr)
        : name(std::move(name)), readOnly(readOnly), changes(changes), log(log), logMutex(logMutex)
    {
    }
    bool isReadOnly() override { return readOnly; }
    void attach(boost::shared_ptr<SceneManager> s) override
    {
        scene = s;
        // Set after the scene pointer, so a thread that sees the flag also sees the pointer.
        attached = true;
    }
    bool update(boost::posix_time::time_duration elapsed) override
    {
        // Only noted here, on the scene thread; the test thread checks the flag after stop().
        if (!attached)
            updatedUnattached = true;
        lastElapsedMs = static_cast<int>(elapsed.total_milliseconds());
        // Raised after the elapsed time is stored, so a reader that sees the new count also sees a
        // time at least that recent. The log entry and the return value come later, so a test that
        // polls the count can be slightly ahead of them until stop() returns.
        ++updates;
        if (log) {
            std::lock_guard<std::mutex> lock(*logMutex);
            log->push_back(name);
        }
        return changes;
    }

    const std::string name;
    const bool readOnly, changes;
    std::vector<std::string>* log;
    std::mutex* logMutex;
    // Weak, because a strong pointer would form a cycle with a scene that holds this probe, and
    // neither would be freed.
    boost::weak_ptr<SceneManager> scene;
    std::atomic<bool> attached{false}, updatedUnattached{false};
    // -1 means that no update has run yet, since a pass may well report 0 ms.
    std::atomic<int> updates{0}, lastElapsedMs{-1};
};

// Advances by a fixed step on every reading, so elapsed times are exact.
class StepClock : public velmaris::core::system::IClock {
public:
    // Readings lie 7 ms apart: the first is 7 ms after the base time, the second 14 ms. A
    // difference of exactly 7 therefore also shows that the scene reads the clock once per pass.
    boost::posix_time::ptime getTime() override
    {
        return boost::posix_time::ptime(boost::gregorian::date(2027, 1, 1)) +
               boost::posix_time::milliseconds(7 * ++ticks);
    }
    std::atomic<long> ticks{0};
};

} // namespace

TEST(SceneThread, UpdateOrderIsChangingFirstThenReadOnly)
{
    auto scene = boost::make_shared<SceneManager>();
    std::vector<std::string> log;
    std::mutex logMutex;
    auto a = boost::make_shared<Probe>("A", false, false, &log, &logMutex);
    auto b = boost::make_shared<Probe>("B", true, false, &log, &logMutex);
    auto c = boost::make_shared<Probe>("C", false, false, &log, &logMutex);
    auto d = boost::make_shared<Probe>("D", true, false, &log, &logMutex);
    for (auto probe : {a, b, c, d})
        scene->addSceneController(probe);
    {
        // The scene thread is already appending, so the log is cleared under the mutex. This
        // throws away passes that ran before all four probes were registered.
        std::lock_guard<std::mutex> lock(logMutex);
        log.clear();
    }
    ASSERT_TRUE(waitFor([&] { return d->updates > 3; }));
    scene->stop();
    // After stop() the scene thread no longer writes to the log, so it can be copied without the
    // mutex.
    std::vector<std::string> seen = log;
    // The clearing may have fallen in the middle of a pass, so the comparison starts at the first
    // "C", the head of a full pass.
    auto first = std::find(seen.begin(), seen.end(), "C");
    ASSERT_NE(first, seen.end());
    // The probes were added as A, B, C, D. Those that may change the scene run first, newest
    // before oldest, so C and then A; the read-only ones follow in the order of adding, B and then
    // D.
    const std::vector<std::string> pass{"C", "A", "B", "D"};
    // The position after the first "C" modulo 4 gives the expected name: position 5 is 5 % 4 = 1,
    // so "A".
    for (auto it = first; it != seen.end(); ++it)
        EXPECT_EQ(*it, pass[(it - first) % 4]);
}

TEST(SceneThread, SyncSceneOncePerPassInWhichAnUpdateChanged)
{
    auto events = boost::make_shared<EventManager>(false);
    EventRecorder recorder(events, {"SyncScene"});
    auto scene = boost::make_shared<SceneManager>(events);
    auto quiet = boost::make_shared<Probe>("quiet", false, false);
    scene->addSceneController(quiet);
    // This probe returns false, so several whole passes must go by without a SyncScene.
    ASSERT_TRUE(waitFor([&] { return quiet->updates > 3; }));
    EXPECT_EQ(recorder.count("SyncScene"), 0u);

    auto busy = boost::make_shared<Probe>("busy", true, true);
    scene->addSceneController(busy);
    ASSERT_TRUE(waitFor([&] { return busy->updates > 5; }));
    scene->stop();
    // Read after stop(), when the event of the last pass has been raised too. busy returns true
    // each time, so 6 updates must give 6 events, although quiet returns false in the same passes.
    const int passes = busy->updates;
    EXPECT_EQ(recorder.count("SyncScene"), static_cast<std::size_t>(passes));
    EXPECT_GE(quiet->updates, passes);
    // After stop nothing more is updated or raised.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(busy->updates, passes);
    EXPECT_FALSE(scene->getEventManager());
}

TEST(SceneThread, ElapsedIsTheTimeSinceThePreviousPass)
{
    auto scene = boost::make_shared<SceneManager>();
    scene->setClock(boost::make_shared<StepClock>());
    auto probe = boost::make_shared<Probe>("p", false, false);
    scene->addSceneController(probe);
    // After several passes both readings behind the last interval come from the StepClock, not one
    // from the clock the scene started with.
    ASSERT_TRUE(waitFor([&] { return probe->updates > 3; }));
    scene->stop();
    EXPECT_EQ(probe->lastElapsedMs, 7);
}

TEST(SceneThread, RemoveTakesTheFirstEntryOnly)
{
    auto scene = boost::make_shared<SceneManager>();
    auto probe = boost::make_shared<Probe>("p", false, false);
    scene->addSceneController(probe);
    scene->addSceneController(probe);
    scene->addSceneController(boost::shared_ptr<ISceneController>());
    // The probe is registered twice, so one removal leaves one entry and the count must go on
    // rising.
    scene->removeSceneController(probe);
    const int before = probe->updates;
    ASSERT_TRUE(waitFor([&] { return probe->updates > before + 3; }));
    scene->removeSceneController(probe);
    scene->removeSceneController(boost::make_shared<Probe>("other", false, false));
    // Leaves time for an update that may still be running before the count is sampled.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int after = probe->updates;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(probe->updates, after);
}

TEST(SceneThread, StopIsIdempotentAndSafeFromTwoThreads)
{
    // Repeating the race gives both threads a chance to be the first to call stop(). The call
    // after the join then meets a scene that is already stopped.
    for (int i = 0; i < 20; ++i) {
        auto scene = boost::make_shared<SceneManager>(boost::make_shared<EventManager>(false));
        std::thread other([&] { scene->stop(); });
        scene->stop();
        other.join();
        scene->stop();
        EXPECT_FALSE(scene->getEventManager());
        // Still usable as data.
        EXPECT_EQ(scene->generateID(), "VID0");
    }
}

namespace {
// Sleeps inside update through an interruption point, as a host controller
// might.
class Sleeper : public ISceneController {
public:
    bool isReadOnly() override { return false; }
    void attach(boost::shared_ptr<SceneManager>) override {}
    bool update(boost::posix_time::time_duration) override
    {
        ++started;
        // This boost sleep throws if the thread is interrupted. That would skip ++finished, so the
        // two counters would differ and the test below would fail.
        boost::this_thread::sleep(boost::posix_time::milliseconds(20));
        ++finished;
        return true;
    }
    std::atomic<int> started{0}, finished{0};
};
} // namespace

TEST(SceneThread, StopLetsTheRunningPassComplete)
{
    auto events = boost::make_shared<EventManager>(false);
    EventRecorder recorder(events, {"SyncScene"});
    auto scene = boost::make_shared<SceneManager>(events);
    auto sleeper = boost::make_shared<Sleeper>();
    scene->addSceneController(sleeper);
    // Waiting for the start alone lets stop() arrive while the update is still in its 20 ms sleep.
    ASSERT_TRUE(waitFor([&] { return sleeper->started > 0; }));
    scene->stop();
    EXPECT_EQ(sleeper->finished, sleeper->started);
    // Each finished update returned true, so stop() must also let the event of the last pass go
    // out before it releases the event manager.
    EXPECT_EQ(recorder.count("SyncScene"), static_cast<std::size_t>(sleeper->finished));
}

TEST(SceneThread, EventManagerReachesTheGeometryManagerOnlyThroughSetEventManager)
{
    auto events = boost::make_shared<EventManager>(false);
    auto scene = boost::make_shared<SceneManager>(events);
    EXPECT_EQ(scene->getEventManager(), events);
    // The constructor gives the event manager to the scene but not to its geometry manager.
    // setEventManager hands the new one to both, and stop() clears it in both.
    EXPECT_FALSE(scene->getGeometryManager()->getEventManager());
    auto other = boost::make_shared<EventManager>(false);
    scene->setEventManager(other);
    EXPECT_EQ(scene->getEventManager(), other);
    EXPECT_EQ(scene->getGeometryManager()->getEventManager(), other);
    scene->stop();
    EXPECT_FALSE(scene->getEventManager());
    EXPECT_FALSE(scene->getGeometryManager()->getEventManager());
}

TEST(SceneThread, ControllersAddedWhileRunningAreAttachedFirst)
{
    auto scene = boost::make_shared<SceneManager>();
    std::vector<boost::shared_ptr<Probe>> probes;
    for (int i = 0; i < 200; ++i) {
        // Even rounds add a read-only probe and odd rounds a changing one, so both groups grow
        // while the thread walks through them.
        probes.push_back(boost::make_shared<Probe>("p", i % 2 == 0, false));
        scene->addSceneController(probes.back());
        // Every third round also removes an older probe: round 9 removes probes[4]. The highest
        // index removed is 198 / 2 = 99, so the last probe, 199, stays registered and the wait
        // below can succeed.
        if (i % 3 == 0)
            scene->removeSceneController(probes[i / 2]);
    }
    ASSERT_TRUE(waitFor([&] { return probes.back()->updates > 1; }));
    scene->stop();
    for (const auto& probe : probes)
        EXPECT_FALSE(probe->updatedUnattached);
}

namespace {
// Holds the scene only weakly and takes a strong reference during update,
// so the last reference can be dropped on the scene thread.
class LastOwner : public ISceneController {
public:
    bool isReadOnly() override { return false; }
    void attach(boost::shared_ptr<SceneManager> s) override { scene = s; }
    bool update(boost::posix_time::time_duration) override
    {
        // Keeps the scene alive during the update, even if the host lets go of it meanwhile.
        boost::shared_ptr<SceneManager> held = scene.lock();
        if (!held)
            return false;
        // Set once the strong reference is held, so the test knows that leaving its block will not
        // yet destroy the scene.
        holding = true;
        // Returning only after the host has let go means that the release of `held`, here on the
        // scene thread, can be the one that destroys the scene.
        while (!hostDropped)
            std::this_thread::yield();
        return true;
    }
    boost::weak_ptr<SceneManager> scene;
    std::atomic<bool> holding{false}, hostDropped{false};
};
} // namespace

TEST(SceneThread, LastReferenceDroppedOnTheSceneThread)
{
    // A handler waits for the scene lock on the delivery thread meanwhile:
    // the scene must not wait for it forever while its thread holds the lock.
    auto events = boost::make_shared<EventManager>(true);
    // Declared outside the block, so it outlives the host's reference and can still tell whether
    // the scene has expired.
    auto owner = boost::make_shared<LastOwner>();
    {
        auto scene = boost::make_shared<SceneManager>(events);
        scene->addSceneController(owner);
        ASSERT_TRUE(waitFor([&] { return owner->holding.load(); }));
        events->triggerEvent("L_NewEffect", "fx, fx.cgfx");
        // Gives the delivery thread time to reach the handler and wait there for the lock held by
        // the running update.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    owner->hostDropped = true;
    ASSERT_TRUE(waitFor([&] { return owner->scene.expired(); }));
    // Returns only when the waiting handler has been let go, so a deadlock would show here as a
    // hang.
    events->waitUntilDelivered();
}

TEST(SceneThread, StartAndStopManyScenes)
{
    // One event manager serves 4 threads with 10 scenes each, so 40 scenes subscribe to it and
    // leave it in overlapping order.
    auto events = boost::make_shared<EventManager>(true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                // The scene is dropped at the end of the round without a call to stop(), so its
                // destruction has to end the thread, while the probe keeps reporting changes.
                auto scene = boost::make_shared<SceneManager>(events);
                scene->addSceneController(boost::make_shared<Probe>("p", false, true));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    events->waitUntilDelivered();
}

TEST(SceneThread, HostReplacesClockAndEventManagerWhileRunning)
{
    auto scene = boost::make_shared<SceneManager>();
    // The probe reports a change in each update, so passes raise SyncScene and use the event
    // manager while the loop below is replacing it.
    auto probe = boost::make_shared<Probe>("p", false, true);
    scene->addSceneController(probe);
    for (int i = 0; i < 50; ++i) {
        scene->setClock(boost::make_shared<velmaris::core::system::MillisecClock>(i % 2 == 0));
        scene->setEventManager(boost::make_shared<EventManager>(i % 2 == 0));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(waitFor([&] { return probe->updates > 2; }));
    scene->stop();
}

TEST(SceneThread, SceneLockExcludesTheControllers)
{
    auto scene = boost::make_shared<SceneManager>();
    auto probe = boost::make_shared<Probe>("p", false, false);
    scene->addSceneController(probe);
    ASSERT_TRUE(waitFor([&] { return probe->updates > 0; }));
    scene->lockScene();
    // Sampled after the lock is taken, so no update can be halfway through. A count read earlier
    // could still rise by one and fail the comparison.
    const int held = probe->updates;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(probe->updates, held);
    scene->unlockScene();
    ASSERT_TRUE(waitFor([&] { return probe->updates > held; }));
}

// ---------------------------------------------------------------- "L_" handlers

namespace {
// Delivery is synchronous, so the effect of an "L_" event can be checked as soon as triggerEvent
// returns. The constructor body runs after the members are built and clears the event raised for
// the default material, so each test starts with an empty record.
struct Handlers : ::testing::Test {
    boost::shared_ptr<EventManager> events = boost::make_shared<EventManager>(false);
    EventRecorder recorder{events, {"SceneUpdate"}};
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>(events);
    Handlers() { recorder.clear(); }
};
} // namespace

TEST_F(Handlers, NewEffect)
{
    events->triggerEvent("L_NewEffect", "VID3, effects/glass.cgfx");
    // A text with only one field is ignored, so the library holds the default effect and VID3.
    events->triggerEvent("L_NewEffect", "onlyAnId");
    ASSERT_EQ(scene->getEffectLibrary().size(), 2u);
    EXPECT_EQ(scene->getEffectLibrary()[1]->getID(), "VID3");
    EXPECT_EQ(scene->getEffectLibrary()[1]->getFilename(), "effects/glass.cgfx");
    EXPECT_TRUE(recorder.get().empty());
    // These calls use up VID0 to VID2. The next one steps over VID3, which the event recorded, and
    // gives VID4.
    for (int i = 0; i < 3; ++i)
        scene->generateID();
    EXPECT_EQ(scene->generateID(), "VID4");
}

TEST_F(Handlers, NewMaterialKeepsRepeatedIds)
{
    events->triggerEvent("L_NewMaterial", "defaultMaterial, defaultEffect");
    // An empty effect id adds no material and raises no event, unlike the repeated id before it.
    events->triggerEvent("L_NewMaterial", "m, ");
    ASSERT_EQ(scene->getMaterialList().size(), 2u);
    EXPECT_EQ(recorder.get(), (std::vector<std::pair<std::string, std::string>>{{"SceneUpdate", "MaterialList"}}));
}

TEST_F(Handlers, TextureParameterCreatesTheImage)
{
    // The fields are material id, parameter name, value and type. For the type "texture" the value
    // is a file name; the parameter does not keep it but stores the id of the image.
    events->triggerEvent("L_MaterialParameterUpdated", "defaultMaterial, diffuseMap, maps/wood.png, texture");
    ASSERT_EQ(scene->getImageCount(), 1u);
    boost::shared_ptr<Image> image = scene->getImageAt(0);
    EXPECT_EQ(image->getID().substr(0, 3), "VID");
    EXPECT_EQ(image->getFilename(), "maps/wood.png");
    auto parameter = scene->getMaterialWithID("defaultMaterial")->getParameterByName("diffuseMap");
    ASSERT_TRUE(parameter);
    EXPECT_EQ(parameter->getValue(), image->getID());
    EXPECT_EQ(parameter->getType(), "texture");
    EXPECT_EQ(recorder.count("SceneUpdate"), 2u);

    // The image is found again by file name; the type of an existing parameter stays.
    events->triggerEvent("L_MaterialParameterUpdated", "defaultMaterial, diffuseMap, maps/wood.png, texture");
    EXPECT_EQ(scene->getImageCount(), 1u);
    // The existing parameter is changed in place, so the pointer fetched earlier shows the new
    // value.
    events->triggerEvent("L_MaterialParameterUpdated", "defaultMaterial, diffuseMap, 0.5, float");
    EXPECT_EQ(parameter->getValue(), "0.5");
    EXPECT_EQ(parameter->getType(), "texture");
}

TEST_F(Handlers, ParameterOfAMissingMaterialIsLogged)
{
    velmaris::testing::LogRecorder log("SceneManager.log");
    events->triggerEvent("L_MaterialParameterUpdated", "nothing, p, 1, float");
    // With the type missing the event is dropped before the parameter is created, and without a
    // warning, so the log count stays at 1.
    events->triggerEvent("L_MaterialParameterUpdated", "defaultMaterial, p, 1");
    EXPECT_EQ(log.count("[WARN] Trying to change a parameter from a non existent material."), 1u);
    EXPECT_TRUE(recorder.get().empty());
    EXPECT_EQ(scene->getMaterialWithID("defaultMaterial")->getParametersCount(), 0);
}

TEST_F(Handlers, TechniqueChange)
{
    events->triggerEvent("L_MaterialTechniqueChanged", "defaultMaterial, glossy");
    EXPECT_EQ(scene->getMaterialWithID("defaultMaterial")->getTechnique(), "glossy");
    // A missing second field is not ignored here as in the parameter event: it clears the
    // technique.
    events->triggerEvent("L_MaterialTechniqueChanged", "defaultMaterial");
    EXPECT_EQ(scene->getMaterialWithID("defaultMaterial")->getTechnique(), "");
    EXPECT_TRUE(recorder.get().empty());
}

TEST_F(Handlers, ListenersMayTakeTheSceneLock)
{
    // Synchronous delivery: a "SceneUpdate" raised inside the lock would
    // deadlock this listener.
    struct Locker : velmaris::core::event::EventListener {
        SceneManager* scene = nullptr;
        int calls = 0;
        // Runs inside triggerEvent on the sending thread, so a plain int is enough for the count.
        void handleEvent(velmaris::core::event::Event) override
        {
            scene->lockScene();
            scene->unlockScene();
            ++calls;
        }
    } locker;
    locker.scene = scene.get();
    events->registerEventListener(&locker, velmaris::core::event::EventType("SceneUpdate"));
    events->triggerEvent("L_NewMaterial", "m, defaultEffect");
    events->triggerEvent("L_MaterialParameterUpdated", "m, map, a.png, texture");
    // The listener lives on the stack and the event manager outlives it, so it has to be removed
    // before the test returns.
    events->removeEventListener(&locker);
    // One call comes from the new material and two from the texture parameter, which also brings
    // in a new image.
    EXPECT_EQ(locker.calls, 3);
}

TEST(HandlersThreaded, DeliveredFromAnotherThreadWhileScenesAreDestroyed)
{
    auto events = boost::make_shared<EventManager>(true);
    std::atomic<bool> done{false};
    std::thread sender([&] {
        int i = 0;
        while (!done) {
            events->triggerEvent("L_NewMaterial", "m" + std::to_string(i++) + ", defaultEffect");
            events->triggerEvent("L_MaterialParameterUpdated", "defaultMaterial, p, t.png, texture");
            std::this_thread::yield();
        }
    });
    // Each round drops its scene without stop(), so destruction can meet a handler that is just
    // being delivered.
    for (int i = 0; i < 30; ++i) {
        auto scene = boost::make_shared<SceneManager>(events);
        scene->addSceneController(boost::make_shared<Probe>("p", true, false));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The sender has to be stopped and joined before the wait for delivery, or it would keep
    // filling the queue.
    done = true;
    sender.join();
    events->waitUntilDelivered();
}

// setAnimationsLibrary registers a controller, so a host calls it outside the
// scene lock, while the "L_" handlers record identifiers on the delivery
// thread: the identifier registry must be safe on its own.
TEST(HandlersThreaded, IdentifierRegistryIsSafeFromAnyThread)
{
    auto events = boost::make_shared<EventManager>(true);
    auto scene = boost::make_shared<SceneManager>(events);
    constexpr int rounds = 200;
    std::thread host([&] {
        for (int i = 0; i < rounds; ++i) {
            // The host records VID1000 to VID1199 and the events VID2000 to VID2199. The two
            // ranges do not overlap, and both lie above the roughly 400 ids generated while the
            // threads run.
            const std::string id = "VID" + std::to_string(1000 + i);
            scene->setAnimationsLibrary({boost::make_shared<Animation>(id, "")});
            scene->generateID();
        }
    });
    for (int i = 0; i < rounds; ++i) {
        events->triggerEvent("L_NewEffect", "VID" + std::to_string(2000 + i) + ", fx.cgfx");
        events->triggerEvent("L_MaterialParameterUpdated",
                             "defaultMaterial, map" + std::to_string(i) + ", t" + std::to_string(i) + ".png, texture");
    }
    host.join();
    // The handlers must be done before the images are read below, since they add to the same
    // library.
    events->waitUntilDelivered();

    // Every identifier recorded from either thread is skipped, and no
    // generated identifier was handed out twice.
    std::set<std::string> recorded, handedOut;
    for (int i = 0; i < rounds; ++i) {
        recorded.insert("VID" + std::to_string(1000 + i));
        recorded.insert("VID" + std::to_string(2000 + i));
    }
    // The handlers generated these ids during the race. insert reports false for a repeated one,
    // and the set then also serves to check the ids generated below.
    for (unsigned int i = 0; i < scene->getImageCount(); ++i)
        EXPECT_TRUE(handedOut.insert(scene->getImageAt(i)->getID()).second);
    // Enough calls to pass both recorded ranges: even when starting at VID0, 2500 new ids and 400
    // skipped ones reach VID2899, beyond VID2199.
    for (int i = 0; i < 2500; ++i) {
        const std::string id = scene->generateID();
        EXPECT_TRUE(handedOut.insert(id).second) << id;
        EXPECT_EQ(recorded.count(id), 0u) << id;
    }
    scene->stop();
}
