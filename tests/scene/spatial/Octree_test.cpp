/*
 * Builds octrees at two levels and checks the cells that result. The OctreeNode tests hand
 * calculate a depth limit, a face limit and a list of box-shaped faces, then walk the octants
 * through getChildAt. The Octree tests build a small scene graph, let setSceneNode collect its
 * faces in world space, and then call calculate to grow the tree over that node's bounding box.
 * Probe types expose protected lists, so the tests can count the faces a cell holds instead of
 * inferring them. Faces are shared pointers, so identity checks show the same object passing from
 * list to cell.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include <boost/make_shared.hpp>

#include "scene/geometry/ConvexMesh.h"
#include "scene/geometry/IGeometry.h"
#include "scene/geometry/IPrimitive.h"
#include "scene/InstanceGeometry.h"
#include "scene/material/Material.h"
#include "scene/geometry/Mesh.h"
#include "scene/Node.h"
#include "scene/spatial/Octree.h"
#include "scene/spatial/OctreeNode.h"
#include "scene/geometry/Ray.h"
#include "scene/SceneManager.h"
#include "scene/geometry/Triangle.h"
#include "scene/geometry/TriangleMeshPrimitive.h"
#include "scene/geometry/Vertex.h"

using namespace velmaris::scene;

namespace {
typedef std::vector<boost::shared_ptr<IPrimitive>> Primitives;

// A face that is its own axis-aligned box: it overlaps a cell when the two
// boxes meet, touching included.
class BoxPrimitive : public IPrimitive {
public:
    BoxPrimitive(Eigen::Vector3f lo, Eigen::Vector3f hi) : lo(lo), hi(hi) {}
    Eigen::Matrix<float, 3, 1> getFaceNormal() override { return Eigen::Vector3f::Zero(); }
    void applyTransform(const Eigen::Matrix<float, 4, 4>&) override {}
    std::vector<boost::shared_ptr<Vertex>> getVertexArray() override { return {}; }
    // Compares closed intervals on each axis. A face ending exactly on a cell's border meets the
    // cells on both sides: with hi.x = 0.5 it overlaps a cell starting at x = 0.5 as well as the
    // one ending there.
    bool intersects(Eigen::Matrix<float, 3, 1> boxMin, Eigen::Matrix<float, 3, 1> boxMax) override
    {
        return (lo.array() <= boxMax.array()).all() && (hi.array() >= boxMin.array()).all();
    }
    // Reports a hit for whatever ray it is given, so a false answer from a cell's ray query cannot
    // be blamed on its faces.
    bool intersects(boost::shared_ptr<Ray>) override { return true; }
    Eigen::Vector3f lo, hi;
};

// The point is the low corner, not the centre: box(0.4f, 0.4f, 0.4f, 0.2f) covers 0.4 to 0.6 on
// each axis.
boost::shared_ptr<IPrimitive> box(float x, float y, float z, float size = 0.1f)
{
    const Eigen::Vector3f lo(x, y, z);
    return boost::make_shared<BoxPrimitive>(lo, lo + Eigen::Vector3f::Constant(size));
}

// Reads the cells' protected state.
struct Probe : OctreeNode {
    // Naming the member through Probe satisfies the protected access rule, while the resulting
    // pointer to member belongs to OctreeNode. It can therefore be applied to a plain cell without
    // casting it to Probe.
    static const Primitives& primitivesOf(const OctreeNode& cell) { return cell.*(&Probe::primitives); }
    static unsigned int childCount(const OctreeNode& cell) { return (cell.*(&Probe::children)).size(); }
    // Counts the steps up to the cell whose parent is null, so a root has depth 0 and its octants
    // depth 1.
    static int depthOf(const OctreeNode& cell)
    {
        int depth = 0;
        for (const OctreeNode* p = cell.getParent(); p; p = p->getParent())
            ++depth;
        return depth;
    }
};

// Has to be the object under test itself, since these accessors read the protected members it
// inherits.
struct OctreeProbe : Octree {
    const Primitives& gathered() const { return primitives; }
    const std::vector<GeometryPrimitives>& perGeometry() const { return geometryPrimitives; }
};

// Returns a temporary because cells cannot be copied; a named local here would need a usable move
// constructor. The centre is 0.5 on each axis, which the face positions in the tests rely on.
OctreeNode unitCell()
{
    return OctreeNode(nullptr, Eigen::Vector3f::Zero(), Eigen::Vector3f::Ones());
}
} // namespace

TEST(OctreeNode, OctantsInTheirOrder)
{
    // Edges of 2, 4 and 6 put the centre at (1, 2, 3). It differs on each axis, so a mix-up of
    // axes shows in the bounds.
    OctreeNode cell(nullptr, Eigen::Vector3f(0, 0, 0), Eigen::Vector3f(2, 4, 6));
    // Two faces against a limit of 1 are what forces the split.
    Primitives list{box(0, 0, 0), box(0, 0, 0)};
    cell.calculate(0, 1, list);
    // low/high on x, y, z per octant.
    const int table[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 1, 1}};
    const Eigen::Vector3f centre(1, 2, 3);
    // The table amounts to bit 0 of k choosing high x, bit 1 high z and bit 2 high y. For k = 5
    // that is high x, high y and low z, so the octant runs from (1, 2, 0) to (2, 4, 3).
    for (unsigned int k = 0; k < 8; ++k) {
        OctreeNode* child = cell.getChildAt(k);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->getParent(), &cell);
        for (int axis = 0; axis < 3; ++axis) {
            const bool high = table[k][axis] == 1;
            EXPECT_EQ(child->getBVMin()[axis], high ? centre[axis] : 0.0f) << k << " " << axis;
            EXPECT_EQ(child->getBVMax()[axis], high ? cell.getBVMax()[axis] : centre[axis]) << k << " " << axis;
        }
    }
    // An index past the last octant gives null, and so does index 0 on a leaf. The other tests
    // lean on this to recognise leaves.
    EXPECT_EQ(cell.getChildAt(8), nullptr);
    EXPECT_EQ(cell.getChildAt(0)->getChildAt(0), nullptr);
}

TEST(OctreeNode, SplitsOnlyWhenOverTheLimitAndDepthAllows)
{
    // 10 faces with a limit of 10: no split, the cell keeps them all.
    OctreeNode full = unitCell();
    Primitives ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(box(0.05f * i, 0.0f, 0.0f, 0.01f));
    // A depth limit of 3 would allow a split, so the face limit alone stops it: the count must
    // exceed the limit, and 10 does not exceed 10.
    full.calculate(3, 10, ten);
    EXPECT_EQ(full.getChildAt(0), nullptr);
    EXPECT_EQ(Probe::primitivesOf(full).size(), 10u);

    // 5 faces, limit 4, maxDepth 0: the root splits once and its octants,
    // at depth 1, keep what they receive.
    OctreeNode root = unitCell();
    // The first four boxes end at 0.4 or below and stay under the centre at 0.5. The last starts
    // at 0.6 on each axis, so it reaches octant 7 alone.
    Primitives five{box(0.1f, 0.1f, 0.1f), box(0.2f, 0.1f, 0.1f), box(0.3f, 0.1f, 0.1f), box(0.1f, 0.2f, 0.1f),
                    box(0.6f, 0.6f, 0.6f)};
    root.calculate(0, 4, five);
    // A cell that splits hands its faces down and keeps none itself.
    EXPECT_TRUE(Probe::primitivesOf(root).empty());
    ASSERT_EQ(Probe::childCount(root), 8u);
    EXPECT_EQ(Probe::primitivesOf(*root.getChildAt(0)).size(), 4u);
    EXPECT_EQ(Probe::primitivesOf(*root.getChildAt(7)).size(), 1u);
    for (unsigned int k = 0; k < 8; ++k)
        EXPECT_EQ(Probe::childCount(*root.getChildAt(k)), 0u);
}

TEST(OctreeNode, FacesLandInEveryOctantTheyTouchOrInNone)
{
    OctreeNode root = unitCell();
    // One across the centre (all eight octants), one outside the cell (none).
    Primitives list{box(0.4f, 0.4f, 0.4f, 0.2f), box(5, 5, 5)};
    // Both faces count towards the limit, 2 against 1, even though the second lies outside the
    // cell and no octant takes it.
    root.calculate(0, 1, list);
    for (unsigned int k = 0; k < 8; ++k) {
        ASSERT_EQ(Probe::primitivesOf(*root.getChildAt(k)).size(), 1u);
        // The octants share the one face object; it is neither copied nor cut at the borders.
        EXPECT_EQ(Probe::primitivesOf(*root.getChildAt(k))[0], list[0]);
    }
}

TEST(OctreeNode, DeepestLeavesAtMaxDepthPlusOne)
{
    OctreeNode root = unitCell();
    Primitives list{box(0, 0, 0, 0.001f), box(0, 0, 0, 0.001f)};
    // Both boxes fit inside octant 0 at each level, so the limit of 1 stays exceeded and depth
    // alone ends the splitting. Cells at depths 0, 1 and 2 split, and the edge shrinks from 1 to
    // 0.5, 0.25 and 0.125.
    root.calculate(2, 1, list);
    const OctreeNode* cell = &root;
    while (cell->getChildAt(0))
        cell = cell->getChildAt(0);
    EXPECT_EQ(Probe::depthOf(*cell), 3);
    EXPECT_EQ(Probe::primitivesOf(*cell).size(), 2u);
    EXPECT_FLOAT_EQ(cell->getBVMax().x(), 0.125f);
}

// Cells own their octants (the sanitizer builds check that a tree is freed
// once, whole) and cannot be copied into a second owner.
static_assert(!std::is_copy_constructible<OctreeNode>::value && !std::is_copy_assignable<OctreeNode>::value,
              "cells are not copied");

TEST(OctreeNode, SecondCalculateAddsEightMoreOctants)
{
    OctreeNode cell = unitCell();
    Primitives list{box(0, 0, 0, 0.001f), box(0, 0, 0, 0.001f)};
    cell.calculate(1, 1, list);
    // Existing octants are kept and eight more are appended, so index 8 is the first octant of the
    // second build. Each build splits at depths 0 and 1, which puts both faces two levels below
    // the cell.
    cell.calculate(1, 1, list);
    EXPECT_EQ(Probe::childCount(cell), 16u);
    EXPECT_EQ(cell.getChildAt(8)->getParent(), &cell);
    EXPECT_EQ(Probe::primitivesOf(*cell.getChildAt(8)->getChildAt(0)).size(), 2u);
}

TEST(OctreeNode, RayQueryIsNotAnswered)
{
    OctreeNode cell = unitCell();
    Primitives list{box(0, 0, 0), box(0.5f, 0.5f, 0.5f)};
    // Asked once on a cell without octants and again after the split, with a ray that runs along
    // the box edge at x = y = 0.
    EXPECT_FALSE(cell.intersectRay(boost::make_shared<Ray>(Eigen::Vector3f(0, 0, -1), Eigen::Vector3f(0, 0, 1))));
    cell.calculate(0, 1, list);
    EXPECT_FALSE(cell.intersectRay(boost::make_shared<Ray>(Eigen::Vector3f(0, 0, -1), Eigen::Vector3f(0, 0, 1))));
}

namespace {
// Geometry that is neither a mesh nor a convex mesh. It shows that the walk still records such an
// instance while taking no faces from it.
class SplineStub : public IGeometry {
public:
    std::string getID() override { return "spline"; }
    void setID(std::string) override {}
    std::string getName() override { return ""; }
    void setName(std::string) override {}
    void setType(Type) override {}
    Type getType() override { return SPLINE; }
    void print() override {}
    boost::shared_ptr<IGeometry> clone() override { return boost::make_shared<SplineStub>(); }
    Eigen::Vector3f getBVCenter() override { return Eigen::Vector3f::Zero(); }
    Eigen::Vector3f getBVMin() override { return Eigen::Vector3f::Zero(); }
    Eigen::Vector3f getBVMax() override { return Eigen::Vector3f::Zero(); }
    void recalculateVertexNormals() override {}
    void subDivide(boost::shared_ptr<Controller>) override {}
};

boost::shared_ptr<Vertex> corner(float x, float y, float z)
{
    auto vertex = boost::make_shared<Vertex>();
    vertex->setPosition(x, y, z);
    return vertex;
}

// A mesh of unit right triangles in the plane z = 0, the k-th at (2k, 0, 0).
boost::shared_ptr<Mesh> triangles(const std::string& id, int count, bool convex = false)
{
    // Both branches end up as a pointer to Mesh, so callers handle the convex kind the same way.
    boost::shared_ptr<Mesh> mesh =
        convex ? boost::make_shared<ConvexMesh>(id, id) : boost::make_shared<Mesh>(id, id);
    // The primitive is constructed with its mesh and then added to it, so the link has to be set
    // up in both directions.
    auto primitive = boost::make_shared<TriangleMeshPrimitive>(mesh, std::vector<StreamMapping>());
    mesh->addPrimitive(primitive);
    for (int k = 0; k < count; ++k) {
        // Triangle k covers x from 2k to 2k + 1, leaving a gap of 1 before the next. Five of them
        // end at x = 9.
        const float x = 2.0f * k;
        EXPECT_TRUE(primitive->addTriangle(
            boost::make_shared<Triangle>(corner(x, 0, 0), corner(x + 1, 0, 0), corner(x, 1, 0)), false));
    }
    return mesh;
}

boost::shared_ptr<InstanceGeometry> instanceOf(boost::shared_ptr<IGeometry> geometry)
{
    return boost::make_shared<InstanceGeometry>(geometry, boost::shared_ptr<Material>());
}

// The scene must be declared before the root, because members are initialised in declaration order
// and the root comes from the scene.
struct OctreeScene : ::testing::Test {
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    boost::shared_ptr<Node> root = scene->getRoot();
};
} // namespace

TEST_F(OctreeScene, GathersTheSubtreeFacesInWorldSpace)
{
    auto parent = boost::make_shared<Node>(scene);
    auto child = boost::make_shared<Node>(scene);
    root->addNode(parent);
    parent->addNode(child);
    parent->setTranslation(Eigen::Translation3f(10, 0, 0));
    child->setTranslation(Eigen::Translation3f(0, 5, 0));
    boost::shared_ptr<Mesh> mesh = triangles("tri", 1);
    boost::shared_ptr<Mesh> hull = triangles("hull", 2, true);
    auto spline = boost::make_shared<SplineStub>();
    // Instances are added in the order spline, mesh, hull, which differs from the walk order of
    // hull, spline, mesh. The checks below therefore cannot pass by insertion order.
    parent->addInstanceGeometry(instanceOf(spline));
    child->addInstanceGeometry(instanceOf(mesh));
    root->addInstanceGeometry(instanceOf(hull));

    OctreeProbe octree;
    // Setting the node does the gathering; no calculate call is needed before the lists can be
    // read.
    octree.setSceneNode(root);
    // The root's convex mesh first, then the subtree in pre-order.
    ASSERT_EQ(octree.gathered().size(), 3u);
    // Second corner of the hull's second triangle: x = 2 * 1 + 1 = 3, unmoved because the root has
    // no translation set.
    EXPECT_EQ(octree.gathered()[1]->getVertexArray()[1]->getPositionVector(), Eigen::Vector3f(3, 0, 0));
    const std::vector<boost::shared_ptr<Vertex>> corners = octree.gathered()[2]->getVertexArray();
    ASSERT_EQ(corners.size(), 3u);
    // The translations add up along the path from the root: (10, 0, 0) from the parent plus (0, 5,
    // 0) from the child.
    EXPECT_EQ(corners[0]->getPositionVector(), Eigen::Vector3f(10, 5, 0));
    EXPECT_EQ(corners[1]->getPositionVector(), Eigen::Vector3f(11, 5, 0));
    EXPECT_EQ(corners[2]->getPositionVector(), Eigen::Vector3f(10, 6, 0));
    // The mesh itself stays in its own coordinates.
    EXPECT_EQ(boost::dynamic_pointer_cast<TriangleMeshPrimitive>(mesh->getPrimitive(0))
                  ->getTriangleAt(0)
                  ->getVertexAt(0)
                  ->getPositionVector(),
              Eigen::Vector3f(0, 0, 0));

    // One record per instance met, in walk order; other geometry types give no faces.
    ASSERT_EQ(octree.perGeometry().size(), 3u);
    // A record points at the source geometry itself, although the faces stored beside it are in
    // world space.
    EXPECT_EQ(octree.perGeometry()[0].first, hull);
    EXPECT_EQ(octree.perGeometry()[0].second.size(), 2u);
    EXPECT_EQ(octree.perGeometry()[1].first, spline);
    EXPECT_TRUE(octree.perGeometry()[1].second.empty());
    EXPECT_EQ(octree.perGeometry()[2].first, mesh);
    ASSERT_EQ(octree.perGeometry()[2].second.size(), 1u);
    EXPECT_EQ(octree.perGeometry()[2].second[0], octree.gathered()[2]);

    // Gathering again starts the face list anew; the records keep growing.
    octree.setSceneNode(child);
    EXPECT_EQ(octree.gathered().size(), 1u);
    // The three records from the first walk plus one for the child's own mesh.
    EXPECT_EQ(octree.perGeometry().size(), 4u);
    // A null node is accepted and leaves the face list empty.
    octree.setSceneNode(boost::shared_ptr<Node>());
    EXPECT_TRUE(octree.gathered().empty());
}

TEST_F(OctreeScene, BuildsOverTheSubtreeBox)
{
    auto node = boost::make_shared<Node>(scene);
    root->addNode(node);
    node->addInstanceGeometry(instanceOf(triangles("five", 5)));

    OctreeProbe octree;
    // Points straight down into the first triangle, since 0.2 + 0.2 is below 1.
    const boost::shared_ptr<Ray> ray = boost::make_shared<Ray>(Eigen::Vector3f(0.2f, 0.2f, 1), Eigen::Vector3f(0, 0, -1));
    octree.calculate(0, 4);
    EXPECT_EQ(octree.getRoot(), nullptr); // no scene node yet
    EXPECT_FALSE(octree.intersectRay(ray));

    octree.setSceneNode(root);
    octree.calculate(0, 4);
    OctreeNode* cell = octree.getRoot();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->getParent(), nullptr);
    EXPECT_EQ(cell->getBVMin(), root->getBVMin());
    EXPECT_EQ(cell->getBVMax(), root->getBVMax());
    // The fifth triangle starts at x = 8 and ends at 9; all of them lie at z = 0, so the box has
    // no thickness.
    EXPECT_EQ(cell->getBVMax(), Eigen::Vector3f(9, 1, 0));
    // 5 faces over a limit of 4 at depth 0: one split, leaves below.
    ASSERT_NE(cell->getChildAt(7), nullptr);
    EXPECT_EQ(cell->getChildAt(8), nullptr);
    // The faces at x 0, 2, 4, 6, 8 meet the centre x = 4.5 with the third;
    // every face reaches both y halves (touching counts) and the flat box
    // gives both z halves the plane z = 0.
    for (unsigned int k = 0; k < 8; ++k) {
        EXPECT_EQ(cell->getChildAt(k)->getChildAt(0), nullptr);
        EXPECT_EQ(Probe::primitivesOf(*cell->getChildAt(k)).size(), 3u) << k;
    }
    EXPECT_FALSE(octree.intersectRay(ray));
    EXPECT_FALSE(octree.intersectRay(boost::shared_ptr<Ray>()));

    // A new calculate makes a new tree.
    octree.calculate(3, 10);
    ASSERT_NE(octree.getRoot(), nullptr);
    EXPECT_EQ(octree.getRoot()->getChildAt(0), nullptr);
    EXPECT_EQ(Probe::primitivesOf(*octree.getRoot()).size(), 5u);
}
