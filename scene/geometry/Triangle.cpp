#include "scene/geometry/Triangle.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <Eigen/Geometry>

#include "scene/geometry/Ray.h"

namespace velmaris {
namespace scene {

namespace {

typedef Eigen::Matrix<float, 3, 1> Vec3;

// A zero-length edge gets 0.001 on x, so that normals and the ray test never
// divide by zero for repeated corners.
void lengthen(Vec3& edge)
{
    if (edge.norm() == 0.0f)
        edge[0] += 0.001f;
}

Vec3 positionOf(const boost::shared_ptr<Vertex>& vertex)
{
    return vertex ? vertex->getPositionVector() : Vec3(0.0f, 0.0f, 0.0f);
}

// The separating test on one of the nine cross-product axes.
bool separated(float p0, float p1, float radius)
{
    return std::min(p0, p1) > radius || std::max(p0, p1) < -radius;
}

} // namespace

Triangle::Triangle(boost::shared_ptr<Vertex> v0, boost::shared_ptr<Vertex> v1, boost::shared_ptr<Vertex> v2)
    : vertex0(std::move(v0)), vertex1(std::move(v1)), vertex2(std::move(v2))
{
    updateCache();
}

Triangle::Triangle(const Triangle& other)
    : IPrimitive(other), vertex0(other.vertex0), vertex1(other.vertex1), vertex2(other.vertex2)
{
    updateCache();
}

Triangle::~Triangle() = default;

void Triangle::updateCache()
{
    position0 = positionOf(vertex0);
    position1 = positionOf(vertex1);
    position2 = positionOf(vertex2);
    edge0 = position1 - position0;
    edge1 = position2 - position0;
    edge2 = position1 - position2;
    lengthen(edge0);
    lengthen(edge1);
    lengthen(edge2);
}

boost::shared_ptr<Vertex> Triangle::getVertexAt(unsigned int index)
{
    switch (index) {
    case 0:
        return vertex0;
    case 1:
        return vertex1;
    case 2:
        return vertex2;
    default:
        return boost::shared_ptr<Vertex>();
    }
}

std::vector<boost::shared_ptr<Vertex>> Triangle::getVertexArray()
{
    return {vertex0, vertex1, vertex2};
}

Vec3 Triangle::faceNormal(const Vec3& p0, const Vec3& p1, const Vec3& p2)
{
    Vec3 e0 = p1 - p0;
    Vec3 e1 = p2 - p0;
    lengthen(e0);
    lengthen(e1);
    return (e0 / e0.norm()).cross(e1 / e1.norm());
}

Vec3 Triangle::getFaceNormal()
{
    return (edge0 / edge0.norm()).cross(edge1 / edge1.norm());
}

void Triangle::applyTransform(const Eigen::Matrix<float, 4, 4>& transform)
{
    for (Vertex* vertex : {vertex0.get(), vertex1.get(), vertex2.get()}) {
        if (!vertex)
            continue;
        boost::shared_ptr<VertexElement> position = vertex->getPosition();
        const Eigen::Matrix<float, 4, 1> point =
            position ? position->toEigenVector() : Eigen::Matrix<float, 4, 1>(0.0f, 0.0f, 0.0f, 1.0f);
        const Eigen::Matrix<float, 4, 1> moved = transform * point;
        vertex->setPosition(moved[0], moved[1], moved[2]);
    }
    updateCache();
}

bool Triangle::intersects(Vec3 boxMin, Vec3 boxMax)
{
    const Vec3 c = (boxMin + boxMax) * 0.5f;
    const Vec3 h = (boxMax - boxMin) * 0.5f;
    const Vec3 a = position0 - c;
    const Vec3 b = position1 - c;
    const Vec3 d = position2 - c;
    const Vec3 f[3] = {b - a, d - b, a - d};
    // For each edge, the two corners not on the edge's far end suffice; the
    // third projects onto one of them.
    const Vec3* corners[3][2] = {{&a, &d}, {&a, &d}, {&a, &b}};

    for (int e = 0; e < 3; ++e) {
        const Vec3& fe = f[e];
        const Vec3& u = *corners[e][0];
        const Vec3& v = *corners[e][1];
        // box axis x
        if (separated(fe.z() * u.y() - fe.y() * u.z(), fe.z() * v.y() - fe.y() * v.z(),
                      h.y() * std::fabs(fe.z()) + h.z() * std::fabs(fe.y())))
            return false;
        // box axis y
        if (separated(fe.x() * u.z() - fe.z() * u.x(), fe.x() * v.z() - fe.z() * v.x(),
                      h.x() * std::fabs(fe.z()) + h.z() * std::fabs(fe.x())))
            return false;
        // box axis z
        if (separated(fe.y() * u.x() - fe.x() * u.y(), fe.y() * v.x() - fe.x() * v.y(),
                      h.x() * std::fabs(fe.y()) + h.y() * std::fabs(fe.x())))
            return false;
    }

    for (int q = 0; q < 3; ++q) {
        const float lo = std::min({a[q], b[q], d[q]});
        const float hi = std::max({a[q], b[q], d[q]});
        if (lo > h[q] || hi < -h[q])
            return false;
    }

    const Vec3 n = f[0].cross(f[1]);
    Vec3 vmin, vmax;
    for (int q = 0; q < 3; ++q) {
        if (n[q] > 0.0f) {
            vmin[q] = -h[q] - a[q];
            vmax[q] = h[q] - a[q];
        } else {
            vmin[q] = h[q] - a[q];
            vmax[q] = -h[q] - a[q];
        }
    }
    if (n.dot(vmin) > 0.0f)
        return false;
    return n.dot(vmax) >= 0.0f;
}

bool Triangle::intersects(boost::shared_ptr<Ray> ray)
{
    if (!ray)
        return false;
    const Vec3 o = ray->origin;
    const Vec3 r = ray->direction;
    const Vec3 q = r.cross(edge1);
    const float det = edge0.dot(q);
    if (det == 0.0f)
        return false;
    const float inv = 1.0f / det;
    const Vec3 s = o - position0;
    const float u = s.dot(q) * inv;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vec3 t = s.cross(edge0);
    const float v = r.dot(t) * inv;
    // A test of the whole line through the origin: no distance is computed,
    // so a triangle behind the origin counts as hit. A caller that needs a
    // ray (picking) keeps only the hits on the side it wants.
    return !(v < 0.0f || u + v > 1.0f);
}

void Triangle::print()
{
    std::cout << "Triangle:" << std::endl;
    std::cout << " Vertex 1: ";
    if (vertex0)
        vertex0->print();
    std::cout << " Vertex 2: ";
    if (vertex1)
        vertex1->print();
    std::cout << " Vertex 3: ";
    if (vertex2)
        vertex2->print();
}

} // namespace scene
} // namespace velmaris
