// The player finds the keys around the time from where it found them on the
// tick before; every answer must be the plain search's, whatever the time
// does and however the keys change between ticks.

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "support/AnimationTestSupport.h"
#include "scene/animation/AnimationManager.h"
#include "scene/animation/detail/KeyCursor.h"
#include "scene/transform/TransformationMatrix.h"

using namespace velmaris::scene;
using namespace velmaris::testing;
using boost::posix_time::milliseconds;
using velmaris::scene::detail::firstKeyAtOrAfter;
using velmaris::scene::detail::KeyCursor;

namespace {

// Compares false with every number, so a list of key times containing it has no proper order.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The reference answer: a search that remembers nothing from earlier calls.
std::size_t plain(const std::vector<float>& times, float t)
{
    return firstKeyAtOrAfter(times.data(), times.size(), t);
}

// Times that play forward, jump back, loop, seek and stand still.
std::vector<float> walk(float end)
{
    std::vector<float> ts;
    // Steps far smaller than the usual gap between keys, so the right key mostly stays the same or
    // moves on by one.
    for (float t = 0.0f; t <= end; t += 0.007f)
        ts.push_back(t);
    // Runs backward in larger steps and ends slightly below zero, before the first key of most
    // lists.
    for (float t = end; t >= -0.1f; t -= 0.13f)
        ts.push_back(t);
    // The fixed seed repeats the same jumps on every run, so a failure can be reproduced. The
    // range reaches 0.5 beyond both ends.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> anywhere(-0.5f, end + 0.5f);
    for (int i = 0; i < 200; ++i)
        ts.push_back(anywhere(random));
    for (int loop = 0; loop < 3; ++loop)
        for (float t = 0.0f; t <= end; t += 0.05f)
            ts.push_back(t);
    // The same time twice in a row covers a search that should not move at all.
    ts.push_back(end);
    ts.push_back(end);
    return ts;
}

} // namespace

