#include "scene/geometry/PolygonMeshPrimitive.h"

#include <algorithm>
#include <iostream>

#include "scene/geometry/Mesh.h"

namespace velmaris {
namespace scene {

PolygonMeshPrimitive::PolygonMeshPrimitive(boost::shared_ptr<Mesh> mesh, std::vector<StreamMapping> mappings)
    : MeshPrimitiveBase(std::move(mesh), std::move(mappings)), totalVertexCount(0)
{
    type = POLYGONS;
}

PolygonMeshPrimitive::PolygonMeshPrimitive(boost::shared_ptr<Mesh> mesh, std::vector<StreamMapping> mappings,
                                           std::vector<unsigned int> indices, std::vector<std::uint32_t> polygons)
    : MeshPrimitiveBase(std::move(mesh), std::move(mappings), std::move(indices)),
      polygonStream(std::move(polygons)),
      totalVertexCount(0)
{
    type = POLYGONS;
    // Unsigned arithmetic wraps as the 32-bit sum is meant to.
    std::uint32_t total = 0;
    for (std::size_t i = 0; i + 1 < polygonStream.size(); i += 2)
        total += 3u * (polygonStream[i] - 2u);
    totalVertexCount = static_cast<std::int32_t>(total);
}

PolygonMeshPrimitive::~PolygonMeshPrimitive() = default;

bool PolygonMeshPrimitive::addPolygon(boost::shared_ptr<Polygon> polygon, bool fold)
{
    if (!polygon)
        return false;
    const std::size_t start = indices.size();
    if (!appendFace(polygon->vertices, fold))
        return false;
    const std::uint32_t corners = static_cast<std::uint32_t>(polygon->vertices.size());
    polygonStream.push_back(corners);
    polygonStream.push_back(static_cast<std::uint32_t>(start));
    totalVertexCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(totalVertexCount) + corners);
    return true;
}

unsigned int PolygonMeshPrimitive::getCount()
{
    return static_cast<unsigned int>(polygonStream.size() / 2);
}

void PolygonMeshPrimitive::assembleVertexFromVertices(unsigned int, boost::shared_ptr<Vertex>)
{
    // The vertices block gives an unpacked polygon corner no element yet.
}

boost::shared_ptr<Vertex> PolygonMeshPrimitive::assembleVertex(unsigned int start)
{
    boost::shared_ptr<Vertex> vertex(new Vertex());
    for (const StreamMapping& mapping : mappings) {
        switch (mapping.semantic) {
        case VERTEX: {
            unsigned int p = 0;
            if (!readIndex(start, mapping, p))
                return boost::shared_ptr<Vertex>();
            assembleVertexFromVertices(p, vertex);
            break;
        }
        case TEXCOORD1:
        case TEXCOORD2:
        case TEXCOORD3:
        case TEXCOORD4:
        case TEXCOORD5:
        case TEXCOORD6:
        case TEXCOORD7:
        case BINORMAL:
        case TANGENT:
            std::cout << streamSemanticToString(mapping.semantic) << " not handled" << std::endl;
            break;
        default:
            break;
        }
    }
    return vertex;
}

boost::shared_ptr<Polygon> PolygonMeshPrimitive::getPolygonAt(unsigned int index)
{
    if (index >= getCount())
        return boost::shared_ptr<Polygon>();
    const std::uint64_t corners = polygonStream[2 * static_cast<std::size_t>(index)];
    const std::uint64_t first = polygonStream[2 * static_cast<std::size_t>(index) + 1];
    const std::uint64_t w = static_cast<std::uint64_t>(calculateIndexStreamStride());
    // The polygon's tuples must lie inside the index stream; this also bounds
    // the work a corrupt corner count could ask for.
    if (corners > 0 && first + corners * std::max<std::uint64_t>(w, 1) > indices.size())
        return boost::shared_ptr<Polygon>();
    boost::shared_ptr<Polygon> polygon(new Polygon());
    for (std::uint64_t k = 0; k < corners; ++k) {
        boost::shared_ptr<Vertex> vertex = assembleVertex(static_cast<unsigned int>(first + k * w));
        if (!vertex)
            return boost::shared_ptr<Polygon>();
        polygon->addVertex(vertex);
    }
    return polygon;
}

boost::shared_ptr<IPrimitive> PolygonMeshPrimitive::getPrimitiveAt(unsigned int index)
{
    return getPolygonAt(index);
}

void PolygonMeshPrimitive::print()
{
    std::cout << "Implement me PolygonMeshPrimitive::print()" << std::endl;
}

void PolygonMeshPrimitive::recalculateVertexNormals()
{
    std::cout << "PolygonMeshPrimitive::recalculateVertexNormals(): Implement me!" << std::endl;
}

void PolygonMeshPrimitive::subDivide(boost::shared_ptr<Controller>)
{
    std::cout << "PolygonMeshPrimitive::subDivide(): Implement me!" << std::endl;
}

boost::shared_ptr<IMeshPrimitive> PolygonMeshPrimitive::clone(boost::shared_ptr<Mesh> owner)
{
    if (!owner)
        return boost::shared_ptr<IMeshPrimitive>();
    return boost::shared_ptr<IMeshPrimitive>(new PolygonMeshPrimitive(owner, mappings, indices, polygonStream));
}

std::int32_t PolygonMeshPrimitive::getTotalVertexCount() { return totalVertexCount; }
const std::vector<std::uint32_t>& PolygonMeshPrimitive::getPolygonStream() { return polygonStream; }

} // namespace scene
} // namespace velmaris
