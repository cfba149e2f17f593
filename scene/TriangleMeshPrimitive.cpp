/*
 * Reads triangles out of an interleaved index list and the streams it points into, and computes
 * smooth vertex normals. A corner occupies one group of indices, whose width comes from
 * calculateIndexStreamStride, and three groups make a triangle. getPrimitives goes through
 * getTriangleAt and assembleVertex, which follow each mapping to its stream; the VERTEX mapping
 * leads on to the streams of the mesh's vertices block. The mesh is held weakly, so methods that
 * need it first lock it and give up if it is gone. Normal calculation reads positions directly and
 * may rewrite indices, streams and mappings.
 */
#include "scene/TriangleMeshPrimitive.h"

#include <cmath>
#include <iostream>

#include "scene/Mesh.h"

namespace velmaris {
namespace scene {

namespace {

typedef Eigen::Matrix<float, 3, 1> Vec3;

// The result points into `list`, so it is valid only until that vector changes. Null means the
// semantic is absent.
const StreamMapping* firstMapping(const std::vector<StreamMapping>& list, StreamSemantic semantic)
{
    for (const StreamMapping& mapping : list)
        if (mapping.semantic == semantic)
            return &mapping;
    return nullptr;
}

} // namespace

TriangleMeshPrimitive::TriangleMeshPrimitive(boost::shared_ptr<Mesh> mesh, std::vector<StreamMapping> mappings)
    : MeshPrimitiveBase(std::move(mesh), std::move(mappings))
{
    type = TRIANGLES;
}

TriangleMeshPrimitive::TriangleMeshPrimitive(boost::shared_ptr<Mesh> mesh, std::vector<StreamMapping> mappings,
                                             std::vector<unsigned int> indices)
    : MeshPrimitiveBase(std::move(mesh), std::move(mappings), std::move(indices))
{
    type = TRIANGLES;
}

TriangleMeshPrimitive::~TriangleMeshPrimitive() = default;

bool TriangleMeshPrimitive::addTriangle(boost::shared_ptr<Triangle> triangle, bool fold)
{
    if (!triangle)
        return false;
    return appendFace({triangle->getVertexAt(0), triangle->getVertexAt(1), triangle->getVertexAt(2)}, fold);
}

// Leftover indices that do not fill a triangle are ignored. With a width of 2, 12 indices give 12
// / 2 / 3 = 2 triangles, and so do 15. The width check also keeps the division from a zero
// divisor.
unsigned int TriangleMeshPrimitive::getCount()
{
    const int w = calculateIndexStreamStride();
    if (indices.empty() || w <= 0)
        return 0;
    return static_cast<unsigned int>(indices.size() / static_cast<std::size_t>(w) / 3);
}

// One index serves all streams of the vertices block. On false the vertex may be partly filled,
// and assembleVertex discards it.
bool TriangleMeshPrimitive::assembleVertexFromVertices(unsigned int index, boost::shared_ptr<Vertex> vertex)
{
    boost::shared_ptr<Mesh> owner = mesh.lock();
    if (!owner)
        return false;
    std::vector<float> values;
    for (const StreamMapping& mapping : owner->getVertices()) {
        if (mapping.semantic == VERTEX || mapping.semantic == StreamSemantic::INVALID)
            continue;
        if (!readTuple(mapping.stream, index, values))
            return false;
        applyToVertex(*vertex, mapping.semantic, values, true);
    }
    return true;
}

// `start` is the place in `indices` where the corner's group begins, not a vertex number. One
// unreadable index or tuple makes the whole vertex null.
boost::shared_ptr<Vertex> TriangleMeshPrimitive::assembleVertex(unsigned int start)
{
    boost::shared_ptr<Vertex> vertex(new Vertex());
    std::vector<float> values;
    for (const StreamMapping& mapping : mappings) {
        if (mapping.semantic == POSITION || mapping.semantic == StreamSemantic::INVALID)
            continue; // positions come from the vertices block only
        unsigned int p = 0;
        if (!readIndex(start, mapping, p))
            return boost::shared_ptr<Vertex>();
        if (mapping.semantic == VERTEX) {
            if (!assembleVertexFromVertices(p, vertex))
                return boost::shared_ptr<Vertex>();
            continue;
        }
        if (!readTuple(mapping.stream, p, values))
            return boost::shared_ptr<Vertex>();
        applyToVertex(*vertex, mapping.semantic, values, false);
    }
    return vertex;
}

boost::shared_ptr<Triangle> TriangleMeshPrimitive::getTriangleAt(unsigned int index)
{
    if (index >= getCount())
        return boost::shared_ptr<Triangle>();
    const unsigned int w = static_cast<unsigned int>(calculateIndexStreamStride());
    // With a width of 2, triangle 1 starts at 6 and its corners at 6, 8 and 10.
    const unsigned int start = 3 * w * index;
    boost::shared_ptr<Vertex> v0 = assembleVertex(start);
    // A null vertex is handed down to v2, so the one test below covers all three corners and the
    // remaining ones are not assembled.
    boost::shared_ptr<Vertex> v1 = v0 ? assembleVertex(start + w) : v0;
    boost::shared_ptr<Vertex> v2 = v1 ? assembleVertex(start + 2 * w) : v1;
    if (!v2)
        return boost::shared_ptr<Triangle>();
    return boost::shared_ptr<Triangle>(new Triangle(v0, v1, v2));
}

boost::shared_ptr<IPrimitive> TriangleMeshPrimitive::getPrimitiveAt(unsigned int index)
{
    return getTriangleAt(index);
}

// All or nothing: one unreadable triangle empties the result, so entry i of a filled list is
// triangle i.
std::vector<boost::shared_ptr<IPrimitive>> TriangleMeshPrimitive::getPrimitives()
{
    const unsigned int n = getCount();
    std::vector<boost::shared_ptr<IPrimitive>> out;
    out.reserve(n);
    for (unsigned int i = 0; i < n; ++i) {
        boost::shared_ptr<Triangle> triangle = getTriangleAt(i);
        if (!triangle)
            return std::vector<boost::shared_ptr<IPrimitive>>();
        out.push_back(triangle);
    }
    return out;
}

void TriangleMeshPrimitive::print()
{
    std::cout << "Implement me TriangleMeshPrimitive::print()" << std::endl;
}

// Sums the face normals at each position and normalises the sums. The result goes to the first
// place that fits: the normal stream of the vertices block, this primitive's own normal mapping,
// or a new stream in the vertices block. Without positions or a VERTEX mapping nothing changes.
void TriangleMeshPrimitive::recalculateVertexNormals()
{
    boost::shared_ptr<Mesh> owner = mesh.lock();
    if (!owner)
        return;
    const StreamMapping* positionMapping = firstMapping(owner->getVertices(), POSITION);
    const StreamMapping* vertexMapping = firstMapping(mappings, VERTEX);
    if (!positionMapping || !positionMapping->stream || !vertexMapping)
        return;
    const boost::shared_ptr<Stream> positions = positionMapping->stream;
    const std::size_t n = positions->count > 0 ? static_cast<std::size_t>(positions->count) : 0;
    const std::size_t stride = positions->stride > 0 ? static_cast<std::size_t>(positions->stride) : 0;
    const std::size_t w = static_cast<std::size_t>(calculateIndexStreamStride());

    // The face normals straight from the position stream: the same values
    // as getFaceNormal of the unpacked triangles, without building them.
    auto positionAt = [&](unsigned int p, Vec3& out) {
        // The whole tuple must lie inside the data: with stride 3 and 9 floats, index 2 ends at 9
        // and passes, index 3 would end at 12 and fails. The cast comes before the + 1, so the
        // largest index does not wrap to 0 where size_t is wider.
        if (stride == 0 || (static_cast<std::size_t>(p) + 1) * stride > positions->data.size())
            return false;
        const float* values = positions->data.data() + static_cast<std::size_t>(p) * stride;
        out = Vec3(0.0f, 0.0f, 0.0f);
        // Missing components stay 0 when the stride is below 3, and components past the third are
        // ignored.
        for (std::size_t j = 0; j < stride && j < 3; ++j)
            out[static_cast<int>(j)] = values[j];
        return true;
    };

    std::vector<Vec3> sums(n, Vec3(0.0f, 0.0f, 0.0f));
    const unsigned int triangles = getCount();
    for (unsigned int t = 0; t < triangles; ++t) {
        unsigned int p[3];
        Vec3 corner[3];
        bool readable = true;
        for (int c = 0; c < 3 && readable; ++c) {
            const std::size_t start = (3 * static_cast<std::size_t>(t) + c) * w;
            readable = readIndex(start, *vertexMapping, p[c]) && positionAt(p[c], corner[c]);
        }
        if (!readable)
            continue; // a triangle whose positions cannot be read adds nothing
        const Vec3 face = Triangle::faceNormal(corner[0], corner[1], corner[2]);
        // positionAt checks against the stored floats, while `sums` is sized by count. An index
        // between the two still shapes the face but has no sum to add to.
        for (int c = 0; c < 3; ++c)
            if (p[c] < n)
                sums[p[c]] += face;
    }

    std::vector<float> normals(3 * n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        // Faces that cancel out exactly also give length 0; skipping them avoids a division by
        // zero. A sum of (0, 0, 2) becomes (0, 0, 1).
        const float length = sums[i].norm();
        if (length == 0.0f)
            continue; // a position no triangle uses keeps (0, 0, 0)
        const Vec3 unit = sums[i] * (1.0f / length);
        normals[3 * i] = unit[0];
        normals[3 * i + 1] = unit[1];
        normals[3 * i + 2] = unit[2];
    }

    // Normals in the vertices block share the position's index, so the array fits as it stands and
    // no index changes. `normals` is moved from here, hence the return.
    const StreamMapping* blockNormal = firstMapping(owner->getVertices(), NORMAL);
    if (blockNormal && blockNormal->stream) {
        blockNormal->stream->data = std::move(normals);
        blockNormal->stream->count = static_cast<int>(n);
        return;
    }

    for (StreamMapping& normalMapping : mappings) {
        if (normalMapping.semantic != NORMAL)
            continue;
        // Also covers a width of 0, with which the loop below would never advance.
        if (normalMapping.offset < 0 || static_cast<std::size_t>(normalMapping.offset) >= w)
            return;
        const std::string name = normalMapping.stream ? normalMapping.stream->name : "NORMAL_stream";
        // This mapping has its own index per corner, so equal normals can be folded. If all six
        // corners of a flat quad get the same normal, one tuple is stored and their six indices
        // become 0.
        boost::shared_ptr<Stream> folded(new Stream(name, 3, false));
        owner->removeStream(normalMapping.stream);
        const float none[3] = {0.0f, 0.0f, 0.0f};
        for (std::size_t start = 0; start + w <= indices.size(); start += w) {
            unsigned int p = 0;
            // A corner whose position index is unreadable or past the count gets the zero normal,
            // so each full group still receives a valid index.
            const float* normal = readIndex(start, *vertexMapping, p) && p < n ? &normals[3 * p] : none;
            indices[start + static_cast<std::size_t>(normalMapping.offset)] =
                static_cast<unsigned int>(folded->insertValue(3, normal));
        }
        owner->addStream(folded);
        normalMapping.stream = folded;
        return;
    }

    // Filled directly instead of through insertValue, which would fold equal normals: tuple i must
    // stay the normal of position i.
    boost::shared_ptr<Stream> calculated(new Stream("VM_Calculated_Normals", 3, false));
    owner->addStream(calculated);
    owner->addVerticesMapping(StreamMapping(NORMAL, calculated, 0));
    calculated->data = std::move(normals);
    calculated->count = static_cast<int>(n);
}

void TriangleMeshPrimitive::subDivide(boost::shared_ptr<Controller>)
{
    // Subdivision with skin weights is built separately; until then nothing changes.
}

// The indices are copied, but the copied mappings passed on still point at the same Stream
// objects.
boost::shared_ptr<IMeshPrimitive> TriangleMeshPrimitive::clone(boost::shared_ptr<Mesh> owner)
{
    if (!owner)
        return boost::shared_ptr<IMeshPrimitive>();
    return boost::shared_ptr<IMeshPrimitive>(new TriangleMeshPrimitive(owner, mappings, indices));
}

} // namespace scene
} // namespace velmaris
