/*
 * Exercises the animation player in two ways. Most tests use a fixture whose player is attached by
 * hand to a scene, so nothing moves until the test calls update with an elapsed time of its
 * choice. They hand over a clip, set a time, a target or the play state, call update, and then
 * read its result, the current time and the translation written to the node. The last tests let
 * the scene make its own player and run it on the scene's thread, so player calls there sit
 * between lockScene and unlockScene, and results are awaited by polling. Ownership is checked
 * through weak pointers.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include "support/AnimationTestSupport.h"
#include "core/event/EventManager.h"
#include "scene/animation/AnimationManager.h"
#include "scene/Camera.h"
#include "scene/CameraInstance.h"
#include "scene/transform/TransformationMatrix.h"
#include "scene/transform/TransformationTranslate.h"
#include "support/EventRecorder.h"

using namespace velmaris::scene;
using namespace velmaris::testing;
using boost::posix_time::microseconds;
using boost::posix_time::milliseconds;
using boost::posix_time::time_duration;

namespace {

// Polls the condition about once a millisecond on the calling thread. The condition is tested
// before the deadline, so one that already holds returns true at once, and a timeout returns false
// instead of hanging the test run.
template <typename Predicate>
bool waitFor(Predicate done, int millis = 5000)
{
    // The steady clock keeps the deadline right even if the system time is changed during the
    // wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A player attached to a scene without being one of its controllers, so the
// tests choose every elapsed time themselves.
struct Player : ::testing::Test {
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    boost::shared_ptr<AnimationManager> player = boost::make_shared<AnimationManager>();
    boost::shared_ptr<Animation> clip = boost::make_shared<Animation>("clip", "Clip");
    boost::shared_ptr<Node> node;

    Player()
    {
        // Only the scene is handed over here. The clip is built but not set, so a test that wants
        // to play it must call setAnimation first.
        player->attach(scene);
        node = addNode(scene, "n");
        auto t = boost::make_shared<TransformationTranslate>();
        // The channel address "n/t.x" is made of the node's ID, this sid and a component. Changing
        // the ID or the sid without the address would leave the channel with nothing to move.
        t->setSid("t");
        node->setOriginalTransformations({t});
        // x moves 1 unit a second over a clip of 2 s.
        addChannel(clip, "n/t.x", {0.0f, 2.0f}, 1, {0.0f, 2.0f});
    }

    // With the fixture's clip the value equals the time in seconds, so 5 ms reads as 0.005 and 700
    // ms as 0.7.
    float x() const { return node->getTranslation().x(); }
    // Clears the forced evaluation of setTime.
    void settle() { player->update(milliseconds(0)); }
};

} // namespace

TEST_F(Player, ANewPlayerIsPausedAtZeroAndDoesNothingWithoutAClip)
{
    AnimationManager fresh;
    EXPECT_TRUE(fresh.paused());
    EXPECT_FALSE(fresh.isReadOnly());
    EXPECT_EQ(fresh.getCurrentTime(), milliseconds(0));
    EXPECT_EQ(fresh.getLoopDuration(), milliseconds(0));
    EXPECT_FALSE(fresh.getAnimation());
    EXPECT_FALSE(fresh.update(milliseconds(10))); // no scene, no clip

    EXPECT_FALSE(player->update(milliseconds(10))); // a scene, no clip
    // A null clip is accepted and leaves the player in the same idle state as before.
    player->setAnimation(boost::shared_ptr<Animation>());
    EXPECT_FALSE(player->update(milliseconds(10)));

    fresh.setAnimation(clip); // no scene: nothing can be targeted
    EXPECT_FALSE(fresh.update(milliseconds(10)));
    // The loop length comes from the clip's last key at 2.0 s, so it is known even though no scene
    // is attached.
    EXPECT_EQ(fresh.getLoopDuration(), milliseconds(2000));
}

TEST_F(Player, SetAnimationMeasuresTheClipAndLeavesThePauseState)
{
    // Resuming before the clip is set lets the test see that setAnimation does not pause a running
    // player.
    player->resume();
    player->setAnimation(clip);
    EXPECT_FALSE(player->paused());
    EXPECT_EQ(player->getAnimation(), clip);
    EXPECT_EQ(player->getLoopDuration(), milliseconds(2000));
    // The clip had no range of its own, so setting it on the player fills in the measured 2000 ms.
    // The later value of 5000 shows that an existing range is not overwritten.
    EXPECT_EQ(clip->getTimeRange(), 2000);
    EXPECT_EQ(player->getFrameTimes(), (std::vector<float>{0.0f, 2.0f}));
    EXPECT_TRUE(player->isNodeTargeted(node));
    EXPECT_EQ(player->getTargetedTransformationsForNode(node), std::vector<std::string>{"t"});
    // A node that no channel addresses is simply not targeted, and asking for its sids gives an
    // empty list rather than an error.
    EXPECT_FALSE(player->isNodeTargeted(scene->getRoot()));
    EXPECT_TRUE(player->getTargetedTransformationsForNode(scene->getRoot()).empty());

    // A range chosen in the editor is kept; the same clip again lists its
    // sids twice.
    clip->setTimeRange(5000);
    player->setAnimation(clip);
    EXPECT_EQ(clip->getTimeRange(), 5000);
    EXPECT_EQ(player->getTargetedTransformationsForNode(node), (std::vector<std::string>{"t", "t"}));
}

TEST_F(Player, PlayingWrapsAtTheLoopWithOneSubtraction)
{
    player->setAnimation(clip);
    player->setTime(milliseconds(1995));
    // Uses up the evaluation that setTime forces, so the results below come from playing alone.
    settle();
    player->resume();

    EXPECT_TRUE(player->update(milliseconds(10)));
    // 1995 + 10 = 2005 ms, less one loop of 2000 ms, leaves 5 ms.
    EXPECT_EQ(player->getCurrentTime(), milliseconds(5));
    EXPECT_FLOAT_EQ(x(), 0.005f);

    EXPECT_TRUE(player->update(milliseconds(995)));
    EXPECT_EQ(player->getCurrentTime(), milliseconds(1000));

    // Two loops at once: still not below the loop after one subtraction.
    EXPECT_FALSE(player->update(milliseconds(4000)));
    // 1000 + 4000 = 5000 ms, and one subtraction leaves 3000 ms. That is still past the end, so
    // the time is held at the loop length and update reports that nothing was written.
    EXPECT_EQ(player->getCurrentTime(), milliseconds(2000));
}

TEST_F(Player, SetTimeIsLoweredToTheLoopWhichIsNeverEvaluated)
{
    player->setAnimation(clip);
    player->setTime(milliseconds(5000));
    EXPECT_EQ(player->getCurrentTime(), milliseconds(2000));
    // Even the evaluation forced by setTime is skipped here, because a time equal to the loop
    // length lies outside the range that is evaluated.
    EXPECT_FALSE(player->update(milliseconds(0)));
    EXPECT_EQ(player->getCurrentTime(), milliseconds(2000));
}

TEST_F(Player, APausedPlayerStepsTowardItsTargetAndStopsThere)
{
    player->setAnimation(clip);
    settle();
    player->setTimeTarget(milliseconds(100));
    for (int pass = 1; pass < 10; ++pass) {
        // Moves the node away from the animated value first, so the check on x passes only if this
        // very update wrote the translation.
        node->setTranslation(Eigen::Translation3f(-1, 0, 0));
        EXPECT_TRUE(player->update(milliseconds(10))) << pass;
        EXPECT_EQ(player->getCurrentTime(), milliseconds(10 * pass));
        EXPECT_FLOAT_EQ(x(), 0.01f * pass);
    }
    // The pass that reaches the target clamps to it and writes nothing.
    EXPECT_FALSE(player->update(milliseconds(15)));
    // Nine passes of 10 ms reached 90 ms. Another 15 would give 105, which is cut to the target of
    // 100, while x stays at the 0.09 written by the ninth pass.
    EXPECT_EQ(player->getCurrentTime(), milliseconds(100));
    EXPECT_FLOAT_EQ(x(), 0.09f);

    // Backward, clamped at the target.
    player->setTimeTarget(milliseconds(95));
    // 100 - 10 = 90 ms would overshoot the target of 95 going backward, so the time stops at 95
    // and the update again returns false.
    EXPECT_FALSE(player->update(milliseconds(10)));
    EXPECT_EQ(player->getCurrentTime(), milliseconds(95));
}

TEST_F(Player, PauseAndResume)
{
    player->setAnimation(clip);
    player->resume();
    player->update(milliseconds(300));
    // Pausing also makes the current time the target. Otherwise the next update would go on
    // stepping toward an older target.
    player->pause();
    EXPECT_TRUE(player->paused());
    EXPECT_FALSE(player->update(milliseconds(10))); // the target is where it stood
    EXPECT_EQ(player->getCurrentTime(), milliseconds(300));
}

TEST_F(Player, WithoutSmoothingTheTargetIsJumpedToAndSetTimeWritesOnce)
{
    player->setAnimation(clip);
    settle();
    player->setSmooth(false);
    player->setTimeTarget(milliseconds(500));
    // With smoothing off, one update covers the whole 500 ms however little time has passed. It
    // returns false because the arriving pass writes nothing to the node.
    EXPECT_FALSE(player->update(milliseconds(10)));
    EXPECT_EQ(player->getCurrentTime(), milliseconds(500));

    player->setTime(milliseconds(700));
    // After setTime the paused player writes the node exactly once, at 700 ms. The elapsed 10 ms
    // does not move the time, and the following update has nothing left to do.
    EXPECT_TRUE(player->update(milliseconds(10)));
    EXPECT_FLOAT_EQ(x(), 0.7f);
    EXPECT_FALSE(player->update(milliseconds(10)));
}

TEST_F(Player, MovingBackTowardANegativeTargetStopsAtZeroInWholeMilliseconds)
{
    player->setAnimation(clip);
    player->setTime(milliseconds(7));
    settle();
    player->setTimeTarget(milliseconds(-10));
    // 7 - 10 = -3 ms. The target of -10 ms has not been reached, but the time is already negative
    // in whole milliseconds, so it is reset to zero and evaluated there.
    EXPECT_TRUE(player->update(milliseconds(10))); // ends at -3 ms: set to 0
    EXPECT_EQ(player->getCurrentTime(), milliseconds(0));

    player->setTime(microseconds(9500));
    settle();
    player->setTimeTarget(milliseconds(-10));
    player->update(milliseconds(10)); // ends at -0.5 ms: 0 in whole milliseconds
    // 9.5 - 10 = -0.5 ms. The sign is judged after cutting to whole milliseconds, which gives 0,
    // so the small negative time is kept as it is.
    EXPECT_EQ(player->getCurrentTime(), microseconds(-500));
}

TEST_F(Player, InsertKeyframeKeysEveryNodeButTheSceneAndTheDefaultCamera)
{
    auto other = addNode(scene, "other");
    boost::shared_ptr<CameraInstance> camera = player->getDefaultCamera();
    ASSERT_TRUE(camera);
    boost::shared_ptr<Node> cameraNode = camera->getParentNode();
    ASSERT_TRUE(cameraNode);
    EXPECT_EQ(cameraNode->getID(), "DefaultCamera");
    // Repeated calls return the same instance, so asking for the default camera does not add
    // another one.
    EXPECT_EQ(player->getDefaultCamera(), camera);
    // Giving the scene the ID of the node "other" makes that node count as the scene itself, which
    // is why it is absent from the keyed list below. The root is still keyed.
    scene->setSceneID("other");
    node->setTranslation(Eigen::Translation3f(4, 0, 0));

    auto empty = boost::make_shared<Animation>("empty", "");
    player->setAnimation(empty);
    player->resume();
    player->insertKeyframe(0.0f);

    // Inserting a key pauses the player, although it was resumed just before. The only key lies at
    // 0 s, so the loop length is 0 as well.
    EXPECT_TRUE(player->paused());
    EXPECT_EQ(player->getLoopDuration(), milliseconds(0));
    EXPECT_EQ(player->getFrameTimes(), std::vector<float>{0.0f});
    std::vector<std::string> keyed;
    for (const auto& child : empty->getChildAnimations())
        keyed.push_back(child->getID());
    EXPECT_EQ(keyed, (std::vector<std::string>{scene->getRoot()->getID() + "-node-transform", "n-node-transform"}));

    for (const auto& each : scene->getNodeArray()) {
        // Keying replaces a node's element list. The translation "t" of node "n" gives way to a
        // single matrix element, and the new channel targets that element by its sid.
        const auto elements = each->getOriginalTransformations();
        ASSERT_EQ(elements.size(), 1u) << each->getID();
        EXPECT_EQ(elements[0]->getSid(), "transform");
        EXPECT_EQ(player->getTargetedTransformationsForNode(each), std::vector<std::string>{"transform"});
    }
    // The element holds the local matrix row by row.
    auto matrix = boost::static_pointer_cast<TransformationMatrix>(node->getOriginalTransformations()[0]);
    // Index 3 is the last entry of the first row, which holds the x translation of 4. In column
    // order it would be index 12.
    EXPECT_FLOAT_EQ(matrix->getMatrix()[3], 4.0f);
}

TEST_F(Player, FrameTimesAndKeysAtNearbyTimes)
{
    auto keys = boost::make_shared<Animation>("keys", "");
    player->setAnimation(keys);
    player->insertKeyframe(2.0f);
    player->insertKeyframe(1.0f);
    // Frame times stay in the order of insertion, so the loop length has to be the greatest of
    // them and not the last.
    EXPECT_EQ(player->getFrameTimes(), (std::vector<float>{2.0f, 1.0f}));
    EXPECT_EQ(player->getLoopDuration(), milliseconds(2000));

    // 1.003 s replaces the key at 1.000 s in the clip; the frame times,
    // compared exactly, keep 1.000.
    player->insertKeyframe(1.003f);
    EXPECT_EQ(player->getFrameTimes(), (std::vector<float>{2.0f, 1.0f, 1.003f}));
    // The stream is fetched once and read again after the removals, so the checks also rely on
    // keys being edited within this same stream object.
    auto input = keys->getChildAnimations()[0]->getChannelArray()[0].first->getStreamBySemantic(Sampler::INPUT);
    EXPECT_EQ(input->data, (std::vector<float>{1.003f, 2.0f}));

    player->removeKeyFrame(keys, 2.0f);
    EXPECT_EQ(player->getFrameTimes(), (std::vector<float>{1.0f, 1.003f}));
    EXPECT_EQ(input->data, std::vector<float>{1.003f});
    // With 2.0 gone, the greatest frame time left is 1.003 s, and the loop shrinks to 1003 ms.
    EXPECT_EQ(player->getLoopDuration(), milliseconds(1003));
    // A null clip is tolerated and leaves the keys untouched.
    player->removeKeyFrame(boost::shared_ptr<Animation>(), 1.003f);
    EXPECT_EQ(input->data, std::vector<float>{1.003f});
}

TEST_F(Player, RemoveKeyFrameLeavesTheClipsOwnChannels)
{
    player->setAnimation(clip);
    player->removeKeyFrame(clip, 2.0f);
    // Key removal reaches the channels that insertKeyframe puts into child animations, not a
    // channel that belongs to the clip directly. The player's own list of frame times still drops
    // 2.0.
    EXPECT_EQ(clip->getChannelArray()[0].first->getStreamBySemantic(Sampler::INPUT)->data,
              (std::vector<float>{0.0f, 2.0f}));
    EXPECT_EQ(player->getFrameTimes(), std::vector<float>{0.0f});
}

TEST_F(Player, InsertKeyframeWithoutAClipChangesNothing)
{
    player->insertKeyframe(1.0f);
    // The call ends before any element is replaced. Otherwise the node would now hold a
    // "transform" matrix that no channel drives.
    EXPECT_EQ(node->getOriginalTransformations().size(), 1u);
    EXPECT_EQ(node->getOriginalTransformations()[0]->getSid(), "t");
    EXPECT_TRUE(player->getFrameTimes().empty());
}

TEST_F(Player, CalculateFrameTimesTakesTheFirstChannelOfEachClipChildrenFirst)
{
    auto parent = boost::make_shared<Animation>("parent", "");
    addChannel(parent, "a/x", {3.0f, 1.0f}, 1, {0, 0});
    addChannel(parent, "a/y", {9.0f}, 1, {0});
    auto child = boost::make_shared<Animation>("child", "");
    addChannel(child, "b/x", {1.0f, 0.5f}, 1, {0, 0});
    parent->addAnimation(child);
    std::vector<float> times{7.0f};
    player->calculateFrameTimes(parent, times);
    // Times are appended to what the vector already holds, and values present are skipped. The 7.0
    // stays, the child adds 1.0 and 0.5, and the parent's first channel adds 3.0 but not a second
    // 1.0. The 9.0 sits in a second channel and is ignored.
    EXPECT_EQ(times, (std::vector<float>{7.0f, 1.0f, 0.5f, 3.0f}));
}

TEST_F(Player, AnimationCameraStandsWhereTheDefaultCameraStands)
{
    boost::shared_ptr<Node> defaultNode = player->getDefaultCamera()->getParentNode();
    defaultNode->setTranslation(Eigen::Translation3f(1, 2, 3));
    player->addAnimationCamera();

    ASSERT_EQ(scene->getCameraInstanceCount(), 2u);
    boost::shared_ptr<Node> cameraNode = scene->getNodeByID("AnimationCamera");
    ASSERT_TRUE(cameraNode);
    // Index 1 is the new camera because getDefaultCamera had already put the default one into the
    // scene.
    EXPECT_EQ(scene->getCameraInstanceAt(1)->getParentNode(), cameraNode);
    EXPECT_TRUE(cameraNode->getTransformations().isApprox(defaultNode->getTransformations()));
    const auto elements = cameraNode->getOriginalTransformations();
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0]->getType(), ITransformation::MATRIX);
    // This is the same sid that insertKeyframe gives its matrix elements.
    EXPECT_EQ(elements[0]->getSid(), "transform");
}

TEST(AnimationPlayerOwnership, TheSceneIsFreedAndStopsAlthoughItHasAPlayer)
{
    boost::weak_ptr<SceneManager> weakScene;
    boost::weak_ptr<AnimationManager> weakPlayer;
    {
        auto scene = boost::make_shared<SceneManager>();
        addNode(scene, "n");
        scene->setAnimationsLibrary({boost::make_shared<Animation>("clip", "")});
        weakScene = scene;
        weakPlayer = scene->getAnimationManager();
        ASSERT_FALSE(weakPlayer.expired());
    }
    // Checked without waiting: leaving the block drops the last reference, so neither the scene
    // nor its player may keep the other alive.
    EXPECT_TRUE(weakScene.expired());
    EXPECT_TRUE(weakPlayer.expired());

    // A player that outlives its scene stops working.
    auto player = boost::make_shared<AnimationManager>();
    {
        auto scene = boost::make_shared<SceneManager>();
        // Attaching must not keep the scene alive. Once the block ends the player has no scene,
        // and the calls below have to return quietly.
        player->attach(scene);
    }
    player->setAnimation(boost::make_shared<Animation>("clip", ""));
    player->insertKeyframe(0.0f);
    player->addAnimationCamera();
    EXPECT_FALSE(player->getDefaultCamera());
    EXPECT_FALSE(player->update(milliseconds(10)));
}

TEST(AnimationPlayerOwnership, ANewLibraryReplacesThePlayerAmongTheControllers)
{
    auto scene = boost::make_shared<SceneManager>();
    scene->setAnimationsLibrary({boost::make_shared<Animation>("a", "")});
    // Held weakly so that the test itself does not keep the replaced player alive.
    boost::weak_ptr<AnimationManager> first = scene->getAnimationManager();
    scene->setAnimationsLibrary({boost::make_shared<Animation>("b", ""), boost::shared_ptr<Animation>()});
    // The first player may already be gone, in which case lock gives null. The comparison still
    // holds as long as the scene has a new player.
    EXPECT_NE(scene->getAnimationManager(), first.lock());
    // The null entry passed in the new library is dropped, leaving one clip.
    ASSERT_EQ(scene->getAnimationsLibrary().size(), 1u);
    EXPECT_EQ(scene->getAnimationsLibrary()[0]->getID(), "b");
    // Nothing holds the first player any more once a pass has let go of it.
    EXPECT_TRUE(waitFor([&] { return first.expired(); }));
}

TEST(AnimationPlayerOnTheSceneThread, PlaysWhileTheGuiEditsUnderTheSceneLock)
{
    auto events = boost::make_shared<velmaris::core::event::EventManager>(false);
    // The recorder is connected before the scene exists, so no event of the scene can be missed.
    EventRecorder recorder(events, {"SyncScene"});
    auto scene = boost::make_shared<SceneManager>(events);
    auto node = addNode(scene, "n");
    auto t = boost::make_shared<TransformationTranslate>();
    t->setSid("t");
    node->setOriginalTransformations({t});
    auto clip = boost::make_shared<Animation>("clip", "");
    // The clip runs x from 1 to 2, so any value of at least 1 shows that the scene thread has
    // written the node.
    addChannel(clip, "n/t.x", {0.0f, 1.0f}, 1, {1.0f, 2.0f});
    scene->setAnimationsLibrary({clip});
    boost::shared_ptr<AnimationManager> player = scene->getAnimationManager();
    ASSERT_TRUE(player);

    // One lock covers both calls, so the scene thread cannot run a pass between setting the clip
    // and starting it.
    scene->lockScene();
    player->setAnimation(clip);
    player->resume();
    scene->unlockScene();

    auto moved = [&] {
        scene->lockScene();
        const float x = node->getTranslation().x();
        scene->unlockScene();
        return x >= 1.0f;
    };
    ASSERT_TRUE(waitFor(moved));
    ASSERT_TRUE(waitFor([&] { return recorder.count("SyncScene") >= 3; }));

    // The dock's and the time line's calls, each inside the scene lock, while
    // the scene thread plays; the current time is read without it.
    std::atomic<bool> reading{true};
    std::thread timeLine([&] {
        while (reading) {
            const time_duration now = player->getCurrentTime();
            // The longest loop ends at the last inserted key, 0.5 + 4 = 4.5 s, so 10 s is a wide
            // upper bound for a sensible reading.
            EXPECT_LE(now, milliseconds(10000));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    auto locked = [&](auto call) {
        scene->lockScene();
        call();
        scene->unlockScene();
        // The pause comes after the lock is released, which gives the scene thread a chance to run
        // passes between two edits.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    };
    for (int round = 0; round < 5; ++round) {
        // Inserting a key pauses the player, so the target and the time set next act on a paused
        // player until resume.
        locked([&] { player->insertKeyframe(0.5f + round); });
        locked([&] { player->setTimeTarget(milliseconds(200 * round)); });
        locked([&] { player->setTime(milliseconds(100 * round)); });
        locked([&] { player->resume(); });
        locked([&] { player->removeKeyFrame(player->getAnimation(), 0.5f + round); });
        locked([&] { player->pause(); });
        locked([&] { player->setSmooth(round % 2 == 0); });
        locked([&] { player->addAnimationCamera(); });
        locked([&] { player->setAnimation(clip); });
        locked([&] { player->resume(); });
    }
    reading = false;
    // The reader captures local variables by reference and must have ended before they go away.
    // Destroying a thread that is still joinable would end the program.
    timeLine.join();
    scene->stop();
    EXPECT_GE(recorder.count("SyncScene"), 3u);
}

TEST(AnimationPlayerOnTheSceneThread, APlayingSceneIsFreedWhenTheHostLetsGo)
{
    // Whether the last reference goes while the player's update holds the
    // scene (then the scene ends on its own thread) or between passes, the
    // scene and its player are freed.
    for (int round = 0; round < 12; ++round) {
        boost::weak_ptr<SceneManager> weakScene;
        boost::weak_ptr<AnimationManager> weakPlayer;
        {
            auto scene = boost::make_shared<SceneManager>();
            auto node = addNode(scene, "n");
            node->setOriginalTransformations({boost::make_shared<TransformationMatrix>()});
            // The sid must equal the last part of the channel address "n/transform".
            node->getOriginalTransformations()[0]->setSid("transform");
            auto clip = boost::make_shared<Animation>("clip", "");
            addChannel(clip, "n/transform", {0.0f, 0.05f}, 16,
                       concat(rows(translation(0, 0, 0)), rows(translation(1, 0, 0))));
            scene->setAnimationsLibrary({clip});
            boost::shared_ptr<AnimationManager> player = scene->getAnimationManager();
            scene->lockScene();
            player->setAnimation(clip);
            player->resume();
            scene->unlockScene();
            weakScene = scene;
            weakPlayer = player;
            // Each round waits 700 microseconds longer, from 0 up to 7.7 ms, so the release falls
            // at different points of the scene thread's passes.
            std::this_thread::sleep_for(std::chrono::microseconds(700 * round));
        }
        // Polling is needed here because the scene may be torn down on its own thread shortly
        // after the block ends.
        EXPECT_TRUE(waitFor([&] { return weakScene.expired() && weakPlayer.expired(); })) << round;
    }
}