TEST(KeyCursor, AgreesWithThePlainSearchWhateverTheTimeDoes)
{
    struct Case {
        const char* name;
        std::vector<float> times;
    } cases[] = {
        {"no key", {}},
        {"one key", {0.5f}},
        {"ascending", {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f}},
        {"repeated times", {0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 2.0f}},
        {"all at one time", {1.0f, 1.0f, 1.0f}},
        {"unordered", {0.0f, 1.5f, 0.5f, 2.0f, 1.0f}},
        {"descending", {2.0f, 1.0f, 0.0f}},
        {"a NaN among them", {0.0f, 0.5f, kNaN, 1.0f, 2.0f}},
        {"a NaN alone", {kNaN}},
        {"negative times", {-1.0f, -0.5f, 0.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One cursor serves the whole walk of a case, so each search starts from where the last
        // one ended. A new cursor for every time would test nothing beyond the plain search.
        KeyCursor cursor;
        for (float t : walk(2.2f)) {
            // Equality is demanded even for unordered lists and lists with a NaN, so a shortcut
            // that relies on ascending keys must not change the answer there.
            ASSERT_EQ(cursor.find(c.times.data(), c.times.size(), t), plain(c.times, t)) << "t = " << t;
        }
    }
}

TEST(KeyCursor, AgreesWithThePlainSearchAfterKeysAreEditedBetweenSearches)
{
    std::vector<float> times{0.0f, 0.5f, 1.0f, 1.5f, 2.0f};
    KeyCursor cursor;
    // A failed ASSERT leaves only this lambda, so the remaining times are still checked.
    const auto check = [&](float t) {
        SCOPED_TRACE(t);
        ASSERT_EQ(cursor.find(times.data(), times.size(), t), plain(times, t));
    };
    // Places the cursor between the keys at 1.0 and 1.5 before the first edit.
    check(1.2f);
    struct Edit {
        const char* name;
        void (*apply)(std::vector<float>&);
    } edits[] = {
        {"key inserted before the cursor", [](std::vector<float>& v) { v.insert(v.begin() + 1, 0.2f); }},
        {"key removed before the cursor", [](std::vector<float>& v) { v.erase(v.begin() + 1); }},
        {"key removed, another inserted", [](std::vector<float>& v) {
             // One key goes and another comes, so the list keeps its five entries and its length
             // gives no hint of the change.
             v.erase(v.begin() + 2);
             v.insert(v.begin() + 1, 0.3f);
         }},
        {"time moved past the cursor", [](std::vector<float>& v) { v[1] = 1.9f; }},
        {"keys cleared", [](std::vector<float>& v) { v.clear(); }},
        {"keys refilled", [](std::vector<float>& v) { v = {0.0f, 0.1f, 1.1f, 1.3f, 3.0f}; }},
    };
    // The edits build on one another, since each changes the list left by the one before.
    // Reordering them changes what is tested.
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        edit.apply(times);
        // The cursor is told of each edit by a reset. Agreement after an edit without a reset is
        // not what this test asks for.
        cursor.reset();
        for (float t : {1.2f, 1.25f, 0.05f, 2.5f, 1.2f})
            check(t);
    }
}

namespace {

// One node "n" with a matrix element "transform" keyed every 0.1 s.
struct KeyedScene {
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    boost::shared_ptr<Animation> clip = boost::make_shared<Animation>("clip", "Clip");
    boost::shared_ptr<Node> node;
    boost::shared_ptr<Sampler> sampler;

    KeyedScene()
    {
        node = addNode(scene, "n");
        auto element = boost::make_shared<TransformationMatrix>();
        element->setSid("transform");
        node->setOriginalTransformations({element});
        // Keyed as the editor keys: each key is the node's local matrix.
        for (int k = 0; k <= 20; ++k) {
            Eigen::Affine3f key = Eigen::Affine3f::Identity();
            // The offsets run 0, 1, 4, 2, 2, 4, 1 and repeat. Keys 3 and 4 share the value 2, but
            // their rotations of 0.9 and 1.2 differ, so taking the wrong key shows in the matrix.
            key.translate(Eigen::Vector3f(float(k * k % 7), 0.0f, 0.0f));
            key.rotate(Eigen::AngleAxisf(0.3f * float(k % 5), Eigen::Vector3f::UnitZ()));
            // insertKeyFrame records the node's current matrix, so this has to come first.
            node->setTransformations(key.matrix());
            clip->insertKeyFrame(node, 0.1f * float(k));
        }
        // Fetched after the loop because the child animation and its channel come into being with
        // the inserted keys.
        sampler = clip->getChildAnimations().at(0)->getChannelArray().at(0).first;
    }

    // Returns the clip's live stream, so a test step that writes through it edits the keys the
    // player reads.
    Stream& input() const { return *sampler->getStreamBySemantic(Sampler::INPUT); }
    Stream& output() const { return *sampler->getStreamBySemantic(Sampler::OUTPUT); }
    Stream& names() const { return *sampler->getStreamBySemantic(Sampler::INTERPOLATION); }
};

// The node's local matrix as a new player, which has searched nothing
// before, finds it.
Eigen::Matrix4f freshEvaluation(const KeyedScene& keyed, int ms)
{
    // This writes to the same node as the player under test, so a caller must copy the node's
    // matrix before calling.
    auto player = boost::make_shared<AnimationManager>();
    player->attach(keyed.scene);
    player->setAnimation(keyed.clip);
    player->setTime(milliseconds(ms));
    player->update(milliseconds(0));
    return keyed.node->getTransformations();
}

} // namespace

TEST(KeyCursor, APlayerMatchesANewPlayerAcrossSeeksLoopsAndKeyEdits)
{
    KeyedScene keyed;
    auto player = boost::make_shared<AnimationManager>();
    player->attach(keyed.scene);
    // The clip is set once and never again, so whatever the player remembers about keys has to
    // survive or be renewed through all the steps below.
    player->setAnimation(keyed.clip);

    struct Step {
        const char* name;
        std::function<void()> change;
        int ms;
    } steps[] = {
        {"forward", [] {}, 250},
        {"a step on", [] {}, 260},
        {"into the next key", [] {}, 310},
        {"backwards", [] {}, 120},
        {"to the start", [] {}, 0},
        {"to the end", [] {}, 1940},
        {"last key replaced by another (same length, same buffer)",
         [&] {
             // The count stays at 21 keys while the last one moves from 2.0 to 1.95 s. The time of
             // 1940 ms now lies between 1.9 and 1.95.
             keyed.clip->removeKeyFrame(2.0f);
             keyed.clip->insertKeyFrame(keyed.node, 1.95f);
         },
         1940},
        {"around the inserted key", [] {}, 60},
        {"before the edits in place", [] {}, 320},
        {"key time rewritten in place, announced", [&] {
             // The key at 0.3 s moves to 0.35, so 320 ms changes from the stretch after this key
             // to the one before it.
             keyed.input().data[3] = 0.35f;
             keyed.input().invalidateIndex();
         },
         320},
        {"key value rewritten in place, announced", [&] {
             // Key 3 starts at 3 * 16 = 48, and entry 3 of its first row is the x translation,
             // which makes index 51.
             keyed.output().data[3 * 16 + 3] = 40.0f;
             keyed.output().invalidateIndex();
         },
         320},
        {"interpolation renamed in place, announced", [&] {
             // Key 2 stands at 0.2 s and key 3 now at 0.35, so 320 ms falls in the stretch that
             // begins at the renamed entry.
             keyed.names().names[2] = "STEP";
             keyed.names().invalidateIndex();
         },
         320},
        {"keys replaced", [&] { keyed.input().data = {0.0f, 1.0f, 2.0f}; }, 1500},
    };
    // Steps run in order on one clip and keep the earlier edits. The last one shortens the key
    // times from 21 to 3 without calling invalidateIndex, and the player must still match a new
    // one.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        player->setTime(milliseconds(step.ms));
        player->update(milliseconds(0));
        // Copied by value, because the fresh evaluation overwrites the node. The comparison is
        // exact, as both players should do the same arithmetic on the same keys.
        const Eigen::Matrix4f seen = keyed.node->getTransformations();
        EXPECT_EQ(seen, freshEvaluation(keyed, step.ms)) << "at " << step.ms << " ms";
    }

    // Playing through several loops with uneven steps.
    player->setTime(milliseconds(0));
    player->resume();
    for (int tick = 0; tick < 600; ++tick) {
        // Steps vary from 3 to 19 ms and add up to 6570 ms over the 600 ticks, enough to wrap the
        // 2 s loop three times.
        player->update(milliseconds(3 + tick % 17));
        // Only whole milliseconds are ever added, so the conversion loses nothing and the new
        // player is set to exactly the same time.
        const int ms = static_cast<int>(player->getCurrentTime().total_milliseconds());
        const Eigen::Matrix4f seen = keyed.node->getTransformations();
        ASSERT_EQ(seen, freshEvaluation(keyed, ms)) << "tick " << tick << " at " << ms << " ms";
    }
}
