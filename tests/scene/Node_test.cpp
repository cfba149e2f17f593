/*
 * Exercises a scene node through its generated ids, its tree links, its lists of attached
 * instances, its layers and its material binding, and checks which events each change raises. A
 * test that watches events finishes its set-up, then attaches a recorder and compares the record,
 * so the order of events and the absence of unwanted ones both count. Parentage is held in two
 * places, the parent's list of children and the child's link to a parent; the two can disagree,
 * and several tests pin down which one decides. Other tests drop the scene while its node lives
 * on, to fix what a node still does alone.
 */
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "support/GeometryFixtures.h"
#include "support/NodeTestSupport.h"
#include "core/utils/Matrix.h"
#include "scene/Camera.h"
#include "scene/InstanceController.h"
#include "scene/InstanceGeometry.h"
#include "scene/Light.h"
#include "scene/geometry/Mesh.h"
#include "scene/Node.h"
#include "scene/geometry/TriangleMeshPrimitive.h"
#include "support/EventRecorder.h"

using namespace velmaris::scene;
using velmaris::testing::EventRecorder;
using velmaris::testing::SceneFixture;

namespace {

using Events = std::vector<std::pair<std::string, std::string>>;

// An empty record in a test means that none of these eight events was raised; it says nothing
// about events with other names. A test that expects a further event must have its name added here
// first.
const std::initializer_list<const char*> kNodeEvents = {
    "NodeNewChild",   "SceneTopologyUpdate", "NodeAddedLight",           "NodeAddedLayer",
    "NodeRemovedLayer", "NodeMaterialChanged", "NodeTransformationUpdate", "SceneUpdate"};

// Makes nodes that belong to the fixture's scene. The scene has to outlive the calls under test,
// because a node without it adds no children and raises no events.
struct NodeFixture : SceneFixture {
    boost::shared_ptr<Node> make(const std::string& id = "")
    {
        boost::shared_ptr<Node> node = boost::make_shared<Node>(scene);
        // Without an id argument the node keeps the one it generated, so setID runs only for tests
        // that need a fixed name in the event data.
        if (!id.empty())
            node->setID(id);
        return node;
    }
};

// Turns "Node12" into 12. The prefix check uses EXPECT because the ASSERT macros need a function
// returning void; a wrong prefix is therefore reported and the parse still goes on, and std::stoul
// throws if no digits follow.
unsigned long idNumber(const std::string& id)
{
    EXPECT_EQ(id.compare(0, 4, "Node"), 0) << id;
    return std::stoul(id.substr(4));
}

} // namespace

TEST(Node, IdsCountUpAndCopiesKeepThem)
{
    boost::shared_ptr<Node> a = boost::make_shared<Node>(boost::shared_ptr<SceneManager>());
    boost::shared_ptr<Node> b = boost::make_shared<Node>(boost::shared_ptr<SceneManager>());
    // Compares the two numbers with each other instead of with fixed values, since tests run
    // earlier in the same process may already have taken ids.
    EXPECT_EQ(idNumber(b->getID()), idNumber(a->getID()) + 1);
    EXPECT_EQ(a->getSID(), "");
    EXPECT_EQ(a->getName(), "");
    EXPECT_EQ(a->getType(), "");

    boost::shared_ptr<Node> child = boost::make_shared<Node>(boost::shared_ptr<SceneManager>());
    SceneFixture f;
    // The parent gets a live scene because addNode does nothing without one. The child was made
    // without a scene and can still be added.
    boost::shared_ptr<Node> parent = boost::make_shared<Node>(f.scene);
    parent->addNode(child);
    boost::shared_ptr<Node> copy = boost::make_shared<Node>(*parent);
    EXPECT_EQ(copy->getID(), parent->getID());
    ASSERT_EQ(copy->getChildCount(), 1u);
    EXPECT_EQ(copy->getChildNode(0), child) << "children are shared, not copied";
    // Copying the parent does not re-parent the shared child: two nodes now list it, while its own
    // link still names the original.
    EXPECT_EQ(child->getParent(), parent);
}

