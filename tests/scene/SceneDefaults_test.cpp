#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "scene/SceneManager.h"

using velmaris::scene::SceneManager;

TEST(SceneDefaults, NewScene)
{
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    EXPECT_EQ(scene->getSceneName(), "DefaultScene");
}
