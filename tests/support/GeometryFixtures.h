#pragma once

// Small builders shared by the geometry tests.

#include <initializer_list>
#include <vector>

#include <boost/make_shared.hpp>

#include "scene/geometry/Mesh.h"
#include "scene/geometry/Triangle.h"
#include "scene/geometry/TriangleMeshPrimitive.h"
#include "scene/geometry/Vertex.h"

namespace velmaris {
namespace testing {

inline boost::shared_ptr<scene::Vertex> vertexAt(float x, float y, float z)
{
    auto v = boost::make_shared<scene::Vertex>();
    v->setPosition(x, y, z);
    return v;
}

inline boost::shared_ptr<scene::Vertex> vertexWithNormal(float x, float y, float z, float nx, float ny, float nz)
{
    auto v = vertexAt(x, y, z);
    v->setNormal(nx, ny, nz);
    return v;
}

inline boost::shared_ptr<scene::Triangle> triangleOf(boost::shared_ptr<scene::Vertex> a,
                                                     boost::shared_ptr<scene::Vertex> b,
                                                     boost::shared_ptr<scene::Vertex> c)
{
    return boost::make_shared<scene::Triangle>(a, b, c);
}

inline boost::shared_ptr<scene::Triangle> triangleAt(std::initializer_list<float> a, std::initializer_list<float> b,
                                                     std::initializer_list<float> c)
{
    auto make = [](std::initializer_list<float> p) {
        auto v = boost::make_shared<scene::Vertex>();
        v->setPosition(std::vector<float>(p));
        return v;
    };
    return triangleOf(make(a), make(b), make(c));
}

// A mesh with one position stream of the given points (stride 3) in its
// vertices block, as the PLY reader builds it.
inline boost::shared_ptr<scene::Mesh> meshWithPositions(const std::vector<float>& points)
{
    auto mesh = boost::make_shared<scene::Mesh>("VID1", "mesh");
    auto positions = boost::make_shared<scene::Stream>("position_stream", 3, false);
    positions->data = points;
    positions->count = static_cast<int>(points.size() / 3);
    mesh->addStream(positions);
    mesh->addVerticesMapping(scene::StreamMapping(scene::POSITION, positions, 0));
    return mesh;
}

// The VERTEX mapping of an indexed primitive, on a placeholder stream.
inline std::vector<scene::StreamMapping> vertexOnly(const boost::shared_ptr<scene::Mesh>& mesh)
{
    return {scene::StreamMapping(scene::VERTEX, boost::make_shared<scene::Stream>(mesh->getVerticesID(), 0, false),
                                 0)};
}

} // namespace testing
} // namespace velmaris
