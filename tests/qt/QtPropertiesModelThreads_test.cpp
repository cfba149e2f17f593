// The panel's model while the scene thread runs: edits applied during a
// playing clip (ThreadSanitizer), selections replacing rows that queued
// edits point to (AddressSanitizer), and the panel's hold on its scene
// (LeakSanitizer).

// Before any Qt header: the scene's streams have a member named like Qt's
// "slots" keyword.
#include "support/AnimationTestSupport.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <QColor>
#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>
#include <gtest/gtest.h>

#include "core/event/EventManager.h"
#include "qt/QtProperties.h"
#include "qt/QtPropertiesModel.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/animation/Animation.h"
#include "scene/animation/AnimationManager.h"
#include "scene/transform/TransformationTranslate.h"
#include "support/QtTestSupport.h"

using namespace velmaris;
using namespace velmaris::testing;
using velmaris::qt::QtProperties;
using velmaris::qt::QtPropertiesModel;
using velmaris::scene::Node;
using velmaris::scene::SceneManager;

namespace {

enum Row { ID = 0, TRANSLATION, ROTATION, SCALE, LAYERS, LIGHTS, CAMERAS };

struct LiveScene : ::testing::Test {
    // Events are delivered on the manager's own thread, as in the editor.
    boost::shared_ptr<core::event::EventManager> events = boost::make_shared<core::event::EventManager>(true);
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>(events);

    ~LiveScene() override { scene->stop(); }

    void select(const std::string& id) { events->triggerEvent("ObjectSelected", id + ", QtView"); }
    static QModelIndex cell(QtPropertiesModel& model, int group, int row)
    {
        return model.index(row, 1, model.index(group, 0));
    }
};

TEST_F(LiveScene, EditsAreAppliedWhileAClipPlays)
{
    // A clip moves "walker" along x; the user edits its y, rotation, scale
    // and layers meanwhile.
    auto walker = addChild(scene, scene->getRoot(), "walker");
    auto t = boost::make_shared<scene::TransformationTranslate>();
    t->setSid("t");
    walker->setOriginalTransformations({t});
    auto clip = boost::make_shared<scene::Animation>("clip", "Clip");
    addChannel(clip, "walker/t.x", {0.0f, 1.0f}, 1, {0.0f, 10.0f});
    scene->lockScene();
    scene->setAnimationsLibrary({clip});
    scene->unlockScene();
    auto player = scene->getAnimationManager();
    scene->lockScene();
    player->setAnimation(clip);
    player->resume();
    scene->unlockScene();

    QtProperties panel;
    panel.setEventManager(events);
    panel.setSceneManager(scene);
    QtPropertiesModel& model = *panel.getModel();
    select("walker");
    ASSERT_TRUE(processEventsUntil([&] { return model.data(model.index(ID, 1), Qt::DisplayRole).toString() == "walker"; }));

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    int i = 0;
    while (std::chrono::steady_clock::now() < end) {
        model.setData(cell(model, TRANSLATION, 1), 0.5 * (i % 7), Qt::EditRole);
        model.setData(cell(model, ROTATION, 2), 10.0 * (i % 5), Qt::EditRole);
        model.setData(cell(model, SCALE, 0), 1.0 + (i % 3), Qt::EditRole);
        model.setData(cell(model, LAYERS, 2), i % 2 == 0, Qt::EditRole);
        drainEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++i;
    }
    // The clip places the node on every tick; once it stops, an edit stays.
    scene->lockScene();
    player->pause();
    scene->unlockScene();
    model.setData(cell(model, TRANSLATION, 1), 2.25, Qt::EditRole);
    EXPECT_TRUE(processEventsUntil([&] {
        scene->lockScene();
        const float y = walker->getTranslation().y();
        scene->unlockScene();
        return y == 2.25f;
    }));
}

TEST_F(LiveScene, SelectionsReplaceRowsThatQueuedEditsPointTo)
{
    std::vector<boost::shared_ptr<scene::Camera>> cameras;
    std::vector<std::string> ids;
    for (int n = 0; n < 4; ++n) {
        auto node = addChild(scene, scene->getRoot(), "n" + std::to_string(n));
        for (int k = 0; k < n; ++k) {
            node->addInstanceLight(
                boost::make_shared<scene::Light>(scene, scene::Light::POINT, node->getID() + "l" + std::to_string(k), ""));
            cameras.push_back(boost::make_shared<scene::Camera>(scene, scene::Camera::PERSPECTIVE,
                                                                node->getID() + "c" + std::to_string(k), ""));
            node->addInstanceCamera(cameras.back());
        }
        ids.push_back(node->getID());
    }
    QtProperties panel;
    panel.setEventManager(events);
    panel.setSceneManager(scene);
    QtPropertiesModel& model = *panel.getModel();

    for (int round = 0; round < 60; ++round) {
        select(ids[round % ids.size()]);
        // Edit whatever light and camera rows are shown now; the selection
        // just raised replaces them, maybe before the scene thread's pass.
        const QModelIndex lights = model.index(LIGHTS, 0);
        for (int r = 0; r < model.rowCount(lights); ++r)
            model.setData(model.index(0, 1, model.index(r, 0, lights)), QColor(round % 256, 0, 0), Qt::EditRole);
        const QModelIndex cams = model.index(CAMERAS, 0);
        for (int r = 0; r < model.rowCount(cams); ++r)
            model.setData(model.index(1, 1, model.index(r, 0, cams)), 100.0 + round, Qt::EditRole);
        model.setData(cell(model, TRANSLATION, 0), round, Qt::EditRole);
        QCoreApplication::processEvents();
        if (round % 3 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    events->waitUntilDelivered();
    drainEvents();
}

TEST_F(LiveScene, ThePanelLetsGoOfItsScenes)
{
    boost::weak_ptr<SceneManager> first = scene;
    boost::weak_ptr<QtPropertiesModel> model;
    {
        QtProperties panel;
        model = panel.getModel();
        panel.setEventManager(events);
        panel.setSceneManager(scene);
        auto second = boost::make_shared<SceneManager>(events);
        panel.setSceneManager(second);
        scene->stop();
        scene.reset(); // the first scene no longer holds the model, nor the model it
        EXPECT_TRUE(first.expired());
        scene = second;
    }
    EXPECT_TRUE(model.expired());
    boost::weak_ptr<SceneManager> second = scene;
    scene->stop();
    scene.reset();
    EXPECT_TRUE(second.expired());
    scene = boost::make_shared<SceneManager>(events); // for the fixture's destructor
}

} // namespace
