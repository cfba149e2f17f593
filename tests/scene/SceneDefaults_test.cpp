#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "scene/SceneManager.h"

using velmaris::scene::SceneManager;

TEST(SceneDefaults, NewScene)
{
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    EXPECT_EQ(scene->getSceneName(), "DefaultScene");
}

#include "support/EventRecorder.h"

TEST(SceneDefaults, RecordsConstructorEvent)
{
    auto events = boost::make_shared<velmaris::core::event::EventManager>(false);
    velmaris::testing::EventRecorder recorder(events, {"SceneUpdate"});
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>(events);
    ASSERT_EQ(recorder.get().size(), 1u);
    EXPECT_EQ(recorder.get()[0].second, "MaterialList");
}
