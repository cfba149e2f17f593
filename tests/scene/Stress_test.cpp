// Scenes built, changed and destroyed from several threads at once, for a
// bounded time: the sanitizer builds turn every race or leak on the way into
// a failure. A stress, not a timed test: only the run time is bounded.
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include "core/event/EventListener.h"
#include "core/event/EventManager.h"
#include "scene/ISceneController.h"
#include "scene/InstanceGeometry.h"
#include "scene/Node.h"
#include "scene/SceneManager.h"
#include "scene/animation/Animation.h"
#include "scene/animation/AnimationManager.h"
#include "scene/geometry/Mesh.h"
#include "scene/geometry/TriangleMeshPrimitive.h"
#include "scene/transform/TransformationTranslate.h"
#include "support/AnimationTestSupport.h"
#include "support/GeometryFixtures.h"

using namespace velmaris::scene;
using velmaris::core::event::Event;
using velmaris::core::event::EventListener;
using velmaris::core::event::EventManager;
using velmaris::core::event::EventType;

namespace {

using Clock = std::chrono::steady_clock;

const std::chrono::milliseconds kRunTime(2500);

template <typename Predicate>
bool waitFor(Predicate done, int millis = 20000)
{
    const auto end = Clock::now() + std::chrono::milliseconds(millis);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Holds its scene strongly and lets go inside update, with both scene locks
// held, once the host has dropped its own reference: the scene then ends on
// its own scene thread.
class LastOwner : public ISceneController {
public:
    bool isReadOnly() override { return true; }
    void attach(boost::shared_ptr<SceneManager> value) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        scene = value;
    }
    bool update(boost::posix_time::time_duration) override
    {
        boost::shared_ptr<SceneManager> last;
        if (hostDropped) {
            std::lock_guard<std::mutex> lock(mutex);
            last.swap(scene);
        }
        return false; // last goes here, on the scene thread
    }
    std::atomic<bool> hostDropped{false};

private:
    std::mutex mutex;
    boost::shared_ptr<SceneManager> scene;
};

// Reads the scene on every pass: its libraries and the world boxes.
class Watcher : public ISceneController {
public:
    bool isReadOnly() override { return true; }
    void attach(boost::shared_ptr<SceneManager> value) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        scene = value;
    }
    bool update(boost::posix_time::time_duration) override
    {
        boost::shared_ptr<SceneManager> locked;
        {
            std::lock_guard<std::mutex> lock(mutex);
            locked = scene.lock();
        }
        if (!locked)
            return false;
        std::size_t seen = locked->getMaterialList().size() + locked->getEffectLibrary().size() +
                           locked->getImageCount();
        for (const boost::shared_ptr<Node>& node : locked->getNodeArray())
            seen += node->getBVMax().x() > 0.0f ? 1 : 0;
        return seen == 0;
    }

private:
    std::mutex mutex;
    boost::weak_ptr<SceneManager> scene;
};

// On the delivery thread of its manager: "StressRelease" drops the scenes
// handed to it, so they end there; "StressBuild" builds a scene on that
// thread, gives it a node and drops it again.
class DeliveryWorker : public EventListener {
public:
    explicit DeliveryWorker(boost::shared_ptr<EventManager> manager) : manager(std::move(manager)) {}

    void hand(boost::shared_ptr<SceneManager> scene)
    {
        std::lock_guard<std::mutex> lock(mutex);
        held.push_back(std::move(scene));
    }

    void handleEvent(Event event) override
    {
        if (event.getEventType().getName() == "StressRelease") {
            std::deque<boost::shared_ptr<SceneManager>> last;
            {
                std::lock_guard<std::mutex> lock(mutex);
                last.swap(held);
            }
            last.clear();
        } else {
            auto scene = boost::make_shared<SceneManager>(manager);
            auto node = boost::make_shared<Node>(scene);
            scene->lockScene();
            scene->getRoot()->addNode(node);
            node->move(1.0f, 0.0f, 0.0f);
            scene->unlockScene();
            ++built;
        }
    }

    std::atomic<int> built{0};

private:
    boost::shared_ptr<EventManager> manager;
    std::mutex mutex;
    std::deque<boost::shared_ptr<SceneManager>> held;
};

// A clip that moves the node "moving" along x, two seconds long, looping.
boost::shared_ptr<Animation> movingClip(const std::string& id)
{
    auto clip = boost::make_shared<Animation>(id, "");
    velmaris::testing::addChannel(clip, "moving/t.x", {0.0f, 2.0f}, 1, {0.0f, 2.0f});
    return clip;
}

