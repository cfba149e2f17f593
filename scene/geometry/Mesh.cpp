/*
 * Stores a mesh's streams, vertices block and primitives, passes whole-mesh work on to each
 * primitive and derives a cached bounding box. The lists hold shared pointers, so one stream may
 * be reached from the stream list, the vertices block and a primitive's mappings at once, and
 * cloning has to keep that sharing. Bounds come from the primitives' boxes when one has an extent,
 * else from sampled positions. The first bounds query fills the cache, so the mesh should be
 * complete before it.
 */
#include "scene/geometry/Mesh.h"

#include <algorithm>
#include <map>

#include "scene/geometry/MeshPrimitiveBase.h"

namespace velmaris {
namespace scene {

namespace {

typedef Eigen::Matrix<float, 3, 1> Vec3;

Vec3 toEigen(const core::utils::Vector<float, 3>& v)
{
    return Vec3(v[0], v[1], v[2]);
}

// A primitive that has seen no position still holds its inverted initial
// corners; it has no extent to contribute.
bool hasBounds(IMeshPrimitive& primitive)
{
    // Initial corners of largest and -largest fail the test; a single point, with lo equal to hi,
    // passes.
    const core::utils::Vector<float, 3> lo = primitive.getBVMin();
    const core::utils::Vector<float, 3> hi = primitive.getBVMax();
    return lo[0] <= hi[0] && lo[1] <= hi[1] && lo[2] <= hi[2];
}

} // namespace

// The parameter id is copied, not moved, because verticesID still reads it afterwards: "box" gives
// "box_vertices".
Mesh::Mesh(std::string id, std::string name)
    : id(id),
      name(std::move(name)),
      verticesID(id + "_vertices"),
      type(IGeometry::MESH),
      bvValid(false),
      bvMin(0.0f, 0.0f, 0.0f),
      bvMax(0.0f, 0.0f, 0.0f),
      bvCenter(0.0f, 0.0f, 0.0f),
      bvSampleLimit(100000)
{
}

Mesh::~Mesh() = default;

std::string Mesh::getID() { return id; }
void Mesh::setID(std::string newID) { id = std::move(newID); }
std::string Mesh::getName() { return name; }
void Mesh::setName(std::string newName) { name = std::move(newName); }
void Mesh::setType(IGeometry::Type newType) { type = newType; }
IGeometry::Type Mesh::getType() { return type; }
std::string Mesh::getVerticesID() { return verticesID; }
void Mesh::setVerticesID(std::string newID) { verticesID = std::move(newID); }

void Mesh::print()
{
    const std::size_t n = primitives.size();
    for (std::size_t i = 0; i < n && i < primitives.size(); ++i)
        primitives[i]->print();
}

void Mesh::recalculateVertexNormals()
{
    const std::size_t n = primitives.size();
    for (std::size_t i = 0; i < n && i < primitives.size(); ++i)
        primitives[i]->recalculateVertexNormals();
}

void Mesh::subDivide(boost::shared_ptr<Controller> controller)
{
    // The count is taken first so that primitives appended during the loop are not divided in
    // turn; the second test ends the loop if the list shrinks.
    const std::size_t n = primitives.size();
    for (std::size_t i = 0; i < n && i < primitives.size(); ++i)
        primitives[i]->subDivide(controller);
}

boost::shared_ptr<IGeometry> Mesh::clone()
{
    boost::shared_ptr<Mesh> copy(new Mesh(id, name));
    cloneInto(copy);
    return copy;
}

void Mesh::cloneInto(const boost::shared_ptr<Mesh>& copy)
{
    // One clone per stream object, so that streams shared between this mesh's
    // list, its vertices block and its primitives stay shared in the copy.
    std::map<const Stream*, boost::shared_ptr<Stream>> clones;
    auto cloneOf = [&clones](const boost::shared_ptr<Stream>& stream) {
        if (!stream)
            return stream;
        // A new key starts as an empty pointer, which marks a stream not cloned yet; later lookups
        // of the same stream return the first clone.
        boost::shared_ptr<Stream>& entry = clones[stream.get()];
        if (!entry)
            entry = stream->clone();
        return entry;
    };

    // Streams and vertices go in before the primitives, since a MeshPrimitiveBase constructed on
    // the copy may scan its vertices block for bounds.
    for (const auto& stream : streams)
        copy->streams.push_back(cloneOf(stream));
    for (const StreamMapping& mapping : vertices)
        copy->vertices.push_back(StreamMapping(mapping.semantic, cloneOf(mapping.stream), mapping.offset));
    for (const auto& primitive : primitives) {
        boost::shared_ptr<IMeshPrimitive> cloned = primitive->clone(copy);
        if (!cloned)
            continue;
        // The cloned primitive's mappings go through the same table, so a source stream they still
        // refer to gives way to the copy's one. rebindStreams is not part of the interface, hence
        // the cast.
        if (MeshPrimitiveBase* base = dynamic_cast<MeshPrimitiveBase*>(cloned.get()))
            base->rebindStreams(cloneOf);
        copy->primitives.push_back(cloned);
    }
}

Vec3 Mesh::getBVCenter()
{
    if (!bvValid)
        computeBounds();
    return bvCenter;
}

Vec3 Mesh::getBVMin()
{
    if (!bvValid)
        computeBounds();
    return bvMin;
}

Vec3 Mesh::getBVMax()
{
    if (!bvValid)
        computeBounds();
    return bvMax;
}

void Mesh::computeBounds()
{
    std::vector<IMeshPrimitive*> bounded;
    for (const auto& primitive : primitives)
        if (hasBounds(*primitive))
            bounded.push_back(primitive.get());

    Vec3 lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);
    if (!bounded.empty()) {
        Vec3 centre(0.0f, 0.0f, 0.0f);
        for (std::size_t i = 0; i < bounded.size(); ++i) {
            const Vec3 pMax = toEigen(bounded[i]->getBVMax());
            const Vec3 pMin = toEigen(bounded[i]->getBVMin());
            // The first box is assigned, not merged: merging with the zero start would pull the
            // origin in and turn 2..5 into 0..5.
            hi = i == 0 ? pMax : Vec3(hi.cwiseMax(pMax));
            lo = i == 0 ? pMin : Vec3(lo.cwiseMin(pMin));
            centre += bounded[i]->getBVCenter();
        }
        bvMax = hi;
        bvMin = lo;
        // This is the mean of the primitives' centres, not the middle of the box: spans 0..2 and
        // 0..10 give 3, while the middle is 5.
        bvCenter = centre / static_cast<float>(bounded.size());
        bvValid = true;
        return;
    }

