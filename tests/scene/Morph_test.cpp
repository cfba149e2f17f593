/*
 * Checks SceneManager::morph, which blends a target scene into the scene it is called on: mesh
 * positions, joints and skin. The Morph fixture builds two scenes of two meshes and keeps the
 * position streams of the blended one, so a test calls morph and reads the result from those
 * streams. Refusals show up in two recorders: display events for a bad ratio or unmatched
 * geometries, log lines for an unfit skeleton or controller. MorphSkeleton adds joints and a skin,
 * and the last test morphs under the scene lock while another thread reads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>

#include "scene/geometry/Controller.h"
#include "scene/geometry/Mesh.h"
#include "scene/Node.h"
#include "scene/SceneManager.h"
#include "scene/geometry/Skin.h"
#include "scene/geometry/Stream.h"
#include "scene/geometry/StreamMapping.h"
#include "support/EventRecorder.h"

using velmaris::core::event::EventManager;
using velmaris::scene::Controller;
using velmaris::scene::IGeometry;
using velmaris::scene::Mesh;
using velmaris::scene::Node;
using velmaris::scene::SceneManager;
using velmaris::scene::Skin;
using velmaris::scene::Stream;
using velmaris::scene::StreamMapping;
using velmaris::testing::EventRecorder;
using velmaris::testing::LogRecorder;

namespace {

// Returns the stream the mesh uses, not a copy, so a test sees what morph writes through this
// pointer.
boost::shared_ptr<Stream> addMesh(const boost::shared_ptr<SceneManager>& scene, const std::string& id,
                                  std::vector<float> positions, int stride = 3)
{
    auto mesh = boost::make_shared<Mesh>(id, "");
    auto stream = boost::make_shared<Stream>(id + "_positions", stride, true);
    stream->data = std::move(positions);
    // Taken from stream->data because positions has been moved from. Four values at stride 4 make
    // one tuple, just as three at stride 3 do.
    stream->count = static_cast<int>(stream->data.size()) / stride;
    mesh->addStream(stream);
    mesh->addVerticesMapping(StreamMapping(velmaris::scene::POSITION, stream, 0));
    scene->getGeometryManager()->addGeometry(mesh);
    return stream;
}

boost::shared_ptr<Node> addJoint(const boost::shared_ptr<SceneManager>& scene, const boost::shared_ptr<Node>& parent,
                                 const std::string& id, const Eigen::Vector3f& translation)
{
    auto node = boost::make_shared<Node>(scene);
    node->setID(id);
    node->setType("JOINT");
    node->setTranslation(Eigen::Translation3f(translation));
    parent->addNode(node);
    return node;
}

const char* const kBadRatio = "Invalid morph ratio. Morphing failed., 10, 10";
const char* const kBadCount = "Invalid morph targets [different # geometries]. Morphing failed., 10, 10";
const char* const kBadType = "Invalid morph targets [different type of geometries]. Morphing failed., 10, 10";

} // namespace

class Morph : public ::testing::Test {
protected:
    // Fills whatever scenes the members hold, so it can run again once a test has replaced them.
    // Run twice on the same scenes, it would add the meshes twice.
    void SetUp() override
    {
        first = addMesh(scene, "a", {0, 0, 0, 2, 4, 6});
        second = addMesh(scene, "b", {1, 1, 1});
        // Other identifiers, same order: paired by place.
        addMesh(target, "x", {2, 2, 2, 4, 8, 10});
        addMesh(target, "y", {3, 3, 3});
    }

    std::vector<std::pair<std::string, std::string>> messages() const { return recorder.get(); }

    // Declared before scene and recorder, whose initialisers use it: members are initialised in
    // order of declaration.
    boost::shared_ptr<EventManager> events = boost::make_shared<EventManager>(false);
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>(events);
    boost::shared_ptr<SceneManager> target = boost::make_shared<SceneManager>();
    EventRecorder recorder{events, {"DisplayMessageAt"}};
    LogRecorder log{"SceneManager.log"};
    boost::shared_ptr<Stream> first, second;
};

TEST_F(Morph, BlendsPositionsByTheRatio)
{
    struct Case {
        float ratio;
        std::vector<float> first;
        std::vector<float> second;
    };
    // The ratio is the share the scene keeps: a value becomes ratio * own + (1 - ratio) * target,
    // so 0.5 turns 6 and 10 into 8. The expected values are exact in binary, which lets EXPECT_EQ
    // compare them.
    for (const Case& c : std::vector<Case>{{1.0f, {0, 0, 0, 2, 4, 6}, {1, 1, 1}},
                                           {0.0f, {2, 2, 2, 4, 8, 10}, {3, 3, 3}},
                                           {0.5f, {1, 1, 1, 3, 6, 8}, {2, 2, 2}}}) {
        // morph writes into these streams, so without a reset a case would start from the blend
        // before it.
        first->data = {0, 0, 0, 2, 4, 6};
        second->data = {1, 1, 1};
        scene->morph(target, c.ratio);
        EXPECT_EQ(first->data, c.first) << c.ratio;
        EXPECT_EQ(second->data, c.second) << c.ratio;
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(Morph, BadInputIsReportedAndChangesNothing)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        float ratio;
        const char* message;
    };
    // The captures reach target through this, so prepare changes the scene the loop has just
    // built, not the one present when the table was made. NaN has its own case because it compares
    // false with both limits and would pass a check for below 0 or above 1.
    const std::vector<Case> cases = {
        {"below 0", [] {}, -0.01f, kBadRatio},
        {"above 1", [] {}, 1.01f, kBadRatio},
        {"not a number", [] {}, std::numeric_limits<float>::quiet_NaN(), kBadRatio},
        {"another count", [&] { addMesh(target, "z", {0, 0, 0}); }, 0.5f, kBadCount},
        // The second pair differs: the first pair is not blended either.
        {"another type",
         [&] {
             std::vector<boost::shared_ptr<IGeometry>> geometries;
             target->getGeometryManager()->getGeometries(geometries);
             geometries[1]->setType(IGeometry::CONVEX_MESH);
         },
         0.5f, kBadType},
    };
    for (const Case& c : cases) {
        // The order matters: SetUp fills the new scenes, and clearing after it leaves only this
        // case's message in the recorder. Otherwise meshes and messages of earlier cases would add
        // up.
        scene = boost::make_shared<SceneManager>(events);
        target = boost::make_shared<SceneManager>();
        SetUp();
        recorder.clear();
        c.prepare();
        scene->morph(target, c.ratio);
        ASSERT_EQ(messages().size(), 1u) << c.what;
        EXPECT_EQ(messages()[0].second, c.message) << c.what;
        EXPECT_EQ(first->data, (std::vector<float>{0, 0, 0, 2, 4, 6})) << c.what;
        EXPECT_EQ(second->data, (std::vector<float>{1, 1, 1})) << c.what;
    }

    recorder.clear();
    scene->morph(boost::shared_ptr<SceneManager>(), 0.5f);
    EXPECT_TRUE(messages().empty());
}

TEST_F(Morph, MismatchedStreamsAreLeftAlone)
{
    // Ratio 0 would replace the scene's values completely, so an unwanted blend cannot go
    // unnoticed. x has one tuple against two in a; y matches b's single tuple but not its stride.
    target = boost::make_shared<SceneManager>();
    addMesh(target, "x", {2, 2, 2});                // another tuple count
    addMesh(target, "y", {3, 3, 3, 3}, 4);          // one tuple of another stride
    scene->morph(target, 0.0f);
    EXPECT_EQ(first->data, (std::vector<float>{0, 0, 0, 2, 4, 6}));
    EXPECT_EQ(second->data, (std::vector<float>{1, 1, 1}));
    EXPECT_TRUE(messages().empty());

    target = boost::make_shared<SceneManager>();
    addMesh(target, "x", {2, 2, 2});
    addMesh(target, "y", {3, 3, 3});
    scene->morph(target, 0.0f);
    EXPECT_EQ(second->data, (std::vector<float>{3, 3, 3})) << "the other pairs are still blended";
}

// A skinned two-joint skeleton: j0 at (0, 0, 0), j1 at (2, 0, 0) here, at
// (0, 0, 0) and (4, 0, 0) in the target.
class MorphSkeleton : public Morph {
protected:
    void SetUp() override
    {
        Morph::SetUp();
        j0 = addJoint(scene, scene->getRoot(), "j0", Eigen::Vector3f(0, 0, 0));
        j1 = addJoint(scene, j0, "j1", Eigen::Vector3f(2, 0, 0));
        auto t0 = addJoint(target, target->getRoot(), "j0", Eigen::Vector3f(0, 0, 0));
        addJoint(target, t0, "j1", Eigen::Vector3f(4, 0, 0));

        names = boost::make_shared<Stream>("names", 1, true);
        names->names = {"j0", "j1"};
        inverseBinds = boost::make_shared<Stream>("ibm", 16, true);
        // Two 4x4 matrices, zeroed so that an inverse found here later must have been written by
        // morph.
        inverseBinds->data.assign(32, 0.0f);
        skin = boost::make_shared<Skin>(boost::shared_ptr<IGeometry>());
        skin->setStreams({names, inverseBinds});
        skin->setJointsInput("JOINT", "names");
        skin->setJointsInput("INV_BIND_MATRIX", "ibm");
        // Three times the identity lets a test tell a kept matrix from one that morph has reset to
        // the identity.
        skin->setBindShapeMatrix(3.0f * Eigen::Matrix4f::Identity());
        auto controller = boost::make_shared<Controller>("skinController", "");
        controller->setSkin(skin);
        scene->addController(controller);
    }

    boost::shared_ptr<Node> j0, j1;
    boost::shared_ptr<Stream> names, inverseBinds;
    boost::shared_ptr<Skin> skin;
};

TEST_F(MorphSkeleton, FitsTheSkeletonToBlendedJoints)
{
    scene->morph(target, 0.5f);
    // Halfway between x = 2 and x = 4 puts j1 at 3. The outer parentheses keep the macro from
    // splitting its argument at the comma in block<3, 1>.
    EXPECT_TRUE((j1->getCombinedTransformations().block<3, 1>(0, 3).isApprox(Eigen::Vector3f(3, 0, 0), 1e-5f)));
    // j0 looks at j1 along x; j1's inverse bind matrix undoes its world frame.
    EXPECT_TRUE((j0->getCombinedTransformations().block<3, 1>(0, 0).isApprox(Eigen::Vector3f(1, 0, 0), 1e-5f)));
    Eigen::Matrix4f inverse;
    // Stored row by row, sixteen values per joint: j1's matrix starts at 16, and its x
    // translation, row 0 column 3, is at 19.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            inverse(r, c) = inverseBinds->data[16 + 4 * r + c];
    EXPECT_TRUE((inverse * j1->getCombinedTransformations()).isIdentity(1e-5f));
    EXPECT_TRUE(skin->getBindShapeMatrix().isIdentity());
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(MorphSkeleton, TargetWithOtherJointsLeavesTheSkeleton)
{
    // The meshes still pair up, but one joint stands against two: the skeleton is refused while b
    // becomes 0.5 * 1 + 0.5 * 3 = 2.
    target = boost::make_shared<SceneManager>();
    addMesh(target, "x", {2, 2, 2, 4, 8, 10});
    addMesh(target, "y", {3, 3, 3});
    addJoint(target, target->getRoot(), "j0", Eigen::Vector3f(0, 0, 0));
    const Eigen::Matrix4f before = j1->getCombinedTransformations();
    scene->morph(target, 0.5f);
    EXPECT_TRUE(log.contains("Invalid joints scene. Found different number of joints."));
    EXPECT_TRUE(j1->getCombinedTransformations().isApprox(before));
    EXPECT_TRUE(skin->getBindShapeMatrix().isApprox(3.0f * Eigen::Matrix4f::Identity()));
    EXPECT_EQ(second->data, (std::vector<float>{2, 2, 2})) << "the meshes are blended";
}

// No skeleton to fit: the skin keeps its bind-shape matrix.
TEST_F(MorphSkeleton, SceneWithoutJointsKeepsTheBindShape)
{
    // Without JOINT nodes the scene has no skeleton, although the target keeps its two joints.
    // That difference is not logged as a joint mismatch.
    j0->setType("");
    j1->setType("");
    scene->morph(target, 0.5f);
    EXPECT_TRUE(skin->getBindShapeMatrix().isApprox(3.0f * Eigen::Matrix4f::Identity()));
    EXPECT_EQ(second->data, (std::vector<float>{2, 2, 2}));
    EXPECT_TRUE(log.messages().empty()) << "its single controller has a valid skin";

    scene->getControllersLibrary()[0]->setSkin(boost::make_shared<Skin>(boost::shared_ptr<IGeometry>()));
    scene->morph(target, 0.5f);
    ASSERT_FALSE(log.messages().empty());
    EXPECT_EQ(log.messages().back(), "Invalid scene. Scene must have one and only one controller with a valid skin.");
}

TEST_F(Morph, SceneWithoutJointsOrControllerEndsWithTheControllerLine)
{
    for (float ratio : {0.0f, 0.5f, 1.0f}) {
        log.clear();
        scene->morph(target, ratio);
        ASSERT_FALSE(log.messages().empty()) << ratio;
        EXPECT_EQ(log.messages().back(), "Invalid scene. Scene must have one and only one controller.") << ratio;
    }
}

// The host holds the scene lock around a morph while a controller reads the
// meshes and the skeleton on the scene thread.
namespace {
class SkeletonReader : public velmaris::scene::ISceneController {
public:
    bool isReadOnly() override { return true; }
    void attach(boost::shared_ptr<SceneManager> value) override { scene = value; }
    bool update(boost::posix_time::time_duration) override
    {
        boost::shared_ptr<SceneManager> locked = scene.lock();
        if (!locked)
            return false;
        std::vector<boost::shared_ptr<IGeometry>> geometries;
        locked->getGeometryManager()->getGeometries(geometries);
        for (const boost::shared_ptr<IGeometry>& geometry : geometries)
            for (const StreamMapping& mapping : boost::dynamic_pointer_cast<Mesh>(geometry)->getVertices())
                for (float value : mapping.stream->data)
                    total += value;
        for (const boost::shared_ptr<Node>& node : locked->getNodeArray())
            total += node->getCombinedTransformations().sum();
        for (const boost::shared_ptr<Controller>& controller : locked->getControllersLibrary())
            total += controller->getSkin()->getBindShapeMatrix().sum();
        // Counted at the end, so a number seen by the test stands for complete reads.
        ++passes;
        return false;
    }
    // Raised in update and polled by the test thread, hence atomic; total is touched in update
    // alone.
    std::atomic<int> passes{0};
    float total = 0.0f;

private:
    // Weak, so the reader does not keep alive the scene it is attached to.
    boost::weak_ptr<SceneManager> scene;
};
} // namespace

TEST_F(MorphSkeleton, UnderTheSceneLockWhileAControllerRuns)
{
    auto reader = boost::make_shared<SkeletonReader>();
    scene->addSceneController(reader);
    for (int round = 0; round < 10; ++round) {
        // Round 0 does not wait; round 3 waits for three finished reads. This spreads the morphs
        // between reads instead of letting all ten run before the first.
        while (reader->passes < round)
            std::this_thread::yield();
        scene->lockScene();
        scene->morph(target, 0.5f);
        // Takes over the target's values in full, hence the exact 3 below. Blending alone would
        // only close in on it: 1, 2, 2.5, and after ten rounds 3 - 2 / 1024.
        scene->replaceSharedStreams(target);
        scene->unlockScene();
    }
    scene->stop();
    EXPECT_EQ(second->data, (std::vector<float>{3, 3, 3}));
}
