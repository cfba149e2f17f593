// How the player writes the animated nodes: both steps of every node are
// announced exactly as setTransformations then setScale announce them, and a
// tick that nobody hears leaves the nodes bit for bit as one that is heard.

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "support/AnimationTestSupport.h"
#include "core/event/EventListener.h"
#include "core/event/EventManager.h"
#include "core/utils/Matrix.h"
#include "scene/animation/AnimationManager.h"
#include "scene/transform/TransformationMatrix.h"
#include "scene/transform/TransformationRotate.h"
#include "support/EventRecorder.h"

using namespace velmaris::scene;
using namespace velmaris::testing;
using boost::posix_time::milliseconds;
using velmaris::core::event::Event;
using velmaris::core::event::EventListener;
using velmaris::core::event::EventManager;

namespace {

using Events = std::vector<std::pair<std::string, std::string>>;

Eigen::Matrix4f placed(float x, float degrees, Eigen::Vector3f scale)
{
    Eigen::Affine3f m = Eigen::Affine3f::Identity();
    m.translate(Eigen::Vector3f(x, 0.5f * x, -x));
    m.rotate(Eigen::AngleAxisf(degrees * 3.14159265358979f / 180.0f, Eigen::Vector3f(1, 2, 3).normalized()));
    m.scale(scale);
    return m.matrix();
}

// Three nodes, each with one "transform" matrix element keyed at 0 s and
// 1 s, with a scale that changes between the keys.
struct AnimatedScene {
    boost::shared_ptr<EventManager> events;
    boost::shared_ptr<SceneManager> scene;
    boost::shared_ptr<AnimationManager> player = boost::make_shared<AnimationManager>();
    boost::shared_ptr<Animation> clip = boost::make_shared<Animation>("clip", "Clip");
    std::vector<boost::shared_ptr<Node>> nodes;

    explicit AnimatedScene(boost::shared_ptr<EventManager> manager)
        : events(std::move(manager)), scene(boost::make_shared<SceneManager>(events))
    {
        player->attach(scene);
        for (int i = 0; i < 3; ++i) {
            const std::string id = "n" + std::to_string(i);
            nodes.push_back(addNode(scene, id));
            addMatrixChannel(id, placed(float(i), 10.0f * float(i), {1.0f, 1.0f, 1.0f}),
                             placed(float(i) + 1.0f, 10.0f * float(i) + 70.0f, {2.0f, 3.0f, 0.5f}));
        }
        // On no node: lengthens the loop to 2 s, so a time past the other
        // keys is evaluated too.
        addChannel(clip, "ghost/transform", {2.0f}, 16, rows(Eigen::Matrix4f::Identity()));
        player->setAnimation(clip);
    }

    void addMatrixChannel(const std::string& id, const Eigen::Matrix4f& first, const Eigen::Matrix4f& second)
    {
        auto element = boost::make_shared<TransformationMatrix>();
        element->setSid("transform");
        scene->getNodeByID(id)->setOriginalTransformations({element});
        addChannel(clip, id + "/transform", {0.0f, 1.0f}, 16, concat(rows(first), rows(second)));
    }

    bool tickAt(int ms)
    {
        player->setTime(milliseconds(ms));
        return player->update(milliseconds(0));
    }