TEST(Node, IdsStartAtNodeZeroInAFreshProcess)
{
    // The threadsafe style runs the statement in a newly started copy of
    // this program, where no node has been made yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process reports through its exit code, since expectations that fail there would
    // not reach this process. The doubled parentheses around the constructor arguments keep each
    // line from being parsed as a function declaration.
    EXPECT_EXIT(
        {
            Node first((boost::shared_ptr<SceneManager>()));
            Node second((boost::shared_ptr<SceneManager>()));
            std::exit(first.getID() == "Node0" && second.getID() == "Node1" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Node, IdsStayUniqueWhenNodesAreMadeOnSeveralThreads)
{
    constexpr int kThreads = 8, kPerThread = 500;
    // The outer vector gets its full size before any thread starts, and thread t appends only to
    // ids[t]. No two threads touch the same inner vector, so the test itself needs no lock.
    std::vector<std::vector<std::string>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t] {
            // Each node is a temporary that dies as soon as its id is copied out, so ids must stay
            // unique even against nodes that no longer exist.
            for (int i = 0; i < kPerThread; ++i)
                ids[t].push_back(Node(boost::shared_ptr<SceneManager>()).getID());
        });
    // The joins must come before the lists are read, as they end the writes made by the threads.
    for (std::thread& t : threads)
        t.join();
    // A set drops duplicates, so a single id handed out twice would leave fewer than the expected
    // 8 * 500 = 4000 entries.
    std::set<std::string> all;
    for (const auto& list : ids)
        all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), std::size_t(kThreads * kPerThread));
}

TEST(Node, SetIdAndSidRecordGeneratedFormsWithTheScene)
{
    NodeFixture f;
    boost::shared_ptr<Node> node = f.make();
    node->setID("VID0");
    node->setSID("VID1");
    node->setName("n");
    node->setType("JOINT");
    EXPECT_EQ(node->getID(), "VID0");
    EXPECT_EQ(node->getSID(), "VID1");
    EXPECT_EQ(node->getName(), "n");
    EXPECT_EQ(node->getType(), "JOINT");
    // VID0 came in through setID and VID1 through setSID, yet the scene's next id is VID2. Both
    // setters therefore report to the same counter, and a generated id cannot repeat one set by
    // hand here.
    EXPECT_EQ(f.scene->generateID(), "VID2");
}

TEST(Node, AddNodeMovesTheChildThenAnnouncesIt)
{
    NodeFixture f;
    boost::shared_ptr<Node> parent = f.make("P");
    boost::shared_ptr<Node> child = f.make("C");
    // Placed before the recorder is attached, so the update in the record below comes from addNode
    // and not from this call.
    child->setTranslation(Eigen::Translation3f(1, 2, 3));
    EventRecorder recorder(f.events, kNodeEvents);

    parent->addNode(child);
    const std::string matrix = velmaris::core::utils::Matrix(child->getTransformations().data()).toEventDataString();
    // The child's transformation update and the scene update come first, then the new child as
    // "parent,child", and the topology change last. A listener told of the new child can thus
    // count on the link and placement already being in place.
    EXPECT_EQ(recorder.get(), (Events{{"NodeTransformationUpdate", "C," + matrix},
                                      {"SceneUpdate", ""},
                                      {"NodeNewChild", "P,C"},
                                      {"SceneTopologyUpdate", ""}}));
    ASSERT_EQ(parent->getChildCount(), 1u);
    EXPECT_EQ(parent->getChildNode(0), child);
    EXPECT_EQ(child->getParent(), parent);
}

TEST(Node, AddNodeLeavesAChildUnderItsFormerParentToo)
{
    NodeFixture f;
    boost::shared_ptr<Node> first = f.make(), second = f.make(), child = f.make();
    first->addNode(child);
    second->addNode(child);
    EXPECT_EQ(first->getChildCount(), 1u);
    EXPECT_EQ(second->getChildCount(), 1u);
    // The link names the latest parent only, although both lists hold the child. Code that walks
    // upwards therefore sees just one of the two places.
    EXPECT_EQ(child->getParent(), second);
}

