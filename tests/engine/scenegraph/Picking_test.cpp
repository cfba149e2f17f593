/*
 * Checks ray picking on copied scene data, mostly with scenes small enough to work out by hand.
 * The fixture copies the scene under its lock, prepares the picker on that copy and then shoots
 * rays, so a change to the scene reaches a pick through the next copy(). The tests cover the
 * nearest hit through node matrices, the numbering of instances and faces, polygons and hidden
 * nodes. They then compare the picker with a plain loop over all triangles, and end with an index
 * that points outside its stream.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "core/event/EventManager.h"
#include "engine/scenegraph/detail/RenderSceneData.h"
#include "engine/scenegraph/detail/SceneCopy.h"
#include "engine/scenegraph/detail/ScenePicker.h"
#include "scene/InstanceController.h"
#include "scene/geometry/PolygonMeshPrimitive.h"
#include "support/EngineTestScene.h"

using namespace velmaris;
using velmaris::core::event::EventManager;
using velmaris::engine::scenegraph::RenderSceneData;
using velmaris::engine::scenegraph::SceneCopyResult;
using velmaris::engine::scenegraph::ScenePick;
namespace vt = velmaris::testing;
namespace scenecopy = velmaris::engine::scenegraph::scenecopy;
namespace scenepicker = velmaris::engine::scenegraph::scenepicker;

namespace {

struct Picking : ::testing::Test {
    // Declared before the scene, whose initializer takes it; members are initialised in the order
    // of declaration.
    boost::shared_ptr<EventManager> events = boost::make_shared<EventManager>(false);
    boost::shared_ptr<scene::SceneManager> scene = boost::make_shared<scene::SceneManager>(events);
    RenderSceneData data;

    // The body runs before the members are destroyed, so the scene is stopped while the event
    // manager still exists.
    ~Picking() override { scene->stop(); }

    // The lock covers just the step that reads the scene; prepare() works on the copied data
    // alone. Both have to come before a ray is shot, and again after a change to the scene.
    void copy()
    {
        std::set<std::string> dirty;
        SceneCopyResult result;
        scene->lockScene();
        scenecopy::copy(*scene, data, "", dirty, {}, {}, result);
        scene->unlockScene();
        scenepicker::prepare(data);
    }
    // The direction has length one, so the distance of a hit is the drop itself: from z = 5 to a
    // grid at height 0 it is 5.
    ScenePick down(float x, float y, float z = 5.0f) const
    {
        return scenepicker::pick(data, Eigen::Vector3f(x, y, z), Eigen::Vector3f(0.0f, 0.0f, -1.0f));
    }
};

TEST_F(Picking, HitsThroughTheWorldMatrixAndTakesTheNearest)
{
    auto moved = vt::addMeshNode(scene, vt::makeGrid("near", 4, 0.5f), "nearNode");
    vt::addMeshNode(scene, vt::makeGrid("far", 4, 2.0f), "farNode");
    scene->lockScene();
    // The small grid now spans 0.5 to 1.5 in x at height 1, above the larger one at height 0,
    // hence the distances 4 and 5. If the node's matrix were ignored, the ray at (0.45, -0.3)
    // would hit the small grid around the origin.
    moved->setTranslation(Eigen::Translation3f(1.0f, 0.0f, 1.0f));
    scene->unlockScene();
    copy();

    struct Case {
        float x, y;
        const char* node;
        float distance;
    };
    const Case cases[] = {
        {1.0f, 0.0f, "nearNode", 4.0f},   // in front of the larger grid
        {1.4f, 0.4f, "nearNode", 4.0f},
        {-1.0f, 0.0f, "farNode", 5.0f},   // beside the moved grid
        {0.45f, -0.3f, "farNode", 5.0f},
    };
    for (const Case& c : cases) {
        const ScenePick pick = down(c.x, c.y);
        ASSERT_TRUE(pick.hit) << c.x << ", " << c.y;
        EXPECT_EQ(pick.nodeID, c.node) << c.x << ", " << c.y;
        EXPECT_NEAR(pick.distance, c.distance, 1e-4f);
    }
    // The larger grid ends at x = 2, so a ray at x = 3 passes both.
    EXPECT_FALSE(down(3.0f, 0.0f).hit);
    // Everything lies behind a ray from below pointing away.
    EXPECT_FALSE(scenepicker::pick(data, Eigen::Vector3f(1.0f, 0.0f, -1.0f), Eigen::Vector3f(0.0f, 0.0f, -1.0f)).hit);
    // From between the two grids looking down, only the far one is in front.
    EXPECT_EQ(down(1.0f, 0.0f, 0.5f).nodeID, "farNode");
}

TEST_F(Picking, FaceAndInstanceIndicesFollowTheScene)
{
    // One node, three instances side by side: two geometries, then a
    // controller's geometry; the combined list counts them 0, 1, 2.
    auto shifted = [](boost::shared_ptr<scene::Mesh> mesh, float dx) {
        auto positions = mesh->getStream("positions");
        std::vector<float> values(positions->data.begin(), positions->data.end());
        // Positions are packed as x, y, z, so steps of three from index 0 change x alone. The
        // vertices are moved instead of a node because all three instances sit under one node and
        // share its matrix.
        for (std::size_t i = 0; i < values.size(); i += 3)
            values[i] += dx;
        positions->data = values;
        return mesh;
    };
    auto right = shifted(vt::makeGrid("right", 1, 0.5f), 5.0f);
    auto middle = vt::makeGrid("middle", 4, 0.5f);
    auto left = shifted(vt::makeGrid("left", 1, 0.5f), -5.0f);
    // The helper gives the node its first instance, so the right grid holds index 0 and the two
    // added below follow as 1 and 2.
    auto node = vt::addMeshNode(scene, right, "multi");
    scene->lockScene();
    scene->getGeometryManager()->addGeometry(middle);
    scene->getGeometryManager()->addGeometry(left);
    auto material = scene->getMaterialWithID("defaultMaterial");
    node->addInstanceGeometry(boost::make_shared<scene::InstanceGeometry>(middle, material));
    // The controller itself is null; the instance still counts and can be picked by its geometry.
    node->addInstanceController(boost::make_shared<scene::InstanceController>(
        boost::make_shared<scene::InstanceGeometry>(left, material), boost::shared_ptr<scene::Controller>()));
    scene->unlockScene();
    copy();
    // The ray stays 0.1 off the centre because the diagonal of a single quad runs through it, and
    // a ray there would meet the edge shared by both triangles.
    EXPECT_EQ(down(5.0f, 0.1f).instanceIndex, 0u);
    EXPECT_EQ(down(-5.0f, 0.1f).instanceIndex, 2u);
    // Cells are 0.25 wide and start at -0.5, so x = 0.3 falls in column 3 and y = -0.3 in row 0.
    const ScenePick pick = down(0.3f, -0.3f);
    ASSERT_TRUE(pick.hit);
    EXPECT_EQ(pick.nodeID, "multi");
    EXPECT_EQ(pick.instanceIndex, 1u);
    EXPECT_EQ(pick.primitiveIndex, 0u);
    // Quad 3 of the 4 x 4 grid (column 3, row 0) is made of faces 6 and 7.
    EXPECT_TRUE(pick.faceIndex == 6u || pick.faceIndex == 7u) << pick.faceIndex;
}

TEST_F(Picking, PolygonsAnswerTheirOwnIndexAndHiddenNodesAreNotPicked)
{
    // Two quads as polygons side by side: [-1, 0] and [0, 1] in x.
    boost::shared_ptr<scene::Mesh> mesh(new scene::Mesh("quads", "quads"));
    boost::shared_ptr<scene::Stream> positions(new scene::Stream("positions", 3, true));
    // Vertices 0 to 2 run along y = -1 and 3 to 5 along y = 1, so 1 and 4 form the edge at x = 0
    // that both quads share.
    positions->data = std::vector<float>{-1, -1, 0, 0, -1, 0, 1, -1, 0, -1, 1, 0, 0, 1, 0, 1, 1, 0};
    positions->count = 6;
    mesh->addStream(positions);
    mesh->setVertices({scene::StreamMapping(scene::POSITION, positions, 0)});
    std::vector<scene::StreamMapping> mappings{scene::StreamMapping(
        scene::VERTEX, boost::shared_ptr<scene::Stream>(new scene::Stream("vertex", 0, false)), 0)};
    // The last list holds a vertex count and a first index for each polygon: four from index 0,
    // then four from index 4.
    mesh->addPrimitive(boost::shared_ptr<scene::IMeshPrimitive>(new scene::PolygonMeshPrimitive(
        mesh, mappings, std::vector<unsigned int>{0, 1, 4, 3, 1, 2, 5, 4}, std::vector<std::uint32_t>{4, 0, 4, 4})));
    auto node = vt::addMeshNode(scene, mesh, "quadNode");
    copy();
    // Each quad becomes two triangles, but a pick has to answer the polygon's index, 0 or 1, and
    // not a triangle number up to 3. The shared vertices are counted once, which leaves six.
    ASSERT_EQ(data.meshes.at("quads").primitives.at(0).triangleCount(), 4u);
    EXPECT_EQ(data.meshes.at("quads").primitives.at(0).vertexCount, 6u);
    // At the middle of a quad, -0.8 and 0.8 lie on opposite sides of either diagonal, so both
    // triangles have to lead back to the same polygon.
    for (float y : {-0.8f, 0.0f, 0.8f}) {
        EXPECT_EQ(down(-0.5f, y).faceIndex, 0u) << y;
        EXPECT_EQ(down(0.5f, y).faceIndex, 1u) << y;
    }
    scene->lockScene();
    node->addToLayer("hidden");
    scene->unlockScene();
    // The picker works on the copy, so the layer takes effect with this call.
    copy();
    EXPECT_FALSE(down(-0.5f, 0.0f).hit);
}

TEST_F(Picking, TheHierarchyFindsWhatTestingEveryTriangleFinds)
{
    // A bumpy 40 x 40 grid, many overlapping folds, rays from all sides.
    auto mesh = vt::makeGrid("bumps", 40, 1.0f);
    auto positions = mesh->getStream("positions");
    std::vector<float> values(positions->data.begin(), positions->data.end());
    // A fixed seed makes each run draw the same numbers, so a failing ray can be reproduced by its
    // index.
    std::uint32_t seed = 12345;
    auto random = [&seed] {
        // Unsigned arithmetic wraps at 32 bits by definition. Dropping the low 8 bits leaves 24,
        // which a float holds exactly, so the result runs from 0 to just below 1.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    // Starts at 2 to change z alone, giving heights from -0.15 to 0.15.
    for (std::size_t i = 2; i < values.size(); i += 3)
        values[i] = 0.3f * (random() - 0.5f);
    positions->data = values;
    vt::addMeshNode(scene, mesh, "bumpNode");
    copy();
    const auto& primitive = data.meshes.at("bumps").primitives.at(0);
    ASSERT_EQ(primitive.triangleCount(), 3200u);

    int hits = 0;
    for (int r = 0; r < 400; ++r) {
        // Odd rays start above the grid and even ones below, so both sides of the triangles are
        // hit.
        const Eigen::Vector3f origin(2.0f * random() - 1.0f, 2.0f * random() - 1.0f, r % 2 ? 1.0f : -1.0f);
        const Eigen::Vector3f target(1.6f * random() - 0.8f, 1.6f * random() - 0.8f, 0.0f);
        const Eigen::Vector3f direction = (target - origin).normalized();
        float nearest = std::numeric_limits<float>::infinity();
        // The reference answer: each triangle is solved for its barycentric coordinates u and v
        // and the distance d along the ray. The direction is normalised, so d can be compared with
        // the picker's distance directly.
        for (std::size_t t = 0; t < primitive.triangleCount(); ++t) {
            const Eigen::Vector3f p0(primitive.corner(t, 0)), p1(primitive.corner(t, 1)), p2(primitive.corner(t, 2));
            const Eigen::Vector3f e0 = p1 - p0, e1 = p2 - p0, q = direction.cross(e1);
            const float det = e0.dot(q);
            // Zero means the ray runs parallel to the triangle or the triangle has no area; the
            // divisions below need it skipped.
            if (det == 0.0f)
                continue;
            const Eigen::Vector3f sv = origin - p0;
            const float u = sv.dot(q) / det;
            const Eigen::Vector3f rv = sv.cross(e0);
            const float v = direction.dot(rv) / det;
            const float d = e1.dot(rv) / det;
            // Dividing by the signed determinant accepts triangles facing either way, which rays
            // from both sides need.
            if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f && d >= 0.0f)
                nearest = std::min(nearest, d);
        }
        const ScenePick pick = scenepicker::pick(data, origin, direction);
        // An infinite nearest means the loop found no triangle, so the picker has to report a miss
        // as well.
        ASSERT_EQ(pick.hit, std::isfinite(nearest)) << r;
        if (pick.hit) {
            ++hits;
            EXPECT_NEAR(pick.distance, nearest, 1e-4f) << r;
        }
    }
    // Guards against a run in which both methods agree merely because nearly all rays miss.
    EXPECT_GT(hits, 300);
}

TEST_F(Picking, BadIndicesDropTheirTrianglesWithoutReadingPastTheStream)
{
    boost::shared_ptr<scene::Mesh> mesh = vt::makeGrid("grid", 1, 0.5f);
    scene->lockScene();
    // One good triangle, one naming a position the stream lacks.
    auto primitive = boost::shared_ptr<scene::IMeshPrimitive>(new scene::TriangleMeshPrimitive(
        mesh, mesh->getPrimitive(0)->getStreamMapping(), std::vector<unsigned int>{0, 1, 3, 0, 3, 99}));
    // Borrows the streams and vertices of the sound grid and differs in its primitive, so index 99
    // is what costs it a triangle.
    boost::shared_ptr<scene::Mesh> broken(new scene::Mesh("broken", "broken"));
    broken->setStreams(mesh->getStreams());
    broken->setVertices(mesh->getVertices());
    broken->addPrimitive(primitive);
    scene->unlockScene();
    vt::addMeshNode(scene, broken, "brokenNode");
    copy();
    EXPECT_EQ(data.meshes.at("broken").primitives.at(0).triangleCount(), 1u);
    // This point lies inside triangle 0, 1, 3; the next one lies across the diagonal, where the
    // dropped triangle leaves a gap.
    EXPECT_TRUE(down(0.3f, -0.3f).hit);
    EXPECT_FALSE(down(-0.3f, 0.3f).hit);
}

} // namespace