    // The nodes in the order the player writes them: a map keyed by the node.
    std::vector<boost::shared_ptr<Node>> inWriteOrder() const
    {
        std::vector<boost::shared_ptr<Node>> order = nodes;
        std::sort(order.begin(), order.end());
        return order;
    }
};

std::string matrixData(const std::string& id, const Eigen::Matrix4f& local)
{
    return id + "," + velmaris::core::utils::Matrix(local.data()).toEventDataString();
}

// The local matrix of a node with this translation and rotation and the
// given scale, as the node composes it.
Eigen::Matrix4f composed(const boost::shared_ptr<Node>& node, const Eigen::Vector3f& scale)
{
    Node twin(boost::shared_ptr<SceneManager>{});
    twin.setTransformations(node->getTranslation(), node->getRotation());
    twin.setScale(scale);
    return twin.getTransformations();
}

// On each "SceneUpdate", what every node's local matrix is at that moment.
struct LocalsAtSceneUpdate : EventListener {
    std::vector<boost::shared_ptr<Node>> nodes;
    std::vector<std::vector<Eigen::Matrix4f>> seen;
    void handleEvent(Event) override
    {
        std::vector<Eigen::Matrix4f> locals;
        for (const boost::shared_ptr<Node>& node : nodes)
            locals.push_back(node->getTransformations());
        seen.push_back(locals);
    }
};

::testing::AssertionResult sameBits(const void* a, const void* b, std::size_t size)
{
    if (std::memcmp(a, b, size) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the bits differ";
}

} // namespace

TEST(PlayerWrites, EachNodeAnnouncesTheMatrixStepThenTheScaleStepInMapOrder)
{
    AnimatedScene animated(boost::make_shared<EventManager>(false));
    ASSERT_TRUE(animated.tickAt(0));
    const std::vector<boost::shared_ptr<Node>> order = animated.inWriteOrder();
    std::vector<Eigen::Vector3f> scalesBefore;
    std::vector<Eigen::Matrix4f> localsBefore;
    for (const boost::shared_ptr<Node>& node : order) {
        scalesBefore.push_back(node->getScale());
        localsBefore.push_back(node->getTransformations());
    }

    EventRecorder recorder(animated.events, {"NodeTransformationUpdate", "SceneUpdate"});
    LocalsAtSceneUpdate locals;
    locals.nodes = order;
    animated.events->registerEventListener(&locals, "SceneUpdate");
    ASSERT_TRUE(animated.tickAt(500));
    animated.events->removeEventListener(&locals);

    // Between the two steps a node has its new translation and rotation with
    // its former scale, and a listener sees exactly that.
    Events expected;
    std::vector<std::vector<Eigen::Matrix4f>> expectedLocals;
    std::vector<Eigen::Matrix4f> current = localsBefore;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Eigen::Matrix4f between = composed(order[i], scalesBefore[i]);
        EXPECT_NE(between, order[i]->getTransformations()) << "the scale changes on this tick";
        current[i] = between;
        expected.push_back({"NodeTransformationUpdate", matrixData(order[i]->getID(), between)});
        expected.push_back({"SceneUpdate", ""});
        expectedLocals.push_back(current);
        current[i] = order[i]->getTransformations();
        expected.push_back({"NodeTransformationUpdate", matrixData(order[i]->getID(), current[i])});
        expected.push_back({"SceneUpdate", ""});
        expectedLocals.push_back(current);
    }
    EXPECT_EQ(recorder.get(), expected);
    EXPECT_EQ(locals.seen, expectedLocals);
}

TEST(PlayerWrites, AQuietTickLeavesTheSameBitsAsAnAnnouncedOne)
{
    struct Setup {
        const char* name;
        bool manager;
        std::vector<const char*> listened;
    } setups[] = {
        {"no event manager", false, {}},
        {"a manager nobody listens to", true, {}},
        {"a listener of the scene updates only", true, {"SceneUpdate"}},
        {"a listener of both events", true, {"NodeTransformationUpdate", "SceneUpdate"}},
    };
    std::vector<std::unique_ptr<AnimatedScene>> scenes;
    std::vector<std::unique_ptr<EventRecorder>> recorders;
    for (const Setup& setup : setups) {
        scenes.emplace_back(new AnimatedScene(setup.manager ? boost::make_shared<EventManager>(false)
                                                            : boost::shared_ptr<EventManager>()));
        if (setup.manager) {
            std::unique_ptr<EventRecorder> recorder(new EventRecorder(scenes.back()->events, {}));
            for (const char* type : setup.listened)
                scenes.back()->events->registerEventListener(recorder.get(), type);
            recorders.push_back(std::move(recorder));
        }
    }

    // A key, blends, the snap to the next key, and a time past the last key
    // (every channel skipped: base matrix and unit scale).
    int ticks = 0;
    for (int ms : {0, 250, 730, 995, 1000, 1400}) {
        SCOPED_TRACE(ms);
        for (auto& scene : scenes)
            ASSERT_TRUE(scene->tickAt(ms));
        ++ticks;
        const AnimatedScene& reference = *scenes.back();
        for (std::size_t s = 0; s + 1 < scenes.size(); ++s) {
            SCOPED_TRACE(setups[s].name);
            for (std::size_t i = 0; i < reference.nodes.size(); ++i) {
                const Node& a = *scenes[s]->nodes[i];
                const Node& b = *reference.nodes[i];
                EXPECT_TRUE(sameBits(a.getTransformations().data(), b.getTransformations().data(), 64));
                EXPECT_TRUE(sameBits(a.getRotation().data(), b.getRotation().data(), 64));
                EXPECT_TRUE(sameBits(a.getScale().data(), b.getScale().data(), 12));
                EXPECT_TRUE(sameBits(a.getTranslation().vector().data(), b.getTranslation().vector().data(), 12));
            }
        }
    }
    // Every step of every node reached the listeners, once.
    const std::size_t steps = 2 * 3 * static_cast<std::size_t>(ticks);
    EXPECT_TRUE(recorders[0]->get().empty());
    EXPECT_EQ(recorders[1]->count("SceneUpdate"), steps);
    EXPECT_EQ(recorders[1]->count("NodeTransformationUpdate"), 0u);
    EXPECT_EQ(recorders[2]->count("SceneUpdate"), steps);
    EXPECT_EQ(recorders[2]->count("NodeTransformationUpdate"), steps);
}