TEST(Node, AddNodeRefusesAnyChildThatWouldCloseACycle)
{
    // root -> a -> b -> c, and d -> b as well (b's parent is d).
    NodeFixture f;
    boost::shared_ptr<Node> root = f.make("root"), a = f.make("a"), b = f.make("b"), c = f.make("c"),
                            d = f.make("d"), e = f.make("e");
    root->addNode(a);
    a->addNode(b);
    b->addNode(c);
    root->addNode(d);
    // This second add moves b's link from a to d while a keeps b in its list, which is the state
    // the harder cases below depend on.
    d->addNode(b);

    // The case with b as parent and a as child is the one a walk up the links would miss: from b
    // it goes to d and then root, never meeting a. Only the children lists show that a already
    // holds b.
    struct Case {
        const char* name;
        boost::shared_ptr<Node> parent, child;
    } cases[] = {
        {"itself", a, a},
        {"its parent", c, b},
        {"the root under a grandchild", c, root},
        {"a node that holds it only through a second parent's list", b, a},
        {"its grandparent through the second parent", c, d},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        // The state is taken before the attempt, because a refusal has to leave the list, the
        // child's link and the event record as they were.
        const unsigned int before = cs.parent->getChildCount();
        const boost::shared_ptr<Node> childParent = cs.child->getParent();
        EventRecorder recorder(f.events, kNodeEvents);
        cs.parent->addNode(cs.child);
        // Stop here on failure: the walks below would not end.
        ASSERT_EQ(cs.parent->getChildCount(), before);
        ASSERT_EQ(cs.child->getParent(), childParent);
        EXPECT_TRUE(recorder.get().empty());
    }
    // No root has been set yet, so the scene has no tree to list.
    EXPECT_EQ(f.scene->getNodeArray().size(), 0u);
    f.scene->setRoot(root);
    // The walk visits root, a, b, c, d, b, c, which makes seven entries for five distinct nodes.
    // The array holds one entry per place in the tree, not per node.
    EXPECT_EQ(f.scene->getNodeArray().size(), 7u) << "b and c are listed under a and under d";

    // A sibling or a node elsewhere in the tree is fine.
    e->addNode(f.make());
    // By now e has a child of its own, so a whole subtree may be attached, not just a single node.
    a->addNode(e);
    EXPECT_EQ(e->getParent(), a);
}

TEST(Node, AFormerParentMayHangUnderTheChildRemovedFromIt)
{
    // parent -> child; removed, the child still names parent as its parent,
    // but only the children lists decide: parent may now go under child.
    NodeFixture f;
    boost::shared_ptr<Node> root = f.make("root"), parent = f.make("parent"), child = f.make("child");
    root->addNode(parent);
    parent->addNode(child);
    // Gives the parent an offset of its own, so the combined matrix checked later differs from the
    // identity.
    parent->move(1, 0, 0);
    parent->removeChild(child);
    // Precondition for the rest: the stale link must really be there, or the add below would have
    // nothing to clear.
    ASSERT_EQ(child->getParent(), parent);

    EventRecorder recorder(f.events, kNodeEvents);
    child->addNode(parent);
    ASSERT_EQ(child->getChildCount(), 1u);
    EXPECT_EQ(child->getChildNode(0), parent);
    EXPECT_EQ(parent->getParent(), child);
    EXPECT_EQ(recorder.count("NodeNewChild"), 1u);
    // The link that removeChild left behind would now close a loop of parent
    // links, which every walk up the tree follows: it is cleared.
    EXPECT_FALSE(child->getParent());
    // Combining walks up from parent to child and stops there, as child's link is now empty. The
    // result is just the move by 1 along x, and the fact that the call returns shows there is no
    // loop.
    EXPECT_TRUE(velmaris::testing::near(parent->getCombinedTransformations(),
                                        Eigen::Affine3f(Eigen::Translation3f(1, 0, 0)).matrix()));
    // The other way round is a cycle by the children lists and stays refused.
    parent->addNode(child);
    // The child's list already holds parent, so this add would close a real cycle, and parent's
    // list stays empty.
    EXPECT_EQ(parent->getChildCount(), 0u);

    // A stale link further up the way is the one cleared: top -> middle ->
    // leaf with middle removed from top, then top hung under leaf.
    boost::shared_ptr<Node> top = f.make("top"), middle = f.make("middle"), leaf = f.make("leaf");
    top->addNode(middle);
    middle->addNode(leaf);
    top->removeChild(middle);
    leaf->addNode(top);
    // Before the add, the links ran leaf -> middle -> top, the last one stale. Hanging top under
    // leaf would have closed that ring, so middle's link is cleared while leaf's link, backed by
    // middle's list, survives.
    EXPECT_EQ(top->getParent(), leaf);
    EXPECT_EQ(leaf->getParent(), middle);
    EXPECT_FALSE(middle->getParent());
}

