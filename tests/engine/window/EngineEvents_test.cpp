/*
 * Runs a window's event handling and picking without drawing, calling update() where a host would
 * run a frame. Events and pick requests queue work, and a later update() applies it and sends
 * answers as events, which an EventRecorder collects. Many tests therefore trigger something, see
 * that nothing has been answered yet, update and then look at the answer. A large mesh adds a
 * wait, since its picks are held until the hierarchy is built. Other tests cover the end of a
 * window, calls from several threads, the callback that asks for an update, and detaching or
 * replacing the scene.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>

#include "core/event/EventData.h"
#include "core/event/EventManager.h"
#include "engine/fx/FXManager.h"
#include "engine/window/ILayout.h"
#include "engine/window/Window.h"
#include "scene/material/Effect.h"
#include "scene/material/Material.h"
#include "support/EngineTestScene.h"
#include "support/EventRecorder.h"

using namespace velmaris;
using velmaris::core::event::EventData;
using velmaris::core::event::EventManager;
using velmaris::engine::window::Window;
using velmaris::testing::EventRecorder;
namespace vt = velmaris::testing;

namespace {

// A window without GL: update() copies the scene, applies events and
// answers picks; only render() needs a context.
struct Events : ::testing::Test {
    boost::shared_ptr<EventManager> events = boost::make_shared<EventManager>(false);
    boost::shared_ptr<scene::SceneManager> scene = boost::make_shared<scene::SceneManager>(events);
    boost::shared_ptr<Window> window{new Window(events, "events::window")};

    Events()
    {
        // With 100 by 100 pixels, (50, 50) looks at the middle of the grids the tests add, while
        // (1, 1) is near a corner and misses them.
        window->resize(100, 100);
        window->attach(scene);
    }
    ~Events() override
    {
        // The window goes first, while the scene it is attached to still runs. Left to the
        // members' own destruction, it would outlast the stop() below.
        window.reset();
        scene->stop();
    }
};

TEST_F(Events, ChangeMaterialParameterSetsTheValueAndAnswersMaterialParameterUpdated)
{
    boost::shared_ptr<scene::Effect> effect(new scene::Effect("plasticFx", std::string(VELMARIS_EXAMPLES_DATA) + "/plastic.cgfx", ""));
    scene->lockScene();
    scene->addEffect(effect);
    // The material names its effect by ID, so both are added under one lock, ahead of the update
    // that makes them available from the FX manager.
    scene->addMaterial(boost::make_shared<scene::Material>("plastic", "plasticFx"));
    scene->unlockScene();
    window->update();
    auto material = window->getFXManager()->getFXMaterial("plastic");
    ASSERT_TRUE(material);
    ASSERT_TRUE(window->getFXManager()->getFXMaterial("defaultMaterial"));

    EventRecorder recorder(events, {"MaterialParameterUpdated"});
    struct Case {
        std::string data;
        std::string parameter;
        // The type held here selects the comparison below, so it has to be exactly float or
        // std::string. A plain 1.5 would be stored as a double, fall into the string branch and
        // make any_cast throw.
        std::vector<boost::any> expected;
    };
    const Case cases[] = {
        {"plastic, diffuseColor, 1 0.501961 0 1", "diffuseColor", {1.0f, 0.501961f, 0.0f, 1.0f}},
        {"plastic, shininess, 1.5", "shininess", {1.5f}},
        // Everything after the second separator is the value.
        {"plastic, diffuseTexture, /data/bricks, old/wall.png", "diffuseTexture", {std::string("/data/bricks, old/wall.png")}},
    };
    for (const Case& c : cases) {
        recorder.clear();
        events->triggerEvent("ChangeMaterialParameter", c.data);
        // Applied on the GUI thread's next update, not by the handler.
        EXPECT_TRUE(recorder.get().empty());
        window->update();
        ASSERT_EQ(recorder.get().size(), 1u) << c.data;
        EXPECT_EQ(EventData(recorder.get()[0].second).getArg(1), "plastic");
        EXPECT_EQ(EventData(recorder.get()[0].second).getArg(2), c.parameter);
        // Reads through the pointer fetched before the events, so the value has to arrive in that
        // existing object and not in a replacement.
        const auto values = material->getParameterByName(c.parameter)->getParameterValues();
        ASSERT_EQ(values.size(), c.expected.size()) << c.data;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (c.expected[i].type() == typeid(float))
                EXPECT_FLOAT_EQ(boost::any_cast<float>(values[i]), boost::any_cast<float>(c.expected[i]));
            else
                EXPECT_EQ(boost::any_cast<std::string>(values[i]), boost::any_cast<std::string>(c.expected[i]));
        }
    }

    // Unknown material or parameter, a value that does not fit, or too few
    // fields: nothing is set and nothing answered.
    recorder.clear();
    // All four are queued ahead of a single update. Shininess was set to 1.5 by the table above,
    // so reading 1.5 afterwards shows that neither "soft" nor the missing value touched it.
    for (const char* data : {"nobody, diffuseColor, 1 0 0 1", "plastic, nothing, 1", "plastic, shininess, soft",
             "plastic, shininess"})
        events->triggerEvent("ChangeMaterialParameter", data);
    window->update();
    EXPECT_TRUE(recorder.get().empty());
    EXPECT_FLOAT_EQ(boost::any_cast<float>(material->getParameterByName("shininess")->getParameterValues()[0]), 1.5f);
}

TEST_F(Events, APickIsAnsweredAfterRequestPickReturnsAndAMissIsNotAnswered)
{
    vt::addMeshNode(scene, vt::makeGrid("grid", 8, 0.5f), "gridNode");
    window->update();
    EventRecorder recorder(events, {"ObjectPicked"});
    // The tag comes back as the sixth argument of the answer, so a listener can tell what the pick
    // was asked for.
    window->getLayout()->requestPick(50, 50, "DropMaterial");
    EXPECT_TRUE(recorder.get().empty());
    window->update();
    ASSERT_EQ(recorder.get().size(), 1u);
    const EventData data(recorder.get()[0].second);
    EXPECT_EQ(data.getArg(1), "gridNode");
    EXPECT_EQ(data.getArg(2), "0");
    EXPECT_EQ(data.getArg(3), "0");
    // The middle of the 8 x 8 grid lies in quad (4, 4).
    const int face = std::stoi(data.getArg(4));
    // Quad (4, 4) is number 4 * 8 + 4 = 36, and with two triangles to a quad its faces are 72 and
    // 73. Either is accepted, since the ray may fall on either side of the diagonal.
    EXPECT_TRUE(face == 2 * (4 * 8 + 4) || face == 2 * (4 * 8 + 4) + 1) << face;
    EXPECT_GT(std::stof(data.getArg(5)), 0.0f);
    EXPECT_EQ(data.getArg(6), "DropMaterial");

    recorder.clear();
    window->getLayout()->requestPick(1, 1, "DropMaterial");
    window->update();
    EXPECT_TRUE(recorder.get().empty());
    // A second update shows that the miss was dropped and not kept for another try.
    window->update();
    EXPECT_TRUE(recorder.get().empty());
}

// Updates, as a host's frames do, until `done` or about ten seconds.
template <typename Done>
bool updateUntil(Window& window, Done done)
{
    // The condition is asked several times a round, so it has to bear repeating. Asking right
    // after the update spares the sleep once it holds.
    for (int i = 0; i < 10000 && !done(); ++i) {
        window.update();
        if (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// 2 x 160^2 = 51,200 triangles: the picking hierarchy is built on the
// window's worker, not in the update.
const unsigned int largeGridSide = 160;

TEST_F(Events, APickBeforeTheHierarchyIsBuiltIsAnsweredOnceItIs)
{
    vt::addMeshNode(scene, vt::makeGrid("large", largeGridSide, 0.5f), "largeNode");
    window->update();
    EventRecorder recorder(events, {"ObjectPicked"});
    // The miss stands third, so it must neither hold up nor replace the answer to the pick behind
    // it. The x values differ because the tags are made from them.
    const int points[][2] = {{50, 50}, {35, 62}, {1, 1}, {62, 40}};
    for (const auto& point : points)
        window->getLayout()->requestPick(point[0], point[1], "tag" + std::to_string(point[0]));
    window->update();
    // A mesh edited meanwhile is copied anew; the answers wait for its new
    // hierarchy instead of using the old one.
    events->triggerEvent("GeometryTopologyUpdate", "large");
    window->update();
    ASSERT_TRUE(updateUntil(*window, [&] { return recorder.get().size() >= 3; }));
    // One more update gives a surplus answer the chance to appear before the exact count is
    // checked.
    window->update();
    // In the order asked, the miss at (1, 1) unanswered, each as the
    // window's own pick at once answers it.
    ASSERT_EQ(recorder.get().size(), 3u);
    const int answered[] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
        const auto& point = points[answered[i]];
        const auto expected = window->pick(point[0], point[1]);
        ASSERT_TRUE(expected.hit);
        const EventData data(recorder.get()[static_cast<std::size_t>(i)].second);
        EXPECT_EQ(data.getArg(1), "largeNode");
        // The event carries a face index, and in a mesh made of triangles that is the triangle's
        // own index.
        EXPECT_EQ(data.getArg(4), std::to_string(expected.triangleIndex));
        // The distance has been through text, so it is compared with a tolerance.
        EXPECT_NEAR(std::stof(data.getArg(5)), expected.distance, 1e-4f);
        EXPECT_EQ(data.getArg(6), "tag" + std::to_string(point[0]));
    }
    EXPECT_FALSE(window->pick(1, 1).hit);
}

TEST_F(Events, AHierarchyBuiltForAWaitingPickAsksForTheUpdateThatAnswersIt)
{
    vt::addMeshNode(scene, vt::makeGrid("large", largeGridSide, 0.5f), "largeNode");
    window->update();
    // Atomic because the callback can run on another thread while this one reads the count in the
    // loop below.
    std::atomic<int> asked{0};
    window->setChangeCallback([&asked] { ++asked; });
    EventRecorder recorder(events, {"ObjectPicked"});
    window->getLayout()->requestPick(50, 50, "t");
    window->update();
    ASSERT_TRUE(recorder.get().empty());
    // No update meanwhile: the window says when one would answer.
    for (int i = 0; i < 10000 && asked == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(asked.load(), 0);
    window->update();
    EXPECT_EQ(recorder.get().size(), 1u);
    // The callback refers to the local counter, which ends with this test, while the window lives
    // on until the fixture is destroyed. It has to be taken out first.
    window->setChangeCallback(std::function<void()>());
}

TEST_F(Events, AWindowEndsCleanlyWhileItsHierarchyIsBeingBuilt)
{
    // Twice the side makes four times the triangles, 204,800, so the build is likely to be still
    // running when the window goes.
    vt::addMeshNode(scene, vt::makeGrid("large", 2 * largeGridSide, 0.5f), "largeNode");
    window->update();
    window->getLayout()->requestPick(50, 50, "t");
    window->update();
    // The fixture's destructor resets this pointer again, which does nothing once it is empty.
    window.reset();
}

TEST(WindowLayout, ALayoutKeptPastItsWindowDropsPickRequests)
{
    auto events = boost::make_shared<EventManager>(false);
    boost::shared_ptr<velmaris::engine::window::ILayout> layout;
    {
        boost::shared_ptr<Window> window{new Window(events, "gone::window")};
        // The shared pointer keeps the layout alive past the end of this block, where the window's
        // own pointer goes out of scope.
        layout = window->getLayout();
    }
    ASSERT_TRUE(layout);
    layout->requestPick(1, 1, "late"); // under AddressSanitizer: no write into the freed window
}

TEST_F(Events, HandlersOnOtherThreadsOnlyQueueTheirWork)
{
    vt::addMeshNode(scene, vt::makeGrid("grid", 2, 0.5f), "gridNode");
    window->update();
    auto material = window->getFXManager()->getFXMaterial("defaultMaterial");
    ASSERT_TRUE(material);
    EventRecorder recorder(events, {"MaterialParameterUpdated", "ObjectPicked"});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 50; ++i) {
                events->triggerEvent("ChangeMaterialParameter", "defaultMaterial, shininess, " + std::to_string(t + 1));
                // Marks the grid as changed in each round, so picks and new copies of the mesh are
                // mixed in the same updates.
                events->triggerEvent("GeometryTopologyUpdate", "grid");
                window->getLayout()->requestPick(50, 50, "t");
            }
        });
    // These updates run while the threads are still queuing. Their number does not matter for the
    // result, since the update after the joins takes whatever is left.
    for (int i = 0; i < 20; ++i)
        window->update();
    for (auto& thread : threads)
        thread.join();
    // After the joins nothing more can be queued, so this single update has to empty the queues.
    // The small grid's picks need no wait for a hierarchy.
    window->update();
    // Four threads with 50 rounds make 200 of each. Requests that repeat the same value or the
    // same pixel are answered one by one and not merged.
    EXPECT_EQ(recorder.count("MaterialParameterUpdated"), 200u);
    EXPECT_EQ(recorder.count("ObjectPicked"), 200u);
}

TEST_F(Events, DetachedWindowForgetsTheSceneAndUpdatesWithoutOne)
{
    vt::addMeshNode(scene, vt::makeGrid("grid", 2, 0.5f), "gridNode");
    window->update();
    EXPECT_EQ(window->getSceneManager(), scene);
    EXPECT_EQ(window->getRenderScene()->getNodeCount(), 1u);
    // An empty pointer detaches: the scene is gone from the window at once, while the copied nodes
    // are checked after the next update.
    window->attach(boost::shared_ptr<scene::SceneManager>());
    EXPECT_FALSE(window->getSceneManager());
    window->update();
    EXPECT_EQ(window->getRenderScene()->getNodeCount(), 0u);
    EventRecorder recorder(events, {"ObjectPicked"});
    // With no nodes left the ray meets nothing, so this request ends like any other miss,
    // unanswered.
    window->getLayout()->requestPick(50, 50, "t");
    window->update();
    EXPECT_TRUE(recorder.get().empty());
}

} // namespace

namespace {

// Every change that waits for the next update() asks for it, on the thread
// that made the change: queued events and changes through the FX manager.
TEST_F(Events, EveryQueuedChangeAsksForAnUpdate)
{
    // Takes in the scene first, so that defaultMaterial can be found below, and does so before the
    // callback starts to count.
    window->update();
    std::atomic<int> asked{0};
    window->setChangeCallback([&] { ++asked; });
    const auto fx = window->getFXManager();
    const auto material = fx->getFXMaterial("defaultMaterial");
    ASSERT_TRUE(material);
    // The camera and mesh named here are not in the scene. That does not matter, because the
    // request for an update has to come when the event is queued, before an update could look the
    // name up.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"ChangeMaterialParameter", [&] { events->triggerEvent("ChangeMaterialParameter", "defaultMaterial, shininess, 4"); }},
        {"ActiveCamera", [&] { events->triggerEvent("ActiveCamera", "someCamera"); }},
        {"GeometryTopologyUpdate", [&] { events->triggerEvent("GeometryTopologyUpdate", "someMesh"); }},
        {"a technique set", [&] { material->setTechnique(1); }},
        {"a parameter set directly", [&] { material->getParameterByName("shininess")->setParameterValue("8"); }},
        {"an effect reloaded", [&] { fx->reloadEffect(material->getFXEffect()); }},
        {"another scene attached", [&] { window->attach(scene); }},
    };
    for (const auto& change : changes) {
        // No update() runs between the changes, so each one has to ask again even while earlier
        // ones are still waiting.
        const int before = asked;
        std::thread other(change.second);
        // Joining first means the change has returned by the time the counter is read, so asking
        // must not be put off until a later update.
        other.join();
        EXPECT_GT(asked, before) << change.first;
    }
    window->setChangeCallback(std::function<void()>());
    // With the callback cleared the same event is triggered again, and the count has to stay where
    // it is.
    const int before = asked;
    events->triggerEvent("ActiveCamera", "someCamera");
    EXPECT_EQ(asked, before) << "a cleared callback is not called";
}

// A new scene is drawn from its own materials: the engine forgets what it
// held of the scene before, edits included.
TEST_F(Events, AttachingAnotherSceneDropsTheEffectsAndMaterialsOfTheOneBefore)
{
    vt::addMeshNode(scene, vt::makeGrid("grid", 1, 0.5f), "gridNode");
    boost::shared_ptr<scene::Effect> effect(new scene::Effect("plasticFx", std::string(VELMARIS_EXAMPLES_DATA) + "/plastic.cgfx", ""));
    scene->lockScene();
    scene->addEffect(effect);
    scene->addMaterial(boost::make_shared<scene::Material>("plastic", "plasticFx"));
    scene->unlockScene();
    window->update();
    const auto fx = window->getFXManager();
    const auto red = fx->getFXMaterial("defaultMaterial");
    ASSERT_TRUE(red);
    ASSERT_TRUE(fx->getFXMaterial("plastic"));
    // Takes the second component of the colour from its default 0.8 to 0. After the swap the new
    // material has to read 0.8 again, which shows that the edit did not carry over.
    events->triggerEvent("ChangeMaterialParameter", "defaultMaterial, diffuseColor, 1 0 0 1");
    window->update();
    ASSERT_EQ(boost::any_cast<float>(red->getParameterByName("diffuseColor")->getParameterValues().at(1)), 0.0f);
    // Puts a pass that uses the old scene's effect into the pipeline, so the swap has an entry to
    // remove there.
    window->getFXPipeline()->pushBack(fx->addSceneEffectInstance(boost::make_shared<scene::Material>("pass", "plasticFx")));

    const auto other = boost::make_shared<scene::SceneManager>(events);
    // Uses the same mesh and node names as the first scene, so matching names must not be taken
    // for the same content.
    vt::addMeshNode(other, vt::makeGrid("grid", 1, 0.5f), "gridNode");
    window->attach(other);
    // Checked before any update: attach() itself drops the old objects, and the update further
    // down brings in those of the new scene.
    EXPECT_FALSE(fx->getFXMaterial("plastic"));
    EXPECT_FALSE(fx->getFXEffect("plasticFx"));
    EXPECT_FALSE(fx->getFXMaterial("defaultMaterial"));
    EXPECT_EQ(window->getFXPipeline()->getCount(), 0u);
    window->update();
    const auto fresh = fx->getFXMaterial("defaultMaterial");
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, red);
    EXPECT_FLOAT_EQ(boost::any_cast<float>(fresh->getParameterByName("diffuseColor")->getParameterValues().at(1)), 0.8f);
    EXPECT_TRUE(fx->getDefaultEffect()) << "the default effect stays";
    // Moves the window back to the fixture's scene, so that the other one is stopped when no
    // window is attached to it.
    window->attach(scene);
    other->stop();
}

} // namespace
