/*
 * Pins down the geometry of Triangle, from its face normal to its transform and its box and ray
 * tests, along with the small Ray and Polygon types. A Triangle shares its corner vertices but
 * keeps its own cached positions and edges, so the transform test looks at both. Polygon collects
 * corners, while its geometric calls print a message and leave the corners alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <Eigen/Geometry>
#include <boost/make_shared.hpp>

#include "support/GeometryFixtures.h"
#include "scene/geometry/Polygon.h"
#include "scene/geometry/Ray.h"
#include "scene/geometry/Triangle.h"

using namespace velmaris::scene;
using velmaris::testing::triangleAt;
using velmaris::testing::vertexAt;

TEST(Ray, DefaultAndGiven)
{
    Ray none;
    EXPECT_EQ(none.getOrigin(), Eigen::Vector3f(0, 0, 0));
    EXPECT_EQ(none.getDirection(), Eigen::Vector3f(0, 0, 0));
    Ray ray(Eigen::Vector3f(1, 2, 3), Eigen::Vector3f(0, 0, -1));
    Ray copy(ray);
    EXPECT_EQ(copy.getOrigin(), Eigen::Vector3f(1, 2, 3));
    EXPECT_EQ(copy.getDirection(), Eigen::Vector3f(0, 0, -1));
}

TEST(Triangle, FaceNormalFollowsTheWinding)
{
    EXPECT_EQ(triangleAt({0, 0, 0}, {1, 0, 0}, {0, 1, 0})->getFaceNormal(), Eigen::Vector3f(0, 0, 1));
    EXPECT_EQ(triangleAt({0, 0, 0}, {0, 1, 0}, {1, 0, 0})->getFaceNormal(), Eigen::Vector3f(0, 0, -1));
    // Not normalised again: the sine of the angle at the first corner.
    const Eigen::Vector3f n = triangleAt({0, 0, 0}, {1, 0, 0}, {1, 1, 0})->getFaceNormal();
    // The edges are brought to unit length before the cross product: (1, 0, 0) and (0.707, 0.707,
    // 0) give z = 0.707, the sine of 45 degrees. The normal has unit length only at a right angle.
    EXPECT_NEAR(n.z(), std::sqrt(0.5f), 1e-6f);
}

TEST(Triangle, RepeatedCornersKeepFiniteEdges)
{
    // The first edge would be zero and could not be normalised, so edge0 takes a length of 0.001
    // along x instead. The stored position1 stays at the real corner.
    auto t = triangleAt({0, 0, 0}, {0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(t->edge0, Eigen::Vector3f(0.001f, 0, 0));
    EXPECT_EQ(t->position1, Eigen::Vector3f(0, 0, 0));
    EXPECT_TRUE(t->getFaceNormal().allFinite());
    EXPECT_EQ(Triangle::faceNormal(t->position0, t->position1, t->position2), t->getFaceNormal());
}

TEST(Triangle, CornersAndPrint)
{
    auto a = vertexAt(1, 2, 3), b = vertexAt(4, 5, 6), c = vertexAt(7, 8, 9);
    Triangle t(a, b, c);
    EXPECT_EQ(t.getVertexAt(0), a);
    EXPECT_EQ(t.getVertexAt(2), c);
    EXPECT_EQ(t.getVertexAt(3), nullptr);
    EXPECT_EQ(t.getVertexArray(), (std::vector<boost::shared_ptr<Vertex>>{a, b, c}));
    ::testing::internal::CaptureStdout();
    t.print();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Triangle:\n Vertex 1: 1, 2, 3 Vertex 2: 4, 5, 6 Vertex 3: 7, 8, 9");
}

TEST(Triangle, ApplyTransformMovesTheSharedCorners)
{
    auto a = boost::make_shared<Vertex>();
    a->setPosition(0, 0, 0, 1);
    auto b = vertexAt(1, 0, 0), c = vertexAt(0, 1, 0);
    Triangle t(a, b, c);
    // Copied before the move: both triangles point to the same vertices, but positions and edges
    // are plain values of each object, and applyTransform refreshes those of t only.
    Triangle copy(t);
    Eigen::Affine3f move(Eigen::Translation3f(1, 2, 3));
    t.applyTransform(move.matrix());
    EXPECT_EQ(a->getPositionVector(), Eigen::Vector3f(1, 2, 3));
    EXPECT_EQ(a->getPosition()->size, 3);
    EXPECT_EQ(b->getPositionVector(), Eigen::Vector3f(2, 2, 3));
    EXPECT_EQ(t.position2, Eigen::Vector3f(1, 3, 3));
    EXPECT_EQ(t.edge0, Eigen::Vector3f(1, 0, 0));
    // The copy shares the corners but keeps its cache until told.
    EXPECT_EQ(copy.position0, Eigen::Vector3f(0, 0, 0));
}

TEST(Triangle, BoxOverlap)
{
    // Cases four to six use the plane z = x + y. Over x and y from 0.2 to 0.3 it runs from z = 0.4
    // to 0.6, so the box at 0.45 to 0.55 is cut and those below and above are not, though all
    // three lie within the triangle's bounds. The seventh box starts at x + y = 1.2, beyond the
    // edge x + y = 1.
    const struct {
        Eigen::Vector3f p0, p1, p2, lo, hi;
        bool overlaps;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, -1, -1}, {1, 1, 1}, true},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 2}, {3, 3, 3}, false},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {2, 1, 1}, true}, // touches a corner
        {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {0.2f, 0.2f, 0.45f}, {0.3f, 0.3f, 0.55f}, true},
        {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {0.2f, 0.2f, 0.15f}, {0.3f, 0.3f, 0.25f}, false},
        {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {0.2f, 0.2f, 0.75f}, {0.3f, 0.3f, 0.85f}, false},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.6f, 0.6f, -1}, {1, 1, 1}, false}, // past the hypotenuse
        {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0.5f, 0.5f, -0.1f}, {0.6f, 0.6f, 0.1f}, true}, // inside the face
    };
    for (const auto& c : cases) {
        Triangle t(vertexAt(c.p0.x(), c.p0.y(), c.p0.z()), vertexAt(c.p1.x(), c.p1.y(), c.p1.z()),
                   vertexAt(c.p2.x(), c.p2.y(), c.p2.z()));
        EXPECT_EQ(t.intersects(c.lo, c.hi), c.overlaps) << "box " << c.lo.transpose() << " / " << c.hi.transpose();
    }
}

TEST(Triangle, RayTestIsALineTestSoBehindTheOriginCountsAsHit)
{
    auto t = triangleAt({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // The triangle lies in z = 0, where a line through (x, y) has u = x and v = y. For 0.8 and 0.8
    // the sum is 1.6, more than the 1 allowed. The third line meets the plane at t = -1 and still
    // counts; the last one meets it at t = 500.
    const struct {
        Eigen::Vector3f origin, direction;
        bool hits;
    } cases[] = {
        {{0.2f, 0.2f, 1}, {0, 0, -1}, true},
        {{0.8f, 0.8f, 1}, {0, 0, -1}, false},    // u = v = 0.8
        {{0.2f, 0.2f, -1}, {0, 0, -1}, true},    // behind the origin: a line test
        {{0.2f, 0.2f, -1}, {0, 0, 1}, true},     // from below, towards it
        {{0.2f, 0.2f, 1}, {1, 0, 0}, false},     // parallel: det = 0
        {{0.2f, 0.2f, 0}, {0, 0, -1}, true},     // origin on the face: t = 0
        {{-0.5f, 0.2f, 1}, {0, 0, -1}, false},   // u < 0
        {{0.2f, 0.2f, 5}, {0, 0, -0.01f}, true}, // direction need not be unit
    };
    for (const auto& c : cases)
        EXPECT_EQ(t->intersects(boost::make_shared<Ray>(c.origin, c.direction)), c.hits)
            << "origin " << c.origin.transpose() << " direction " << c.direction.transpose();
    EXPECT_FALSE(t->intersects(boost::shared_ptr<Ray>()));
}

TEST(Polygon, CornersAndUnfinishedOperations)
{
    Polygon p;
    p.addVertex(vertexAt(0, 0, 0));
    // Dropped by addVertex, so the next corner gets index 1 and index 2 is already past the end.
    p.addVertex(boost::shared_ptr<Vertex>());
    p.addVertex(vertexAt(1, 0, 0));
    EXPECT_EQ(p.getVertexCount(), 2u);
    EXPECT_EQ(p.getVertexAt(2), nullptr);
    EXPECT_EQ(p.getVertexArray().size(), 2u);
    EXPECT_EQ(p.getVertices().size(), 2u);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(p.getFaceNormal(), Eigen::Vector3f(0, 0, 0));
    p.applyTransform(Eigen::Matrix4f::Identity() * 2);
    EXPECT_FALSE(p.intersects(Eigen::Vector3f(-1, -1, -1), Eigen::Vector3f(1, 1, 1)));
    EXPECT_FALSE(p.intersects(boost::make_shared<Ray>()));
    p.print();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Polygon::getFaceNormal() not implemented yet!\n"
              "Polygon::applyTransform() not implemented yet!\n"
              "Polygon::intersects() not implemented yet!\n"
              "Polygon::intersects() not implemented yet!\n");
    EXPECT_EQ(p.getVertexAt(1)->getPositionVector(), Eigen::Vector3f(1, 0, 0));
}