TEST(Node, WithoutItsSceneANodeAddsNoChildOrLightAndRaisesNothing)
{
    // The event manager is held here separately so that it and the recorder remain usable after
    // the scene is dropped.
    auto events = boost::make_shared<velmaris::core::event::EventManager>(false);
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>(events);
    EventRecorder recorder(events, kNodeEvents);
    boost::shared_ptr<Node> node = boost::make_shared<Node>(scene);
    boost::shared_ptr<Light> light(new Light(scene, Light::POINT, "l", ""));
    // The node and the light are made first because both take the scene in their constructors;
    // what follows shows how the node behaves once the scene is gone.
    scene.reset();

    node->addNode(boost::make_shared<Node>(boost::shared_ptr<SceneManager>()));
    node->addInstanceLight(light);
    node->setTranslation(Eigen::Translation3f(1, 0, 0));
    EXPECT_EQ(node->getChildCount(), 0u);
    EXPECT_EQ(node->getInstanceLightCount(), 0u);
    EXPECT_EQ(node->getTransformations()(0, 3), 1.0f) << "the placement is still computed";
    EXPECT_TRUE(recorder.get().empty());
}

TEST(Node, RemoveChild)
{
    NodeFixture f;
    boost::shared_ptr<Node> parent = f.make(), a = f.make(), b = f.make(), stranger = f.make();
    parent->addNode(a);
    parent->addNode(b);
    // The same child is added twice on purpose. The list is now a, b, a, so duplicates are kept
    // and the count is 3.
    parent->addNode(a);
    EventRecorder recorder(f.events, kNodeEvents);

    // Removing a node that is not listed, or an empty pointer, must be silent: no topology event
    // and no change to the list.
    parent->removeChild(stranger);
    parent->removeChild(boost::shared_ptr<Node>());
    EXPECT_TRUE(recorder.get().empty());
    EXPECT_EQ(parent->getChildCount(), 3u);

    parent->removeChild(a);
    EXPECT_EQ(recorder.get(), (Events{{"SceneTopologyUpdate", ""}}));
    ASSERT_EQ(parent->getChildCount(), 2u);
    EXPECT_EQ(parent->getChildNode(0), b) << "only the first entry goes";
    EXPECT_EQ(parent->getChildNode(1), a);
    // Takes out the remaining entry for a. The parent link survives even this, so a link to a
    // parent is no proof of being in its list.
    parent->removeChild(a);
    EXPECT_EQ(a->getParent(), parent) << "the parent link is left as it was";
}

TEST(Node, IndexedGettersAnswerEmptyAtTheCount)
{
    NodeFixture f;
    boost::shared_ptr<Node> node = f.make();
    boost::shared_ptr<Camera> camera(new Camera(f.scene, Camera::PERSPECTIVE, "c", ""));
    boost::shared_ptr<Light> light(new Light(f.scene, Light::POINT, "l", ""));
    auto instance = boost::make_shared<InstanceGeometry>(velmaris::testing::box({0, 0, 0}, {1, 1, 1}),
                                                         boost::shared_ptr<Material>());
    // The controller entry wraps the same geometry instance that is also added directly. The
    // counts checked below stay at one each, so the two lists are kept apart.
    auto controller = boost::make_shared<InstanceController>(instance, boost::shared_ptr<Controller>());
    node->addNode(f.make());
    node->addInstanceCamera(camera);
    node->addInstanceLight(light);
    node->addInstanceGeometry(instance);
    node->addInstanceController(controller);
    // Empty pointers are not added.
    node->addInstanceCamera(boost::shared_ptr<Camera>());
    node->addInstanceLight(boost::shared_ptr<Light>());
    node->addInstanceGeometry(boost::shared_ptr<InstanceGeometry>());
    node->addInstanceController(boost::shared_ptr<InstanceController>());

    EXPECT_EQ(node->getChildCount(), 1u);
    EXPECT_TRUE(node->getChildNode(0));
    // The index equal to the count is the first one out of range. It yields an empty pointer, so
    // callers can test the result instead of catching an exception.
    EXPECT_FALSE(node->getChildNode(1));
    ASSERT_EQ(node->getInstanceCameraCount(), 1u);
    EXPECT_EQ(node->getInstanceCamera(0), camera);
    EXPECT_FALSE(node->getInstanceCamera(1));
    ASSERT_EQ(node->getInstanceLightCount(), 1u);
    EXPECT_EQ(node->getInstanceLight(0), light);
    EXPECT_FALSE(node->getInstanceLight(1));
    ASSERT_EQ(node->getInstanceGeometryCount(), 1u);
    EXPECT_EQ(node->getInstanceGeometry(0), instance);
    EXPECT_FALSE(node->getInstanceGeometry(1));
    EXPECT_EQ(node->getInstancedGeometries().size(), 1u);
    ASSERT_EQ(node->getInstanceControllerCount(), 1u);
    EXPECT_EQ(node->getInstanceController(0), controller);
    EXPECT_FALSE(node->getInstanceController(1));
    EXPECT_EQ(node->getInstancedControllers().size(), 1u);
    EXPECT_FALSE(node->needsUpdate());
}

