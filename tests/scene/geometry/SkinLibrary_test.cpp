/*
 * Builds small node trees and controllers in memory and checks two things a scene manager does
 * with them: looking controllers up by identifier and listing the joints below a node. The library
 * test replaces the whole list twice and looks at list, lookup and generated identifiers after
 * each change. The joint test reads two parallel lists, where an entry of the second is the index
 * in the first of that joint's parent, or -1.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "scene/geometry/Controller.h"
#include "scene/Node.h"
#include "scene/SceneManager.h"

using namespace velmaris::scene;
using ::testing::ElementsAre;

namespace {

// Opens the joint walk to the tests.
class JointScene : public SceneManager {
public:
    using SceneManager::transverseSceneForJoints;
};

// Returns the new node so that it can serve as the parent of a later call, which is how the tree
// below is built from the root down.
boost::shared_ptr<Node> addChild(const boost::shared_ptr<SceneManager>& scene, const boost::shared_ptr<Node>& parent,
                                 const std::string& id, const std::string& type)
{
    boost::shared_ptr<Node> node(new Node(scene));
    node->setID(id);
    node->setType(type);
    parent->addNode(node);
    return node;
}

} // namespace

TEST(ControllerLibraryTest, LookupAndReplacementOfTheLibrary)
{
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    boost::shared_ptr<Controller> first(new Controller("VID0", "a"));
    boost::shared_ptr<Controller> twin(new Controller("VID0", "b"));
    boost::shared_ptr<Controller> other(new Controller("skinController", "c"));

    // The list holds a null entry and two controllers with the identifier "VID0". The null is
    // dropped, while the twin stays in the list although lookup by identifier reaches only the
    // first of the two.
    scene->setControllersLibrary({first, boost::shared_ptr<Controller>(), twin, other});
    EXPECT_THAT(scene->getControllersLibrary(), ElementsAre(first, twin, other));
    EXPECT_EQ(scene->getControllerById("VID0"), first);
    EXPECT_EQ(scene->getControllerById("skinController"), other);
    EXPECT_FALSE(scene->getControllerById("vid0"));
    // The library's generated identifiers are taken.
    EXPECT_EQ(scene->generateID(), "VID1");

    // Setting the library replaces it rather than adding to it, so identifiers of the former
    // entries are no longer found.
    scene->setControllersLibrary({other});
    EXPECT_THAT(scene->getControllersLibrary(), ElementsAre(other));
    EXPECT_FALSE(scene->getControllerById("VID0"));
}

TEST(JointOrderTest, JointsInPreOrderWithTheirJointParents)
{
    boost::shared_ptr<JointScene> scene = boost::make_shared<JointScene>();
    boost::shared_ptr<Node> root = scene->getRoot();
    // root
    //   hip (JOINT)
    //     spine (JOINT)
    //       plain
    //         hand (JOINT)   parent is no joint: -1
    //     leg (JOINT)
    //   tail (JOINT)
    //   lower (joint)
    boost::shared_ptr<Node> hip = addChild(scene, root, "hip", "JOINT");
    boost::shared_ptr<Node> spine = addChild(scene, hip, "spine", "JOINT");
    boost::shared_ptr<Node> plain = addChild(scene, spine, "plain", "NODE");
    boost::shared_ptr<Node> hand = addChild(scene, plain, "hand", "JOINT");
    boost::shared_ptr<Node> leg = addChild(scene, hip, "leg", "JOINT");
    boost::shared_ptr<Node> tail = addChild(scene, root, "tail", "JOINT");
    addChild(scene, root, "lower", "joint"); // the type is matched exactly

    std::vector<boost::shared_ptr<Node>> joints;
    std::vector<int> parents;
    scene->transverseSceneForJoints(root, joints, parents);
    EXPECT_THAT(joints, ElementsAre(hip, spine, hand, leg, tail));
    // spine and leg both point to index 0, which is hip. hand gets -1 because only the direct
    // parent counts: spine further up is a joint, but plain lies between.
    EXPECT_THAT(parents, ElementsAre(-1, 0, -1, 0, -1));

    // A walk that starts below a joint does not find that parent.
    std::vector<boost::shared_ptr<Node>> below;
    std::vector<int> belowParents;
    scene->transverseSceneForJoints(spine, below, belowParents);
    EXPECT_THAT(below, ElementsAre(spine, hand));
    EXPECT_THAT(belowParents, ElementsAre(-1, -1));

    // The lists are appended to; the parent is looked up among all entries.
    scene->transverseSceneForJoints(leg, joints, parents);
    // leg is now listed a second time, at index 5, and finds hip at index 0 from the first walk.
    EXPECT_THAT(parents, ElementsAre(-1, 0, -1, 0, -1, 0));

    std::vector<boost::shared_ptr<Node>> none;
    std::vector<int> noParents;
    // A null start node must be accepted and list nothing.
    scene->transverseSceneForJoints(boost::shared_ptr<Node>(), none, noParents);
    EXPECT_TRUE(none.empty());
}