// A node keeps raising through the scene it was made with, also under the
// tree of the player's scene.
TEST(PlayerWrites, ANodeOfAnotherSceneAnnouncesThroughItsOwnScene)
{
    AnimatedScene animated{boost::shared_ptr<EventManager>()};
    auto otherEvents = boost::make_shared<EventManager>(false);
    auto other = boost::make_shared<SceneManager>(otherEvents);
    auto stranger = boost::make_shared<Node>(other);
    stranger->setID("stranger");
    animated.scene->getRoot()->addNode(stranger);
    animated.addMatrixChannel("stranger", placed(1, 0, {1, 1, 1}), placed(2, 90, {2, 2, 2}));
    animated.player->setAnimation(animated.clip);

    EventRecorder recorder(otherEvents, {"NodeTransformationUpdate", "SceneUpdate"});
    ASSERT_TRUE(animated.tickAt(500));
    ASSERT_EQ(recorder.types(), (std::vector<std::string>{"NodeTransformationUpdate", "SceneUpdate",
                                                          "NodeTransformationUpdate", "SceneUpdate"}));
    EXPECT_EQ(recorder.get()[2].second, matrixData("stranger", stranger->getTransformations()));
}

// What a channel animates is found again after any change of the tree, of a
// node's id or of its original transformations, without setAnimation.
TEST(PlayerWrites, TheEvaluationFollowsChangesOfTheNodesElements)
{
    const Eigen::Matrix3f turned45 = Eigen::AngleAxisf(0.785398163f, Eigen::Vector3f::UnitZ()).toRotationMatrix();
    auto rotateAboutZ = [] {
        auto element = boost::make_shared<TransformationRotate>(TransformationRotate::Vector(0, 0, 1), 0.0f);
        element->setSid("t");
        return element;
    };
    struct Case {
        const char* name;
        // Gives the node "n" a rotate element "t"; returns the node then
        // named "n".
        std::function<boost::shared_ptr<Node>(SceneManager&, const boost::shared_ptr<Node>&)> change;
    } cases[] = {
        {"elements replaced",
         [&](SceneManager&, const boost::shared_ptr<Node>& n) {
             n->setOriginalTransformations({rotateAboutZ()});
             return n;
         }},
        {"element added",
         [&](SceneManager&, const boost::shared_ptr<Node>& n) {
             n->addTransformation(rotateAboutZ());
             return n;
         }},
        {"node assigned",
         [&](SceneManager& scene, const boost::shared_ptr<Node>& n) {
             Node source(scene.shared_from_this());
             source.setID("n");
             source.setOriginalTransformations({rotateAboutZ()});
             *n = source;
             return n;
         }},
        {"root replaced",
         [&](SceneManager& scene, const boost::shared_ptr<Node>&) {
             auto root = boost::make_shared<Node>(scene.shared_from_this());
             auto n = boost::make_shared<Node>(scene.shared_from_this());
             n->setID("n");
             n->setOriginalTransformations({rotateAboutZ()});
             root->addNode(n);
             scene.setRoot(root);
             return n;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = boost::make_shared<SceneManager>();
        auto player = boost::make_shared<AnimationManager>();
        auto clip = boost::make_shared<Animation>("clip", "Clip");
        player->attach(scene);
        auto node = addNode(scene, "n");
        // Without an element "t" this is a matrix channel whose values are
        // too short: skipped, the node keeps the identity.
        addChannel(clip, "n/t.angle", {0.0f, 1.0f}, 1, {0.0f, 90.0f});
        player->setAnimation(clip);
        player->setTime(milliseconds(500));
        ASSERT_TRUE(player->update(milliseconds(0)));
        EXPECT_EQ(node->getTransformations(), Eigen::Matrix4f::Identity());

        const boost::shared_ptr<Node> animated = c.change(*scene, node);
        player->setTime(milliseconds(500));
        ASSERT_TRUE(player->update(milliseconds(0)));
        EXPECT_TRUE(Eigen::Matrix3f(animated->getRotation().topLeftCorner<3, 3>()).isApprox(turned45, 1e-5f))
            << animated->getRotation();
    }
}