TEST(Node, CamerasAreHeldWeakly)
{
    NodeFixture f;
    boost::shared_ptr<Node> node = f.make();
    boost::shared_ptr<Camera> camera(new Camera(f.scene, Camera::PERSPECTIVE, "c", ""));
    node->addInstanceCamera(camera);
    camera.reset();
    // The dead camera keeps its entry and is still counted. An index below the count can therefore
    // return an empty pointer, and callers must check each camera they fetch.
    EXPECT_EQ(node->getInstanceCameraCount(), 1u);
    EXPECT_FALSE(node->getInstanceCamera(0));
}

TEST(Node, AddInstanceLightAnnouncesIt)
{
    NodeFixture f;
    boost::shared_ptr<Node> node = f.make("N");
    EventRecorder recorder(f.events, kNodeEvents);
    node->addInstanceLight(boost::shared_ptr<Light>(new Light(f.scene, Light::POINT, "lamp", "")));
    EXPECT_EQ(recorder.get(), (Events{{"NodeAddedLight", "N,lamp"}}));
}

TEST(Node, RemoveInstanceGeometryErasesTheFirstSamePointer)
{
    NodeFixture f;
    boost::shared_ptr<Node> node = f.make();
    auto a = boost::make_shared<InstanceGeometry>(velmaris::testing::box({0, 0, 0}, {1, 1, 1}),
                                                  boost::shared_ptr<Material>());
    // A copy has the same content but its own address, which lets the test tell comparison by
    // pointer from comparison by value.
    auto b = boost::make_shared<InstanceGeometry>(*a);
    node->addInstanceGeometry(a);
    node->addInstanceGeometry(b);
    node->addInstanceGeometry(a);
    // Neither a fresh copy of a nor an empty pointer matches an entry, so the list stays a, b, a.
    node->removeInstanceGeometry(boost::make_shared<InstanceGeometry>(*a));
    node->removeInstanceGeometry(boost::shared_ptr<InstanceGeometry>());
    EXPECT_EQ(node->getInstanceGeometryCount(), 3u);
    node->removeInstanceGeometry(a);
    ASSERT_EQ(node->getInstanceGeometryCount(), 2u);
    // Removing a from a, b, a leaves b, a: the later entry for the same pointer remains and the
    // order is kept.
    EXPECT_EQ(node->getInstanceGeometry(0), b);
    EXPECT_EQ(node->getInstanceGeometry(1), a);
}

TEST(Node, VisibilityIsTheHiddenLayer)
{
    NodeFixture f;
    boost::shared_ptr<Node> node = f.make("N");
    EventRecorder recorder(f.events, kNodeEvents);
    EXPECT_TRUE(node->isVisible());
    node->setVisible(false);
    EXPECT_FALSE(node->isVisible());
    EXPECT_TRUE(node->inLayer("hidden"));
    node->setVisible(true);
    EXPECT_TRUE(node->isVisible());
    // Hiding adds the layer and showing removes it, with one event each. The visibility and layer
    // queries in between raise nothing.
    EXPECT_EQ(recorder.get(), (Events{{"NodeAddedLayer", "N,hidden"}, {"NodeRemovedLayer", "N,hidden"}}));
}

