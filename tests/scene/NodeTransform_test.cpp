/*
 * Checks how a Node turns its translation, rotation and scale into a local matrix, a world matrix
 * and a bounding box in world coordinates. The placement table applies a few changes to a fresh
 * node and compares the outcome with expected matrices worked out beforehand. Other tests follow
 * the events a change raises, the record kept of added elements, and the way parents, children and
 * attached geometry enter the world results. The local matrix is translation * rotation * scale,
 * which most of the expected values build on.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "support/GeometryFixtures.h"
#include "support/NodeTestSupport.h"
#include "core/utils/Matrix.h"
#include "scene/InstanceController.h"
#include "scene/InstanceGeometry.h"
#include "scene/geometry/Mesh.h"
#include "scene/Node.h"
#include "scene/transform/TransformationLookAt.h"
#include "scene/transform/TransformationMatrix.h"
#include "scene/transform/TransformationRotate.h"
#include "scene/transform/TransformationScale.h"
#include "scene/transform/TransformationSkew.h"
#include "scene/transform/TransformationTranslate.h"
#include "scene/geometry/TriangleMeshPrimitive.h"
#include "support/EventRecorder.h"

using namespace velmaris::scene;
using velmaris::testing::affine;
using velmaris::testing::box;
using velmaris::testing::EventRecorder;
using velmaris::testing::near;
using velmaris::testing::rotX;
using velmaris::testing::rotZ;
using velmaris::testing::SceneFixture;
using Vec = velmaris::core::utils::Vector<float, 3>;
using Events = std::vector<std::pair<std::string, std::string>>;

namespace {

boost::shared_ptr<Node> looseNode()
{
    return boost::make_shared<Node>(boost::shared_ptr<SceneManager>());
}

// Eigen's comma initialiser takes rows although the matrix stores columns by default, so an
// expected matrix can be written as it looks on paper.
Eigen::Matrix3f m3(float a, float b, float c, float d, float e, float f, float g, float h, float i)
{
    Eigen::Matrix3f m; // read row by row
    m << a, b, c, d, e, f, g, h, i;
    return m;
}

// 90 degrees about z, written out.
const Eigen::Matrix3f kRz90 = m3(0, -1, 0, 1, 0, 0, 0, 0, 1);

// data() gives Eigen's default column order, with the translation at indices 12 to 14. The matrix
// element cases depend on TransformationMatrix reading the same layout.
boost::shared_ptr<ITransformation> matrixElement(const Eigen::Matrix4f& m)
{
    return boost::shared_ptr<ITransformation>(new TransformationMatrix(m.data()));
}

} // namespace

TEST(NodeTransform, PlacementCases)
{
    // Static, so the lambdas with an empty capture list can still use it.
    static const Eigen::Matrix3f I = Eigen::Matrix3f::Identity();
    // The axis (0, 3, 3) at unit length is (0, r, r), as 3 / sqrt(18) is about 0.7071. The matrix
    // for 90 degrees about it consists of r, r * r = 0.5 and a 0.
    static const float r = std::sqrt(0.5f);
    const Eigen::Vector3f one(1, 1, 1);
    struct Case {
        const char* name;
        std::function<void(Node&)> apply;
        Eigen::Matrix4f local;
        Eigen::Matrix3f rotation;
        Eigen::Vector3f scale;
    } cases[] = {
        {"setTranslation", [](Node& n) { n.setTranslation(Eigen::Translation3f(1, 2, 3)); }, affine(I, {1, 2, 3}), I,
         one},
        {"rotation times scale, not scale times rotation",
         [](Node& n) {
             // The scale multiplies the columns of the rotation: (0, 1, 0) * 2 and (-1, 0, 0) * 3.
             // The other order would scale rows and give -2 and 3 where -3 and 2 are expected.
             n.setScale({2, 3, 4});
             n.rotate(rotZ(90));
         },
         affine(m3(0, -3, 0, 2, 0, 0, 0, 0, 4)), kRz90, {2, 3, 4}},
        {"rotate multiplies on the right",
         [](Node& n) {
             // The new rotation goes to the right of the old one, rotX * rotZ, and addRotation
             // acts like rotate. In the other order the first row would be (0, 0, 1) and not (0,
             // -1, 0).
             n.rotate(rotX(90));
             n.addRotation(rotZ(90));
         },
         affine(m3(0, -1, 0, 0, 0, -1, 1, 0, 0)), m3(0, -1, 0, 0, 0, -1, 1, 0, 0), one},
        {"move follows the rotated axes, scaled",
         [](Node& n) {
             // The step (1, 0, 0) is turned to (0, 1, 0) and doubled to (0, 2, 0). With equal
             // scales the order of turning and scaling cannot be seen; the next case settles it.
             n.rotate(rotZ(90));
             n.setScale({2, 2, 2});
             n.move(1, 0, 0);
         },
         affine(kRz90 * 2, {0, 2, 0}), kRz90, {2, 2, 2}},
        {"move scales after rotating",
         [](Node& n) {
             // Turning first gives (0, 1, 0), and the y scale 3 then makes it (0, 3, 0). Scaling
             // first would use the x scale and give (0, 2, 0), which is where rotation * scale
             // sends this vector. So with unequal scales move is not the same as multiplying by
             // the local matrix.
             n.setScale({2, 3, 4});
             n.rotate(rotZ(90));
             n.move(Eigen::Vector3f(1, 0, 0));
         },
         affine(m3(0, -3, 0, 2, 0, 0, 0, 0, 4), {0, 3, 0}), kRz90, {2, 3, 4}},
        {"addTranslation is in the parent's frame",
         [](Node& n) {
             // Neither the turn nor the scale touches these offsets: (1, 0, 0) + (0, 0, 1) = (1,
             // 0, 1).
             n.rotate(rotZ(90));
             n.setScale({2, 2, 2});
             n.addTranslation(1, 0, 0);
             n.addTranslation(Eigen::Vector3f(0, 0, 1));
         },
         affine(kRz90 * 2, {1, 0, 1}), kRz90, {2, 2, 2}},
        {"scale sets, it does not multiply",
         [](Node& n) {
             n.setScale({2, 2, 2});
             n.scale({3, 1, 1});
         },
         affine(m3(3, 0, 0, 0, 1, 0, 0, 0, 1)), I, {3, 1, 1}},
        {"setTransformations drops the matrix's scale",
         [](Node& n) {
             // Rotation and translation come from the matrix while the scale stays the node's own:
             // 3 remains, and neither 2 nor 6 appears.
             n.setScale({3, 3, 3});
             n.setTransformations(affine(I * 2, {5, 0, 0}));
         },
         affine(I * 3, {5, 0, 0}), I, {3, 3, 3}},
        {"setTransformations keeps the rotation's direction",
         [](Node& n) { n.setTransformations(affine(kRz90 * Eigen::Vector3f(2, 3, 4).asDiagonal(), {1, 2, 3})); },
         affine(kRz90, {1, 2, 3}), kRz90, one},
        {"setTransformations with a translation and a whole rotation matrix",
         [](Node& n) { n.setTransformations(Eigen::Translation3f(1, 2, 3), affine(kRz90, {0, 0, 1})); },
         affine(kRz90, {1, 2, 4}), kRz90, one},
        {"setRotation from an affine transform",
         [](Node& n) { n.setRotation(Eigen::Transform<float, 3, Eigen::Affine>(affine(kRz90, {0, 0, 1}))); },
         affine(kRz90, {0, 0, 1}), kRz90, one},
        {"rotate element in degrees",
         [](Node& n) { n.addTransformation(boost::make_shared<TransformationRotate>(Vec(0, 0, 1), 90)); },
         affine(kRz90), kRz90, one},
        {"rotate element with an axis not of unit length",
         [](Node& n) { n.addTransformation(boost::make_shared<TransformationRotate>(Vec(0, 3, 3), 90)); },
         affine(m3(0, -r, r, r, 0.5f, 0.5f, -r, 0.5f, 0.5f)), m3(0, -r, r, r, 0.5f, 0.5f, -r, 0.5f, 0.5f), one},
        {"rotate element with a zero axis turns nothing",
         [](Node& n) { n.addTransformation(boost::make_shared<TransformationRotate>(Vec(0, 0, 0), 90)); }, affine(I),
         I, one},
        {"matrix element with scale and translation",
         [](Node& n) { n.addTransformation(matrixElement(affine(I * 2, {1, 0, 0}))); }, affine(I * 2, {1, 0, 0}), I,
         {2, 2, 2}},
        {"matrix element split into rotation and scale",
         [](Node& n) {
             // The matrix has columns of length 2, 3 and 4. They end up as the node's scale,
             // unlike in setTransformations, which drops them.
             n.addTransformation(matrixElement(affine(kRz90 * Eigen::Vector3f(2, 3, 4).asDiagonal(), {1, 0, 0})));
         },
         affine(m3(0, -3, 0, 2, 0, 0, 0, 0, 4), {1, 0, 0}), kRz90, {2, 3, 4}},
        {"matrix element moves along the node's axes",
         [](Node& n) {
             // The element's offset is read in the node's turned frame, so (1, 0, 0) becomes (0,
             // 1, 0). setTransformations would place the node at (1, 0, 0) instead.
             n.rotate(rotZ(90));
             n.addTransformation(matrixElement(affine(I, {1, 0, 0})));
         },
         affine(kRz90, {0, 1, 0}), kRz90, one},
        {"translate element moves along the node's axes",
         [](Node& n) {
             n.rotate(rotZ(90));
             n.setScale({2, 2, 2});
             n.addTransformation(boost::make_shared<TransformationTranslate>(Vec(1, 0, 0)));
         },
         affine(kRz90 * 2, {0, 2, 0}), kRz90, {2, 2, 2}},
        {"scale element sets the scale",
         [](Node& n) {
             n.setScale({2, 2, 2});
             n.addTransformation(boost::make_shared<TransformationScale>(3, 1, 1));
         },
         affine(m3(3, 0, 0, 0, 1, 0, 0, 0, 1)), I, {3, 1, 1}},
        {"elements apply in the order added",
         [](Node& n) {
             // The first step goes along the unturned x axis, the second along the turned one: (1,
             // 0, 0) + (0, 1, 0). With the rotation added last the node would end at (2, 0, 0).
             n.addTransformation(boost::make_shared<TransformationTranslate>(Vec(1, 0, 0)));
             n.addTransformation(boost::make_shared<TransformationRotate>(Vec(0, 0, 1), 90));
             n.addTransformation(boost::make_shared<TransformationTranslate>(Vec(1, 0, 0)));
         },
         affine(kRz90, {1, 1, 0}), kRz90, one},
        {"look-at and skew elements change nothing",
         [](Node& n) {
             n.addTransformation(boost::make_shared<TransformationLookAt>(Vec(1, 2, 3), Vec(0, 0, 0), Vec(0, 1, 0)));
             n.addTransformation(boost::make_shared<TransformationSkew>(30, Vec(0, 1, 0), Vec(1, 0, 0)));
         },
         affine(I), I, one},
        {"a matrix added directly moves the node once",
         [](Node& n) { n.addTransformation(affine(kRz90, {1, 0, 0})); }, affine(kRz90, {1, 0, 0}), kRz90, one},
        {"rotate by a degenerate matrix keeps the rotation",
         [](Node& n) {
             // A zero matrix holds no direction to take a rotation from, so the node keeps the old
             // one instead of ending up with zeros or NaN.
             n.rotate(rotZ(90));
             n.rotate(Eigen::Matrix3f::Zero());
         },
         affine(kRz90), kRz90, one},
        {"setTransformations with a degenerate linear part keeps the rotation",
         [](Node& n) {
             // The translation is still taken over: an unusable linear part does not reject the
             // whole matrix.
             n.rotate(rotZ(90));
             n.setTransformations(affine(Eigen::Matrix3f::Zero(), {1, 2, 3}));
         },
         affine(kRz90, {1, 2, 3}), kRz90, one},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boost::shared_ptr<Node> node = looseNode();
        c.apply(*node);
        // Rotation and scale are checked on their own because a right product can hide a wrong
        // split, such as a scale of 2 left inside the rotation. getRotation returns a 4x4 matrix,
        // of which the 3x3 part is compared.
        EXPECT_TRUE(near(node->getTransformations(), c.local));
        EXPECT_TRUE(near(Eigen::Matrix3f(node->getRotation().topLeftCorner<3, 3>()), c.rotation));
        EXPECT_TRUE(near(node->getScale(), c.scale));
    }
}

TEST(NodeTransform, NewNodeIsTheIdentity)
{
    boost::shared_ptr<Node> node = looseNode();
    // Compared exactly: no angle or product has gone into these values, so there is no rounding to
    // allow for.
    EXPECT_EQ(node->getTransformations(), Eigen::Matrix4f::Identity());
    EXPECT_EQ(node->getRotation(), Eigen::Matrix4f::Identity());
    EXPECT_EQ(node->getTranslation().vector(), Eigen::Vector3f::Zero());
    EXPECT_EQ(node->getScale(), Eigen::Vector3f(1, 1, 1));
    EXPECT_TRUE(node->getOriginalTransformations().empty());
}

TEST(NodeTransform, EachChangeAnnouncesTheLocalMatrixColumnByColumn)
{
    SceneFixture f;
    boost::shared_ptr<Node> node = boost::make_shared<Node>(f.scene);
    node->setID("N");
    EventRecorder recorder(f.events, {"NodeTransformationUpdate", "SceneUpdate"});

    node->setTranslation(Eigen::Translation3f(1, 2, 3));
    // The payload is the id, a comma and sixteen numbers column by column, so the translation 1 2
    // 3 stands just before the last 1. A SceneUpdate with empty text comes after it.
    EXPECT_EQ(recorder.get(), (Events{{"NodeTransformationUpdate", "N,1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1"},
                                      {"SceneUpdate", ""}}));

    recorder.clear();
    node->setScale({2, 3, 4});
    node->rotate(rotZ(90));
    const Events events = recorder.get();
    // Two calls raise two pairs. Index 2 is the matrix event of rotate, which carries the earlier
    // translation and scale as well.
    ASSERT_EQ(events.size(), 4u);
    velmaris::core::utils::Matrix sent;
    ASSERT_EQ(events[2].first, "NodeTransformationUpdate");
    ASSERT_EQ(events[2].second.compare(0, 2, "N,"), 0);
    ASSERT_TRUE(sent.fromEventDataString(events[2].second.substr(2)));
    EXPECT_TRUE(near(Eigen::Map<const Eigen::Matrix4f>(sent.getMatrix()),
                     affine(m3(0, -3, 0, 2, 0, 0, 0, 0, 4), {1, 2, 3})));
}

TEST(NodeTransform, ElementsAreRecordedAndRaiseOnePairPerStateChange)
{
    SceneFixture f;
    boost::shared_ptr<Node> node = boost::make_shared<Node>(f.scene);
    EventRecorder recorder(f.events, {"NodeTransformationUpdate"});
    struct Case {
        boost::shared_ptr<ITransformation> element;
        // The matrix element counts three, for rotation, scale and translation, even though its
        // rotation is the identity. Look-at and skew raise none but still enter the record.
        std::size_t events;
    } cases[] = {
        {matrixElement(affine(Eigen::Matrix3f::Identity() * 2, {1, 0, 0})), 3},
        {boost::make_shared<TransformationRotate>(Vec(0, 0, 1), 90), 1},
        {boost::make_shared<TransformationScale>(1, 1, 1), 1},
        {boost::make_shared<TransformationTranslate>(Vec(1, 0, 0)), 1},
        {boost::make_shared<TransformationLookAt>(Vec(1, 2, 3), Vec(0, 0, 0), Vec(0, 1, 0)), 0},
        {boost::make_shared<TransformationSkew>(30, Vec(0, 1, 0), Vec(1, 0, 0)), 0},
    };
    std::vector<boost::shared_ptr<ITransformation>> expected;
    for (const Case& c : cases) {
        recorder.clear();
        node->addTransformation(c.element);
        EXPECT_EQ(recorder.count("NodeTransformationUpdate"), c.events) << c.element->getType();
        expected.push_back(c.element);
    }
    // A null element is not recorded: expected gets no entry for it. Comparing shared pointers
    // compares addresses, so the record must hold the very objects that were added, in the same
    // order.
    node->addTransformation(boost::shared_ptr<ITransformation>());
    EXPECT_EQ(node->getOriginalTransformations(), expected);

    // Replacing the record moves nothing.
    recorder.clear();
    const Eigen::Matrix4f before = node->getTransformations();
    // Six entries give way to one. The record is kept beside the node's state, and the local
    // matrix is not rebuilt from it.
    node->setOriginalTransformations({boost::make_shared<TransformationTranslate>(Vec(5, 5, 5))});
    EXPECT_EQ(node->getOriginalTransformations().size(), 1u);
    EXPECT_EQ(node->getTransformations(), before);
    EXPECT_TRUE(recorder.get().empty());
}

TEST(NodeTransform, WorldMatrixIsParentWorldTimesLocal)
{
    SceneFixture f;
    boost::shared_ptr<Node> parent = boost::make_shared<Node>(f.scene);
    boost::shared_ptr<Node> child = boost::make_shared<Node>(f.scene);
    boost::shared_ptr<Node> grandchild = boost::make_shared<Node>(f.scene);
    parent->setTranslation(Eigen::Translation3f(10, 0, 0));
    parent->rotate(rotZ(90));
    child->setTranslation(Eigen::Translation3f(1, 0, 0));
    child->rotate(rotX(90));
    grandchild->setTranslation(Eigen::Translation3f(0, 1, 0));
    parent->addNode(child);
    child->addNode(grandchild);

    EXPECT_TRUE(near(parent->getCombinedTransformations(), parent->getTransformations()));
    // The parent turns the child's offset (1, 0, 0) into (0, 1, 0).
    EXPECT_TRUE(near(child->getCombinedTransformations(), affine(kRz90 * rotX(90), {10, 1, 0})));
    EXPECT_TRUE(near(child->getCombinedTransformations(), parent->getTransformations() * child->getTransformations()));
    // (0, 1, 0) turned by x then by z: (0, 0, 1).
    EXPECT_TRUE(near(grandchild->getCombinedTransformations(), affine(kRz90 * rotX(90), {10, 1, 1})));
    EXPECT_TRUE(near(Eigen::Matrix3f(grandchild->getCombinedRotations().topLeftCorner<3, 3>()), kRz90 * rotX(90)));
    EXPECT_TRUE(near(parent->getCombinedRotations(), parent->getRotation()));

    // A child does not keep its parent alive. Once the parent is gone, the child's world matrix
    // falls back to its local one, without the offset of 10 and the turn about z.
    parent.reset();
    EXPECT_TRUE(near(child->getCombinedTransformations(), child->getTransformations()));
    EXPECT_TRUE(near(child->getCombinedRotations(), child->getRotation()));
}

TEST(NodeBounds, BoxesInWorldCoordinates)
{
    // Turned by 45 degrees, the unit square's corners (1, 0), (0, 1) and (1, 1) go to (r, r), (-r,
    // r) and (0, 2r), which gives the bounds of that case.
    const float r = std::sqrt(0.5f);
    struct Case {
        const char* name;
        std::function<void(Node&)> place;
        Eigen::Vector3f lo, hi, min, max;
    } cases[] = {
        {"translated", [](Node& n) { n.setTranslation(Eigen::Translation3f(10, 0, 0)); }, {-1, -1, -1}, {1, 1, 1},
         {9, -1, -1}, {11, 1, 1}},
        // Every corner is transformed, so the minimum stays below the maximum.
        {"turned 180 degrees about z", [](Node& n) { n.rotate(rotZ(180)); }, {-1, -1, -1}, {1, 1, 1}, {-1, -1, -1},
         {1, 1, 1}},
        {"turned 45 degrees about z", [](Node& n) { n.rotate(rotZ(45)); }, {0, 0, 0}, {1, 1, 1}, {-r, 0, 0},
         {r, 2 * r, 1}},
        {"scaled and moved",
         [](Node& n) {
             n.setScale({2, 3, 4});
             n.setTranslation(Eigen::Translation3f(0, 0, 5));
         },
         {0, 0, 0}, {1, 1, 1}, {0, 0, 5}, {2, 3, 9}},
    };
    SceneFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boost::shared_ptr<Node> node = boost::make_shared<Node>(f.scene);
        // The geometry is attached before the node is placed, so the bounds have to reflect a
        // later move. The node has no parent, which makes its local matrix its world matrix.
        node->addInstanceGeometry(boost::make_shared<InstanceGeometry>(box(c.lo, c.hi), boost::shared_ptr<Material>()));
        c.place(*node);
        EXPECT_TRUE(near(node->getBVMin(), c.min));
        EXPECT_TRUE(near(node->getBVMax(), c.max));
        EXPECT_TRUE(near(node->getBVCenter(), (c.min + c.max) * 0.5f));
    }
}

// A real mesh behind an instance controller: its box, from its triangle,
// enters in world coordinates with all eight corners.
TEST(NodeBounds, RealMeshTurnedAndMoved)
{
    SceneFixture f;
    auto mesh = boost::make_shared<Mesh>("VID1", "mesh");
    auto primitive = boost::make_shared<TriangleMeshPrimitive>(mesh, velmaris::testing::vertexOnly(mesh));
    mesh->addPrimitive(primitive);
    ASSERT_TRUE(primitive->addTriangle(velmaris::testing::triangleAt({0, 0, 0}, {2, 1, 1}, {2, 0, 0.5f}), true));
    // The world boxes below are worked out from this one, so the test stops here if the triangle
    // gave another box.
    ASSERT_EQ(mesh->getBVMin(), Eigen::Vector3f(0, 0, 0));
    ASSERT_EQ(mesh->getBVMax(), Eigen::Vector3f(2, 1, 1));

    boost::shared_ptr<Node> node = boost::make_shared<Node>(f.scene);
    f.scene->getRoot()->addNode(node);
    // The controller is null: the bounds come from the instance geometry that the instance
    // controller wraps.
    node->addInstanceController(boost::make_shared<InstanceController>(
        boost::make_shared<InstanceGeometry>(mesh, boost::shared_ptr<Material>()), boost::shared_ptr<Controller>()));
    node->setTranslation(Eigen::Translation3f(10, 0, 0));
    node->rotate(rotZ(90)); // (x, y, z) -> (10 - y, x, z)

    // Transforming the two stored corners alone would give (10, 0, 0) and
    // (9, 2, 1): a minimum above the maximum in x.
    EXPECT_TRUE(near(node->getBVMin(), Eigen::Vector3f(9, 0, 0)));
    EXPECT_TRUE(near(node->getBVMax(), Eigen::Vector3f(10, 2, 1)));
    EXPECT_TRUE(near(node->getBVCenter(), Eigen::Vector3f(9.5f, 1, 0.5f)));
    // The root has no geometry: its origin joins the child's volume.
    EXPECT_TRUE(near(f.scene->getRoot()->getBVMin(), Eigen::Vector3f(0, 0, 0)));
    EXPECT_TRUE(near(f.scene->getRoot()->getBVMax(), Eigen::Vector3f(10, 2, 1)));
}

TEST(NodeBounds, NodeWithoutGeometryCountsWithItsWorldOrigin)
{
    SceneFixture f;
    boost::shared_ptr<Node> root = f.scene->getRoot();
    root->setTranslation(Eigen::Translation3f(1, 2, 3));
    // Both corners are the same point, so the box has no size but still a usable position.
    EXPECT_TRUE(near(root->getBVMin(), Eigen::Vector3f(1, 2, 3)));
    EXPECT_TRUE(near(root->getBVMax(), Eigen::Vector3f(1, 2, 3)));

    // Entries without geometry do not count as geometry.
    root->addInstanceGeometry(
        boost::make_shared<InstanceGeometry>(boost::shared_ptr<IGeometry>(), boost::shared_ptr<Material>()));
    // Here the null sits one level higher: the instance geometry itself is missing, whereas above
    // it exists but holds no geometry.
    root->addInstanceController(boost::make_shared<InstanceController>(boost::shared_ptr<InstanceGeometry>(),
                                                                       boost::shared_ptr<Controller>()));
    EXPECT_TRUE(near(root->getBVMin(), Eigen::Vector3f(1, 2, 3)));
    EXPECT_TRUE(near(root->getBVMax(), Eigen::Vector3f(1, 2, 3)));
}

TEST(NodeBounds, SubtreeJoinsInstancesControllersAndChildren)
{
    SceneFixture f;
    boost::shared_ptr<Node> root = f.scene->getRoot();
    boost::shared_ptr<Node> holder = boost::make_shared<Node>(f.scene);
    boost::shared_ptr<Node> empty = boost::make_shared<Node>(f.scene);
    boost::shared_ptr<Node> skinned = boost::make_shared<Node>(f.scene);
    root->addNode(holder);
    holder->addNode(empty);
    root->addNode(skinned);
    holder->setTranslation(Eigen::Translation3f(0, 0, 1));
    holder->addInstanceGeometry(
        boost::make_shared<InstanceGeometry>(box({0, 0, 0}, {1, 1, 1}), boost::shared_ptr<Material>()));
    // In world coordinates the first box spans (0, 0, 1) to (1, 1, 2) and this one (-2, 0, 1) to
    // (0, 0.5, 1.5). The holder's lowest x comes from here, its highest x and z from the first.
    holder->addInstanceGeometry(
        boost::make_shared<InstanceGeometry>(box({-2, 0, 0}, {0, 0.5f, 0.5f}), boost::shared_ptr<Material>()));
    empty->setTranslation(Eigen::Translation3f(0, 7, 0)); // world (0, 7, 1)
    skinned->setTranslation(Eigen::Translation3f(0, 0, -3));
    skinned->addInstanceController(boost::make_shared<InstanceController>(
        boost::make_shared<InstanceGeometry>(box({0, 0, 0}, {4, 1, 1}), boost::shared_ptr<Material>()),
        boost::shared_ptr<Controller>()));

    EXPECT_TRUE(near(holder->getBVMin(), Eigen::Vector3f(-2, 0, 1)));
    // The 7 in y comes from the empty child alone, whose origin counts although the holder has
    // geometry of its own.
    EXPECT_TRUE(near(holder->getBVMax(), Eigen::Vector3f(1, 7, 2)));
    EXPECT_TRUE(near(skinned->getBVMin(), Eigen::Vector3f(0, 0, -3)));
    EXPECT_TRUE(near(skinned->getBVMax(), Eigen::Vector3f(4, 1, -2)));
    // The root has no geometry: its origin joins the children's volumes.
    EXPECT_TRUE(near(root->getBVMin(), Eigen::Vector3f(-2, 0, -3)));
    // The highest x, 4, is from skinned, while y and z come from the holder's subtree. The root's
    // origin lies inside the joined box and moves no bound.
    EXPECT_TRUE(near(root->getBVMax(), Eigen::Vector3f(4, 7, 2)));
    EXPECT_TRUE(near(root->getBVCenter(), Eigen::Vector3f(1, 3.5f, -0.5f)));
}
