/*
 * Takes a scene's lock in a scope, leaves it once normally and once by a throw, and asks after
 * each whether the lock is free again.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "qt/AnimationWidgetsTestSupport.h"
#include "qt/ScopedSceneLock.h"

using namespace velmaris;
using namespace velmaris::testing;

TEST(ScopedSceneLock, HoldsTheSceneLockForItsScopeAndReleasesItOnAnException)
{
    auto scene = boost::make_shared<scene::SceneManager>();
    {
        qt::ScopedSceneLock lock(scene);
        EXPECT_FALSE(sceneLockIsFree(scene, 100));
    }
    EXPECT_TRUE(sceneLockIsFree(scene));

    // Stack unwinding destroys the lock object before the exception is caught, which is what frees
    // the scene.
    EXPECT_THROW(
        {
            qt::ScopedSceneLock lock(scene);
            throw std::runtime_error("a failing call");
        },
        std::runtime_error);
    EXPECT_TRUE(sceneLockIsFree(scene));

    // Without a scene there is nothing to lock.
    qt::ScopedSceneLock none{boost::shared_ptr<scene::SceneManager>()};
}