TEST(Node, Layers)
{
    NodeFixture f;
    boost::shared_ptr<Node> node = f.make("N");
    EventRecorder recorder(f.events, kNodeEvents);

    node->addToLayer(3);
    // The repeated add is announced again although the set does not grow, so the number of events
    // is no measure of membership.
    node->addToLayer(3);
    EXPECT_EQ(recorder.get(), (Events{{"NodeAddedLayer", "N,cast_shadow"}, {"NodeAddedLayer", "N,cast_shadow"}}));
    EXPECT_EQ(node->getLayers(), (std::set<int>{3}));

    recorder.clear();
    EXPECT_FALSE(node->inLayer("brand_new")) << "an unseen name is registered, not found";
    // Merely asking about the name gave it id 6, which is why "other" gets 7 further down.
    // Reordering these calls would change both numbers.
    EXPECT_EQ(f.scene->getLayerManager()->getLayerName(6), "brand_new");
    node->addToLayer("other");
    EXPECT_EQ(recorder.get(), (Events{{"NodeAddedLayer", "N,other"}}));
    EXPECT_TRUE(node->inLayer(7));
    EXPECT_TRUE(node->inLayer("other"));
    EXPECT_EQ(node->getLayersNames(), (std::set<std::string>{"cast_shadow", "other"}));
    EXPECT_EQ(node->getLayerName(5), "post_render") << "the node need not be in the layer";
    EXPECT_EQ(node->getLayerName(99), "");

    recorder.clear();
    // The node was never in layer 1, yet the removal is announced, just as a repeated add is.
    node->removeFromLayer(1);
    node->removeFromLayer("other");
    EXPECT_EQ(recorder.get(), (Events{{"NodeRemovedLayer", "N,visible"}, {"NodeRemovedLayer", "N,other"}}));
    EXPECT_EQ(node->getLayers(), (std::set<int>{3}));

    // A layer id the scene has no name for.
    recorder.clear();
    node->addToLayer(42);
    // The unnamed layer still raises its event, with nothing after the comma, so a listener cannot
    // tell from the data which layer was meant.
    EXPECT_EQ(recorder.get(), (Events{{"NodeAddedLayer", "N,"}}));
}

TEST(Node, LayersWithoutTheScene)
{
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    boost::shared_ptr<Node> node = boost::make_shared<Node>(scene);
    node->addToLayer(2);
    scene.reset();

    node->addToLayer(4); // the set changes all the same
    // A name has to be turned into an id by the scene, so without one this adds nothing, unlike
    // the add by number just before it.
    node->addToLayer("visible");
    node->removeFromLayer(2); // but removal needs the scene
    node->removeFromLayer("selected");
    // Layer 2 was added while the scene lived and cannot be removed now; layer 4 was added after
    // it had gone.
    EXPECT_EQ(node->getLayers(), (std::set<int>{2, 4}));
    EXPECT_FALSE(node->inLayer("selected"));
    EXPECT_TRUE(node->inLayer(2));
    EXPECT_EQ(node->getLayerName(2), "");
    EXPECT_TRUE(node->getLayersNames().empty());
    node->setVisible(false);
    EXPECT_FALSE(node->isVisible());
    node->setVisible(true);
    // Hiding only adds to the set and so works without the scene, but showing is a removal, which
    // does not. A node hidden at this point stays hidden.
    EXPECT_FALSE(node->isVisible());
}