    // No primitive with an extent: sample the positions of the vertices block.
    boost::shared_ptr<Stream> positions;
    for (const StreamMapping& mapping : vertices) {
        if (mapping.semantic == POSITION) {
            positions = mapping.stream;
            break;
        }
    }
    if (positions && positions->stride > 0) {
        const std::size_t stride = static_cast<std::size_t>(positions->stride);
        const std::size_t used = std::min<std::size_t>(stride, 3);
        const std::size_t floats = positions->data.size();
        // The step is worked out from floats but counts tuples: 300000 floats of stride 3 give a
        // step of 3, so 33334 of the 100000 tuples are read and the box is an estimate. A limit of
        // 0 or less reads every tuple.
        const std::size_t step =
            bvSampleLimit > 0 ? std::max<std::size_t>(1, floats / static_cast<std::size_t>(bvSampleLimit)) : 1;
        const std::size_t tuples = positions->count > 0 ? static_cast<std::size_t>(positions->count) : 0;
        bool first = true;
        for (std::size_t t = 0; t < tuples; t += step) {
            if (t * stride + used > floats)
                break; // count claims more tuples than data holds
            Vec3 p(0.0f, 0.0f, 0.0f);
            for (std::size_t j = 0; j < used; ++j)
                p[static_cast<int>(j)] = positions->data[t * stride + j];
            hi = first ? p : Vec3(hi.cwiseMax(p));
            lo = first ? p : Vec3(lo.cwiseMin(p));
            first = false;
        }
    }
    // With no usable positions both corners and the centre are zero, and that result is cached as
    // well.
    bvMax = hi;
    bvMin = lo;
    bvCenter = bvMin + (bvMax - bvMin) * 0.5f;
    bvValid = true;
}

void Mesh::addStream(boost::shared_ptr<Stream> stream)
{
    streams.push_back(stream);
}

boost::shared_ptr<Stream> Mesh::getStream(std::string streamName)
{
    // addStream accepts empty pointers, so entries are tested before their name is read.
    for (const auto& stream : streams)
        if (stream && stream->name == streamName)
            return stream;
    return boost::shared_ptr<Stream>();
}

void Mesh::removeStream(boost::shared_ptr<Stream> stream)
{
    auto it = std::find(streams.begin(), streams.end(), stream);
    if (it != streams.end())
        streams.erase(it);
}

// The list is a copy but its streams are the mesh's own, so writing to one changes the mesh.
std::vector<boost::shared_ptr<Stream>> Mesh::getStreams() { return streams; }
void Mesh::setStreams(std::vector<boost::shared_ptr<Stream>> newStreams) { streams = std::move(newStreams); }
void Mesh::clearStreams() { streams.clear(); }

void Mesh::addVerticesMapping(StreamMapping mapping)
{
    for (const StreamMapping& present : vertices)
        if (present.semantic == mapping.semantic)
            return;
    vertices.push_back(mapping);
}

const std::vector<StreamMapping>& Mesh::getVertices() const { return vertices; }
void Mesh::setVertices(std::vector<StreamMapping> newVertices) { vertices = std::move(newVertices); }
void Mesh::clearVertices() { vertices.clear(); }

void Mesh::addPrimitive(boost::shared_ptr<IMeshPrimitive> primitive)
{
    // The loops over primitives dereference without a test, so empty pointers have to be kept out
    // here.
    if (primitive)
        primitives.push_back(primitive);
}

boost::shared_ptr<IMeshPrimitive> Mesh::getPrimitive(unsigned int index)
{
    return index < primitives.size() ? primitives[index] : boost::shared_ptr<IMeshPrimitive>();
}

unsigned int Mesh::getPrimitiveCount() { return static_cast<unsigned int>(primitives.size()); }

const std::vector<boost::shared_ptr<IMeshPrimitive>>& Mesh::getMeshPrimitives() { return primitives; }

} // namespace scene
} // namespace velmaris
