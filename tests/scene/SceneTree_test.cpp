/*
 * Exercises a scene through SceneManager: its node tree, its light and camera libraries, and the
 * calls that create cameras and lights together with their nodes. The tree tests build a small
 * fixed hierarchy and compare walks as lists of ids, so one comparison covers both membership and
 * order. The creation tests also record events and log messages, with recorders that start after
 * the fixture is built. Expected ids such as VID0 depend on the order in which a test generates or
 * registers ids, so an extra call in between shifts the later ones.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "support/NodeTestSupport.h"
#include "scene/Camera.h"
#include "scene/CameraInstance.h"
#include "scene/Light.h"
#include "scene/Node.h"
#include "support/EventRecorder.h"

using namespace velmaris::scene;
using velmaris::testing::EventRecorder;
using velmaris::testing::LogRecorder;
using velmaris::testing::near;
using velmaris::testing::SceneFixture;

namespace {

// Nodes a and a2 share a name, so a lookup by name has two candidates and shows which one wins.
// For both of them id and name differ, which keeps lookups by id and by name apart.
struct TreeFixture : SceneFixture {
    // root { a { a1, a2 }, b }
    boost::shared_ptr<Node> root, a, a1, a2, b;

    TreeFixture()
    {
        // The root keeps the id it already has, so the tests read it with getID instead of
        // spelling it out.
        root = scene->getRoot();
        a = add(root, "a", "shared");
        a1 = add(a, "a1", "a1");
        a2 = add(a, "a2", "shared");
        b = add(root, "b", "b");
    }
    // Returns the node so that tests can compare lookups by pointer. Siblings keep the order of
    // these calls, and the expected walks rely on it.
    boost::shared_ptr<Node> add(const boost::shared_ptr<Node>& parent, const std::string& id, const std::string& name)
    {
        boost::shared_ptr<Node> node = boost::make_shared<Node>(scene);
        node->setID(id);
        node->setName(name);
        parent->addNode(node);
        return node;
    }
};

// Keeps the order of the input. Entries are dereferenced unchecked, so the list must hold no empty
// pointers.
std::vector<std::string> ids(const std::vector<boost::shared_ptr<Node>>& nodes)
{
    std::vector<std::string> out;
    for (const auto& n : nodes)
        out.push_back(n->getID());
    return out;
}

} // namespace

TEST(SceneTree, LookupsNeverCreateTheRoot)
{
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    EXPECT_FALSE(scene->getNodeByID(""));
    EXPECT_FALSE(scene->getNodeByName(""));
    EXPECT_TRUE(scene->getNodeArray().empty());
    // Both removals run while the scene has no root yet. They must cope with that and, like the
    // lookups, leave the node array empty.
    scene->removeNodeByID("x");
    scene->removeNode(boost::shared_ptr<Node>());
    EXPECT_TRUE(scene->getNodeArray().empty());

    boost::shared_ptr<Node> root = scene->getRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(scene->getRoot(), root) << "made once";
    EXPECT_EQ(ids(scene->getNodeArray()), std::vector<std::string>{root->getID()});
}

TEST(SceneTree, PreOrderWalks)
{
    TreeFixture f;
    // The subtree of a is finished before its sibling b appears, and the root itself counts as the
    // first entry.
    EXPECT_EQ(ids(f.scene->getNodeArray()), (std::vector<std::string>{f.root->getID(), "a", "a1", "a2", "b"}));
    EXPECT_EQ(f.scene->getNodeByID("a2"), f.a2);
    EXPECT_EQ(f.scene->getNodeByName("shared"), f.a) << "a node before its children";
    EXPECT_EQ(f.scene->getNodeByName("b"), f.b);
    EXPECT_FALSE(f.scene->getNodeByID("missing"));
    EXPECT_FALSE(f.scene->getNodeByID("A1")) << "ids compare case-sensitively";
}

TEST(SceneTree, SetRootIgnoresAnEmptyPointer)
{
    TreeFixture f;
    f.scene->setRoot(boost::shared_ptr<Node>());
    EXPECT_EQ(f.scene->getRoot(), f.root);
    // Here a is still a child of the old root. The walk starts at the new root and goes down, so
    // the old root and b drop out of it.
    f.scene->setRoot(f.a);
    EXPECT_EQ(ids(f.scene->getNodeArray()), (std::vector<std::string>{"a", "a1", "a2"}));
}

TEST(SceneTree, RemoveNodeDetachesFromTheParent)
{
    TreeFixture f;
    EventRecorder recorder(f.events, {"SceneTopologyUpdate"});
    f.scene->removeNode(f.root); // no parent: left alone
    EXPECT_EQ(f.scene->getNodeArray().size(), 5u);
    f.scene->removeNode(f.a1);
    EXPECT_EQ(ids(f.scene->getNodeArray()), (std::vector<std::string>{f.root->getID(), "a", "a2", "b"}));
    // The count spans both calls: removing a1 accounts for the single event, and the attempt on
    // the root adds none.
    EXPECT_EQ(recorder.count("SceneTopologyUpdate"), 1u);
}

TEST(SceneTree, RemoveNodeByIDLooksTheNodeUpByName)
{
    TreeFixture f;
    f.scene->removeNodeByID("a2"); // that id's name is "shared"
    EXPECT_EQ(f.scene->getNodeArray().size(), 5u);
    f.scene->removeNodeByID("shared"); // the first node of that name: a and its subtree
    EXPECT_EQ(ids(f.scene->getNodeArray()), (std::vector<std::string>{f.root->getID(), "b"}));
}

TEST(SceneLibraries, Lights)
{
    SceneFixture f;
    boost::shared_ptr<Light> first(new Light(f.scene, Light::POINT, "VID0", ""));
    // A distinct object under the same id, so the pointer comparisons below show which of the two
    // the library holds.
    boost::shared_ptr<Light> second(new Light(f.scene, Light::SPOT, "VID0", ""));
    EXPECT_FALSE(f.scene->addLight(boost::shared_ptr<Light>()));
    EXPECT_TRUE(f.scene->addLight(first));
    EXPECT_FALSE(f.scene->addLight(second));
    ASSERT_EQ(f.scene->getLightLibrary().size(), 1u);
    EXPECT_EQ(f.scene->getLightByID("VID0"), first);
    EXPECT_FALSE(f.scene->getLightByID("vid0"));
    EXPECT_EQ(f.scene->generateID(), "VID1") << "the light's id is recorded";

    boost::shared_ptr<Light> third(new Light(f.scene, Light::AMBIENT, "VID2", ""));
    // Setting the library replaces its content. The second light, refused above as a duplicate of
    // VID0, is accepted now because the first one is gone.
    f.scene->setLightLibrary({boost::shared_ptr<Light>(), third, second});
    ASSERT_EQ(f.scene->getLightLibrary().size(), 2u) << "empty entries are dropped";
    EXPECT_EQ(f.scene->getLightByID("VID0"), second);
    // VID1 was handed out above and VID2 came in with the third light, so the next free id is
    // VID3.
    EXPECT_EQ(f.scene->generateID(), "VID3");
}

TEST(SceneLibraries, CamerasAndInstances)
{
    SceneFixture f;
    LogRecorder log("SceneManager.log");
    boost::shared_ptr<Camera> camera(new Camera(f.scene, Camera::PERSPECTIVE, "VID0", "c"));
    f.scene->setCameraLibrary({camera, boost::shared_ptr<Camera>()});
    EXPECT_EQ(f.scene->getCameraCount(), 1u);
    EXPECT_EQ(f.scene->getCameraAt(0), camera);
    // An index equal to the count is the first one out of range and yields an empty pointer.
    EXPECT_FALSE(f.scene->getCameraAt(1));
    EXPECT_EQ(f.scene->getCameraByID("VID0"), camera);
    EXPECT_FALSE(f.scene->getCameraByID("c"));
    EXPECT_EQ(f.scene->generateID(), "VID1");

    boost::shared_ptr<CameraInstance> instance(new CameraInstance(f.scene->getRoot(), camera, "inst"));
    f.scene->addCameraInstance(boost::shared_ptr<CameraInstance>());
    f.scene->addCameraInstance(instance);
    EXPECT_EQ(f.scene->getCameraInstanceCount(), 1u);
    EXPECT_EQ(f.scene->getCameraInstanceAt(0), instance);
    EXPECT_FALSE(f.scene->getCameraInstanceAt(f.scene->getCameraInstanceCount()));
    EXPECT_EQ(f.scene->getCameraInstanceBySID("inst"), instance);
    EXPECT_FALSE(f.scene->getCameraInstanceBySID("other"));
    // The two literals join without a space into "Added Camera InstanceinSt" in lower case, that
    // is the prefix directly followed by the sid. Comparing the whole list also shows that the
    // empty instance logged nothing.
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Added Camera Instance" "inst"});
}

TEST(SceneCameras, CreateNewCameraTurnsTheNodeToTheUpAxis)
{
    // The expected rotation carries the Y axis onto the up axis: -90 degrees about Z takes +Y to
    // +X, and 90 degrees about X takes +Y to +Z. A value outside the three named axes leaves the
    // node unturned, as Y_UP does.
    struct Case {
        UpAxis up;
        Eigen::Matrix3f rotation;
    } cases[] = {
        {X_UP, velmaris::testing::rotZ(-90)},
        {Y_UP, Eigen::Matrix3f::Identity()},
        {Z_UP, velmaris::testing::rotX(90)},
        {static_cast<UpAxis>(7), Eigen::Matrix3f::Identity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.up);
        // A new scene for each case starts the id sequence afresh, which is why VID0 and VID1 hold
        // on each pass.
        SceneFixture f;
        f.scene->setUpAxis(c.up);
        EventRecorder recorder(f.events, {"SceneNewCamera"});
        LogRecorder log("SceneManager.log");

        // No node has the given parent id, so the new node ends up under the root. The returned
        // string is the id of the camera, not of its instance.
        const std::string cameraID = f.scene->createNewCamera(Camera::PERSPECTIVE, "camNode", "noSuchParent");
        EXPECT_EQ(cameraID, "VID0");
        boost::shared_ptr<Camera> camera = f.scene->getCameraByID(cameraID);
        ASSERT_TRUE(camera);
        EXPECT_EQ(camera->getName(), "VMCamera");
        EXPECT_EQ(camera->getCameraType(), Camera::PERSPECTIVE);

        boost::shared_ptr<Node> node = f.scene->getNodeByID("camNode");
        ASSERT_TRUE(node);
        EXPECT_EQ(node->getParent(), f.scene->getRoot());
        EXPECT_TRUE(near(Eigen::Matrix3f(node->getRotation().topLeftCorner<3, 3>()), c.rotation));
        ASSERT_EQ(node->getInstanceCameraCount(), 1u);
        EXPECT_EQ(node->getInstanceCamera(0), camera);

        ASSERT_EQ(f.scene->getCameraInstanceCount(), 1u);
        boost::shared_ptr<CameraInstance> instance = f.scene->getCameraInstanceAt(0);
        // The camera takes the first generated id and the instance the second. The event below
        // carries the instance's sid, so a listener has to look up an instance with it.
        EXPECT_EQ(instance->getSID(), "VID1");
        EXPECT_EQ(instance->getCamera(), camera);
        EXPECT_EQ(instance->getParentNode(), node);
        EXPECT_EQ(recorder.get(), (std::vector<std::pair<std::string, std::string>>{{"SceneNewCamera", "VID1"}}));
        EXPECT_TRUE(log.contains("Added Camera InstanceVID1"));
    }
}

TEST(SceneCameras, CreateNewCameraOnExistingAndUnnamedNodes)
{
    TreeFixture f;
    f.scene->setUpAxis(Z_UP);
    // Turned beforehand so that the order of multiplication shows: the up-axis turn goes on the
    // right of the existing rotation, and the swapped product would be a different matrix.
    f.b->rotate(velmaris::testing::rotZ(90));

    // An existing node keeps its place and is turned as well.
    f.scene->createNewCamera(Camera::ORTHOGRAPHIC, "b", "a");
    // The parent argument "a" has no effect here, because the node was found by its id.
    EXPECT_EQ(f.b->getParent(), f.root);
    EXPECT_TRUE(near(Eigen::Matrix3f(f.b->getRotation().topLeftCorner<3, 3>()),
                     velmaris::testing::rotZ(90) * velmaris::testing::rotX(90)));
    EXPECT_FLOAT_EQ(f.b->getInstanceCamera(0)->getYFov(), 1.0f);

    // A missing node goes under the parent of that id; without a node id it
    // takes a generated one.
    f.scene->createNewCamera(Camera::PERSPECTIVE, "", "a1");
    ASSERT_EQ(f.a1->getChildCount(), 1u);
    const std::string generated = f.a1->getChildNode(0)->getID();
    // Only the prefix is compared, since the number depends on the ids used up before.
    EXPECT_EQ(generated.compare(0, 3, "VID"), 0) << generated;
    EXPECT_EQ(f.scene->getCameraCount(), 2u);
    EXPECT_EQ(f.scene->getCameraInstanceCount(), 2u);
    const std::string next = f.scene->generateID();
    EXPECT_NE(next, generated);
}

TEST(SceneLights, CreateNewLight)
{
    TreeFixture f;
    EventRecorder recorder(f.events, {"NodeAddedLight", "NodeNewChild"});
    LogRecorder log("SceneManager.log");

    f.scene->createNewLight(Light::POINT, "lamp", "lampNode", "a");
    // The node id serves only the lookup: the new node keeps its own id.
    EXPECT_FALSE(f.scene->getNodeByID("lampNode"));
    // The light's id becomes the name of the node, so the node can be found by "lamp".
    boost::shared_ptr<Node> node = f.scene->getNodeByName("lamp");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->getParent(), f.a);
    ASSERT_EQ(node->getInstanceLightCount(), 1u);
    EXPECT_EQ(node->getInstanceLight(0), f.scene->getLightByID("lamp"));
    EXPECT_EQ(node->getInstanceLight(0)->getName(), "");
    EXPECT_EQ(node->getInstanceLight(0)->getLightType(), Light::POINT);
    EXPECT_TRUE(near(node->getRotation(), Eigen::Matrix4f::Identity()));
    // The node joins its parent before it receives the light, so the child event comes first. The
    // payloads read parent then child, and node then light.
    EXPECT_EQ(recorder.get(), (std::vector<std::pair<std::string, std::string>>{
                                  {"NodeNewChild", "a," + node->getID()}, {"NodeAddedLight", node->getID() + ",lamp"}}));

    // An existing node takes the light and its id as name.
    f.scene->createNewLight(Light::SPOT, "spot", "b", "");
    EXPECT_EQ(f.b->getInstanceLightCount(), 1u);
    EXPECT_EQ(f.b->getName(), "spot");

    // A light id already present changes nothing.
    const std::size_t nodes = f.scene->getNodeArray().size();
    f.scene->createNewLight(Light::AMBIENT, "lamp", "zz", "");
    // No node "zz" exists, so a creation that got as far as the node would raise this count. The
    // duplicate light id has to stop the call before that.
    EXPECT_EQ(f.scene->getNodeArray().size(), nodes);
    EXPECT_EQ(f.scene->getLightLibrary().size(), 2u);
    // The comparison covers the whole log, so the two successful creations above must have written
    // nothing to it.
    EXPECT_EQ(log.messages(), std::vector<std::string>{"[WARN] Could not add new light lamp"});
}