// A mesh whose two primitives name the symbols "skin" and "cloth"; each
// instance binds both, so a bind shows which symbol it reached.
TEST(Node, SetMaterialBindsThePrimitivesSymbolOnARealMesh)
{
    NodeFixture f;
    boost::shared_ptr<Node> node = f.make("N");
    auto mesh = boost::make_shared<Mesh>("VID1", "mesh");
    for (const char* symbol : {"skin", "cloth"}) {
        auto primitive = boost::make_shared<TriangleMeshPrimitive>(mesh, velmaris::testing::vertexOnly(mesh));
        primitive->setMaterialSymbol(symbol);
        mesh->addPrimitive(primitive);
    }
    ASSERT_EQ(mesh->getPrimitiveCount(), 2u);
    auto grey = boost::make_shared<Material>("grey", "defaultEffect");
    auto red = boost::make_shared<Material>("red", "defaultEffect");
    auto blue = boost::make_shared<Material>("blue", "defaultEffect");
    // Each call builds a separate instance with its own bindings over the one shared mesh, so a
    // bind on one instance must not show up in the others.
    auto instanceOf = [&] {
        return boost::make_shared<InstanceGeometry>(
            mesh, std::map<std::string, boost::shared_ptr<Material>>{{"skin", grey}, {"cloth", grey}});
    };
    auto plain = instanceOf();
    auto firstSkinned = instanceOf();
    auto secondSkinned = instanceOf();
    node->addInstanceGeometry(plain);
    node->addInstanceController(boost::make_shared<InstanceController>(firstSkinned, boost::shared_ptr<Controller>()));
    node->addInstanceController(
        boost::make_shared<InstanceController>(secondSkinned, boost::shared_ptr<Controller>()));
    EventRecorder recorder(f.events, kNodeEvents);

    // Combined list: plain, firstSkinned, secondSkinned.
    node->setMaterial(red, 2, 1);
    // The arguments after the material are the place in the combined list and the primitive within
    // it. Here 1 picks firstSkinned and 0 the primitive with symbol "skin", so only that binding
    // turns blue.
    node->setMaterial(blue, 1, 0);
    node->setMaterial(red, 0, 0);
    // No third primitive: nothing is bound, the change is still announced.
    node->setMaterial(blue, 0, 2);
    // Past the combined list: nothing at all.
    node->setMaterial(blue, 3, 0);

    struct Expected {
        boost::shared_ptr<InstanceGeometry> instance;
        boost::shared_ptr<Material> skin, cloth;
    } expected[] = {{plain, red, grey}, {firstSkinned, blue, grey}, {secondSkinned, grey, red}};
    // Checks both symbols on each instance, so a bind that reached the wrong symbol or the wrong
    // instance fails too, not only one that is missing.
    for (const Expected& e : expected) {
        EXPECT_EQ(e.instance->getMaterial("skin"), e.skin);
        EXPECT_EQ(e.instance->getMaterial("cloth"), e.cloth);
        // The list follows the map (symbols in ascending order).
        EXPECT_EQ(e.instance->getMaterialList(), (std::vector<boost::shared_ptr<Material>>{e.cloth, e.skin}));
    }
    // Five calls leave four records. The data reads node, instance index, primitive index,
    // material, and the call with instance index 3 is the one without a trace.
    EXPECT_EQ(recorder.get(), (Events{{"NodeMaterialChanged", "N,2,1,red"},
                                      {"NodeMaterialChanged", "N,1,0,blue"},
                                      {"NodeMaterialChanged", "N,0,0,red"},
                                      {"NodeMaterialChanged", "N,0,2,blue"}}));
}

TEST(Node, SetMaterialIndexesTheCombinedInstanceList)
{
    NodeFixture f;
    boost::shared_ptr<Node> node = f.make("N");
    auto material = boost::make_shared<Material>("red", "defaultEffect");
    auto geometry = velmaris::testing::box({0, 0, 0}, {1, 1, 1});
    auto first = boost::make_shared<InstanceGeometry>(geometry, material);
    auto second = boost::make_shared<InstanceGeometry>(geometry, material);
    // The entries are added in the order first, second, empty controller, geometry-less instance.
    // The combined list puts direct instances ahead of controller ones, so the last one added ends
    // up at index 1 and second moves to index 2.
    node->addInstanceGeometry(first);
    node->addInstanceController(
        boost::make_shared<InstanceController>(second, boost::shared_ptr<Controller>()));
    // A controller instance without geometry still takes its place.
    node->addInstanceController(boost::make_shared<InstanceController>(boost::shared_ptr<InstanceGeometry>(),
                                                                       boost::shared_ptr<Controller>()));
    // An instance without geometry.
    node->addInstanceGeometry(boost::make_shared<InstanceGeometry>(boost::shared_ptr<IGeometry>(), material));
    EventRecorder recorder(f.events, kNodeEvents);

    // Combined list: first, the geometry-less instance, second, the empty
    // controller entry.
    node->setMaterial(material, 0, 2);
    // Neither this entry nor the one at index 3 has any geometry to bind to, yet both changes are
    // announced: the event depends on the index being in range, not on a successful bind.
    node->setMaterial(material, 1, 0);
    node->setMaterial(material, 2, 1);
    node->setMaterial(material, 3, 0);
    EXPECT_EQ(recorder.get(), (Events{{"NodeMaterialChanged", "N,0,2,red"},
                                      {"NodeMaterialChanged", "N,1,0,red"},
                                      {"NodeMaterialChanged", "N,2,1,red"},
                                      {"NodeMaterialChanged", "N,3,0,red"}}));

    recorder.clear();
    // Four entries make 4 the first index out of range. The next call uses a valid index, so it is
    // the empty material alone that keeps it silent.
    node->setMaterial(material, 4, 0);
    node->setMaterial(boost::shared_ptr<Material>(), 0, 0);
    EXPECT_TRUE(recorder.get().empty());
}