// A triangle mesh of one face, registered with the scene and instanced on
// the node; done under the scene lock.
void addGeometry(const boost::shared_ptr<SceneManager>& scene, const boost::shared_ptr<Node>& node)
{
    auto mesh = boost::make_shared<Mesh>(scene->generateID(), "");
    auto primitive = boost::make_shared<TriangleMeshPrimitive>(mesh, std::vector<StreamMapping>());
    primitive->addTriangle(velmaris::testing::triangleAt({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), true);
    mesh->addPrimitive(primitive);
    scene->getGeometryManager()->addGeometry(mesh);
    node->addInstanceGeometry(boost::make_shared<InstanceGeometry>(
        mesh, scene->getMaterialWithID("defaultMaterial")));
}

struct Totals {
    std::atomic<int> onHost{0}, onSceneThread{0}, onDelivery{0};
};

// One worker's life of one scene, ended in one of three ways.
void liveOneScene(int round, const std::vector<boost::shared_ptr<EventManager>>& managers,
                  const boost::shared_ptr<EventManager>& delivery, const boost::shared_ptr<EventManager>& synchronous,
                  DeliveryWorker& worker, Totals& totals,
                  std::vector<boost::weak_ptr<SceneManager>>& made)
{
    auto scene = boost::make_shared<SceneManager>(managers[round % managers.size()]);
    made.push_back(scene);

    // A player: registered as a controller, so outside the scene lock.
    auto clip = movingClip("clip" + std::to_string(round));
    scene->setAnimationsLibrary({clip});
    const boost::shared_ptr<AnimationManager> player = scene->getAnimationManager();

    scene->lockScene();
    auto moving = boost::make_shared<Node>(scene);
    moving->setID("moving");
    auto translate = boost::make_shared<TransformationTranslate>();
    translate->setSid("t");
    moving->setOriginalTransformations({translate});
    scene->getRoot()->addNode(moving);
    std::vector<boost::shared_ptr<Node>> nodes;
    for (int k = 0; k < 4; ++k) {
        auto node = boost::make_shared<Node>(scene);
        (k == 0 ? moving : nodes.back())->addNode(node);
        addGeometry(scene, node);
        nodes.push_back(node);
    }
    player->setAnimation(clip);
    player->resume();
    scene->unlockScene();

    for (int step = 0; step < 6; ++step) {
        scene->lockScene();
        for (const boost::shared_ptr<Node>& node : nodes) {
            node->move(0.5f, 0.0f, 0.0f);
            node->rotate(Eigen::AngleAxisf(0.1f, Eigen::Vector3f::UnitZ()).toRotationMatrix());
        }
        moving->getBVMax();
        scene->unlockScene();

        const std::string n = std::to_string(round) + "_" + std::to_string(step);
        delivery->triggerEvent("L_NewEffect", "VID" + n + ", fx" + n + ".cgfx");
        delivery->triggerEvent("L_NewMaterial", "m" + n + ", defaultEffect");
        delivery->triggerEvent("L_MaterialParameterUpdated", "m" + n + ", map, t" + n + ".png, texture");
        delivery->triggerEvent("L_MaterialTechniqueChanged", "defaultMaterial, t" + n);
        // Delivered at once, on this thread, to the scenes on that manager.
        synchronous->triggerEvent("L_NewMaterial", "s" + n + ", defaultEffect");
        synchronous->triggerEvent("L_MaterialParameterUpdated", "s" + n + ", map, s" + n + ".png, texture");
        if (step == 2)
            scene->setAnimationsLibrary({movingClip("again" + n)}); // a second player, as the host may
        if (step % 2 == 1)
            scene->setEventManager(managers[(round + step) % managers.size()]);
        std::this_thread::yield();
    }

    switch (round % 3) {
    case 0:
        ++totals.onHost;
        break; // the last reference goes at the end of this call
    case 1: {
        auto owner = boost::make_shared<LastOwner>();
        scene->addSceneController(owner);
        scene.reset();
        owner->hostDropped = true;
        ++totals.onSceneThread;
        break;
    }
    default:
        worker.hand(scene);
        delivery->triggerEvent("StressRelease", "");
        ++totals.onDelivery;
        break;
    }
}

} // namespace

TEST(Stress, ScenesBuiltChangedAndDestroyedOnSeveralThreads)
{
    auto delivery = boost::make_shared<EventManager>(true);
    auto second = boost::make_shared<EventManager>(true);
    auto synchronous = boost::make_shared<EventManager>(false);
    const std::vector<boost::shared_ptr<EventManager>> managers = {delivery, synchronous, second,
                                                                   boost::shared_ptr<EventManager>()};
    DeliveryWorker worker(delivery);
    delivery->registerEventListener(&worker, EventType("StressRelease"));
    delivery->registerEventListener(&worker, EventType("StressBuild"));

    // One long-lived scene that every thread works on as well.
    auto shared = boost::make_shared<SceneManager>(delivery);
    Totals totals;
    std::atomic<bool> running{true};
    const auto end = Clock::now() + kRunTime;

    std::vector<std::vector<boost::weak_ptr<SceneManager>>> made(3);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int round = t; Clock::now() < end; round += 3) {
                liveOneScene(round, managers, delivery, synchronous, worker, totals, made[t]);
                delivery->triggerEvent("StressBuild", "");
                shared->lockScene();
                auto node = boost::make_shared<Node>(shared);
                shared->getRoot()->addNode(node);
                node->move(1.0f, 2.0f, 3.0f);
                shared->getRoot()->removeChild(node);
                shared->unlockScene();
            }
        });
    // The host of the long-lived scene: players and event managers switched
    // while the threads above change the scene and raise events on it.
    std::thread host([&] {
        int i = 0;
        auto watcher = boost::make_shared<Watcher>();
        while (running) {
            shared->setAnimationsLibrary({movingClip("VID" + std::to_string(100000 + i))});
            shared->setEventManager(i % 2 == 0 ? second : delivery);
            shared->generateID();
            if (i % 2 == 0)
                shared->addSceneController(watcher);
            else
                shared->removeSceneController(watcher);
            ++i;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        shared->setEventManager(delivery);
    });

    for (std::thread& thread : threads)
        thread.join();
    running = false;
    host.join();
    shared->stop();
    shared.reset();
    delivery->waitUntilDelivered();
    second->waitUntilDelivered();

    EXPECT_GT(totals.onHost, 0);
    EXPECT_GT(totals.onSceneThread, 0);
    EXPECT_GT(totals.onDelivery, 0);
    EXPECT_GT(worker.built, 0);
    // Every scene is freed, wherever its last reference went.
    for (const auto& list : made)
        for (const boost::weak_ptr<SceneManager>& scene : list)
            EXPECT_TRUE(waitFor([&] { return scene.expired(); }));
    delivery->removeEventListener(&worker);
}
