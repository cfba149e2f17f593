/*
 * Copies a live scene graph into render data that no longer points at the scene's own arrays. The
 * work runs in four ordered stages: take walks the scene and records nodes, lights, the camera and
 * mesh layouts, reserve allocates room for the arrays, fill copies the values, and apply turns
 * them into interleaved vertices and updates the held data. A SceneTake carries everything from
 * one stage to the next. Fingerprints of stream addresses and sizes decide which meshes are taken
 * at all, and let fill notice a mesh that changed after its layout was recorded.
 */
#include "engine/scenegraph/detail/SceneCopy.h"

#include <Eigen/Geometry>
#include <Eigen/LU>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "scene/CameraInstance.h"
#include "scene/InstanceController.h"
#include "scene/InstanceGeometry.h"
#include "scene/Light.h"
#include "scene/Node.h"
#include "scene/SceneManager.h"
#include "scene/geometry/Mesh.h"
#include "scene/geometry/PolygonMeshPrimitive.h"
#include "scene/geometry/Stream.h"
#include "scene/geometry/StreamMapping.h"
#include "scene/material/Effect.h"
#include "scene/material/Image.h"
#include "scene/material/Material.h"

namespace velmaris {
namespace engine {
namespace scenegraph {

namespace {

// ---- Taking a mesh's arrays (scene lock held)

void addStreamPrint(std::vector<std::uintptr_t>& print, const scene::Stream* stream)
{
    // A null stream adds one entry and a present one six, so gaining or losing a stream changes
    // the print.
    print.push_back(reinterpret_cast<std::uintptr_t>(stream));
    if (!stream)
        return;
    print.push_back(reinterpret_cast<std::uintptr_t>(stream->data.data()));
    print.push_back(stream->data.size());
    // Address and size stay equal when values are overwritten in place, so the generation is the
    // entry that can tell such an edit apart.
    print.push_back(static_cast<std::uintptr_t>(stream->data.getGeneration()));
    print.push_back(static_cast<std::uintptr_t>(stream->stride));
    print.push_back(static_cast<std::uintptr_t>(stream->count));
}

// The stream a primitive reads for `semantic`: its own mapping, else the
// mesh's vertices at the offset of its VERTEX mapping.
const scene::StreamMapping* findMapping(scene::IMeshPrimitive& primitive, scene::Mesh& mesh,
    scene::StreamSemantic semantic, int& offset)
{
    // A mapping of the right semantic but without a stream is passed over, so the search can still
    // end at the mesh's vertices.
    const auto& own = primitive.getStreamMapping();
    for (const scene::StreamMapping& m : own)
        if (m.semantic == semantic && m.stream) {
            offset = m.offset;
            return &m;
        }
    // The mesh's vertex mappings are all indexed through the one VERTEX entry. With VERTEX at
    // offset 0 and an own NORMAL mapping at offset 1, positions use index 0 of each tuple and
    // normals index 1.
    int vertexOffset = -1;
    for (const scene::StreamMapping& m : own)
        if (m.semantic == scene::VERTEX) {
            vertexOffset = m.offset;
            break;
        }
    if (vertexOffset < 0)
        return nullptr;
    for (const scene::StreamMapping& m : mesh.getVertices())
        if (m.semantic == semantic && m.stream) {
            offset = vertexOffset;
            return &m;
        }
    return nullptr;
}

// Records where `semantic` comes from; a stream read by several primitives
// is one array.
MeshSource::Input takeInput(scene::IMeshPrimitive& primitive, scene::Mesh& mesh, scene::StreamSemantic semantic,
    MeshSource& source)
{
    MeshSource::Input input;
    int offset = -1;
    const scene::StreamMapping* mapping = findMapping(primitive, mesh, semantic, offset);
    // Rejecting a stride of zero or less also protects the division that derives the tuple count
    // below.
    if (!mapping || mapping->stream->stride <= 0)
        return input;
    const scene::Stream* stream = mapping->stream.get();
    // Matching is by stream identity. Inputs keep an index into the arrays rather than a pointer,
    // because a later push_back can move the elements.
    for (std::size_t a = 0; a < source.arrays.size(); ++a)
        if (source.arrays[a].stream.get() == stream) {
            input.array = static_cast<int>(a);
            input.offset = offset;
            return input;
        }
    MeshSource::Array array;
    array.stream = mapping->stream;
    array.floats = stream->data.size();
    array.stride = stream->stride;
    // Integer division leaves a trailing partial tuple out of the count: 10 floats at stride 3
    // make 3 tuples, though all 10 floats are still copied.
    array.tuples = array.floats / static_cast<std::size_t>(array.stride);
    source.arrays.push_back(std::move(array));
    input.array = static_cast<int>(source.arrays.size() - 1);
    // The offset belongs to the input and not to the array, since two primitives may read one
    // stream through different index positions.
    input.offset = offset;
    return input;
}

// The mesh's layout and array sizes, without its values.
void takeMeshLayout(const boost::shared_ptr<scene::Mesh>& mesh, MeshSource& source)
{
    source = MeshSource();
    source.id = mesh->getID();
    source.mesh = mesh;
    // Taken together with the sizes below, so that fill can tell whether those sizes still
    // describe the mesh.
    source.fingerprint = scenecopy::fingerprint(*mesh);
    for (const auto& primitive : mesh->getMeshPrimitives()) {
        // A null primitive still gets an entry, which keeps positions in this list equal to those
        // in the mesh's own list and in the material ids from materialsOf.
        source.primitives.emplace_back();
        MeshSource::Primitive& out = source.primitives.back();
        if (!primitive)
            continue;
        out.primitive = primitive;
        out.type = primitive->getType();
        out.position = takeInput(*primitive, *mesh, scene::POSITION, source);
        out.normal = takeInput(*primitive, *mesh, scene::NORMAL, source);
        out.texcoord = takeInput(*primitive, *mesh, scene::TEXCOORD, source);
        out.indexCount = primitive->getIndexStream().size();
        // At least 1, because forEachTriangle and expandPrimitive divide by it.
        out.stride = static_cast<std::size_t>(std::max(1, primitive->getIndexStreamStride()));
        if (auto* polygons = dynamic_cast<scene::PolygonMeshPrimitive*>(primitive.get()))
            out.polygonCount = polygons->getPolygonStream().size();
    }
}

// Works from the recorded sizes alone and reads no scene object, so it needs nothing of the mesh
// to hold still while it allocates.
void allocateArrays(MeshSource& source)
{
    for (MeshSource::Array& array : source.arrays)
        array.values.resize(array.floats);
    for (MeshSource::Primitive& primitive : source.primitives) {
        primitive.indices.resize(primitive.indexCount);
        primitive.polygons.resize(primitive.polygonCount);
    }
}

// Copies the values into arrays of the sizes taken.
void copyArrays(MeshSource& source)
{
    // The counts come from the recorded layout but the pointers from the live streams. The mesh
    // must therefore be unchanged since takeMeshLayout, or the copy could run past the end of a
    // shrunken stream; fill checks this first.
    for (MeshSource::Array& array : source.arrays)
        std::copy_n(array.stream->data.data(), array.floats, array.values.data());
    for (MeshSource::Primitive& primitive : source.primitives) {
        if (!primitive.primitive)
            continue;
        std::copy_n(primitive.primitive->getIndexStream().data(), primitive.indexCount, primitive.indices.data());
        if (auto* polygons = dynamic_cast<scene::PolygonMeshPrimitive*>(primitive.primitive.get()))
            std::copy_n(polygons->getPolygonStream().data(), primitive.polygonCount, primitive.polygons.data());
    }
    source.filled = true;
}

// ---- Taking nodes, lights, the camera, effects and materials (lock held)

std::vector<boost::shared_ptr<scene::InstanceGeometry>> combinedInstances(const scene::Node& node)
{
    // Geometries come first and controllers after them. A null controller keeps its slot, so the
    // index stored as instanceIndex stays tied to the node's lists: with two geometries and a null
    // first controller, the second controller has index 3.
    std::vector<boost::shared_ptr<scene::InstanceGeometry>> list = node.getInstancedGeometries();
    for (const auto& controller : node.getInstancedControllers())
        list.push_back(controller ? controller->getInstanceGeometry() : boost::shared_ptr<scene::InstanceGeometry>());
    return list;
}

// Appends the node's lights in world space. The position is the translation column of the world
// matrix, and the direction is the node's local negative Z axis.
void takeLights(const scene::Node& node, const Eigen::Matrix4f& world, std::vector<RenderLightData>& lights)
{
    for (unsigned int i = 0; i < node.getInstanceLightCount(); ++i) {
        boost::shared_ptr<scene::Light> light = node.getInstanceLight(i);
        if (!light)
            continue;
        RenderLightData copy;
        copy.id = light->getID();
        copy.type = static_cast<int>(light->getLightType());
        copy.color = light->getColor();
        copy.position = world.block<3, 1>(0, 3);
        // Only the upper 3x3 block is applied, so translation does not bend the direction. A
        // matrix that flattens the axis to zero length falls back to the unrotated direction
        // instead of dividing by zero.
        const Eigen::Vector3f direction = world.block<3, 3>(0, 0) * Eigen::Vector3f(0.0f, 0.0f, -1.0f);
        copy.direction =
            direction.norm() > 0.0f ? Eigen::Vector3f(direction.normalized()) : Eigen::Vector3f(0.0f, 0.0f, -1.0f);
        lights.push_back(copy);
    }
}

// The material of each primitive of the instance's mesh.
std::vector<std::string> materialsOf(scene::InstanceGeometry& instance, scene::Mesh& mesh)
{
    // One id is pushed per primitive, null ones included, so the list can be indexed by primitive
    // number.
    std::vector<std::string> ids;
    for (const auto& primitive : mesh.getMeshPrimitives()) {
        boost::shared_ptr<scene::Material> material =
            primitive ? instance.getMaterial(primitive->getMaterialSymbol()) : boost::shared_ptr<scene::Material>();
        // An unbound symbol borrows the first material in the instance's list; only when that
        // gives nothing is the default name used.
        if (!material && !instance.getMaterialList().empty())
            material = instance.getMaterialList().front();
        ids.push_back(material ? material->getMaterialID() : std::string("defaultMaterial"));
    }
    return ids;
}

// The node's mesh instances; a mesh seen for the first time whose copy is
// missing, dirty or out of date is queued to be taken.
void takeInstances(const scene::Node& node, RenderNode& renderNode, const RenderSceneData& data,
    std::set<std::string>& dirtyMeshes, SceneTake& take)
{
    const auto instances = combinedInstances(node);
    for (unsigned int index = 0; index < instances.size(); ++index) {
        const auto& instance = instances[index];
        if (!instance)
            continue;
        boost::shared_ptr<scene::Mesh> mesh = boost::dynamic_pointer_cast<scene::Mesh>(instance->getGeometry());
        if (!mesh)
            continue;
        const std::string meshID = mesh->getID();
        // The insert succeeds only on the first sight of an id, so a mesh shared by many nodes is
        // fingerprinted and queued at most once per take. The same set later tells apply which
        // meshes to keep.
        if (take.meshesSeen.insert(meshID).second) {
            auto found = data.meshes.find(meshID);
            // Erased before the test rather than inside it, so the mark is consumed whichever
            // condition queues the mesh. Marks of meshes not met in this walk stay in the set for
            // a later take.
            const bool dirty = dirtyMeshes.erase(meshID) != 0;
            if (found == data.meshes.end() || dirty || found->second.fingerprint != scenecopy::fingerprint(*mesh)) {
                take.meshes.emplace_back();
                takeMeshLayout(mesh, take.meshes.back());
            }
        }
        RenderInstance renderInstance;
        renderInstance.meshID = meshID;
        // Counts skipped entries too, so it is a position in the combined list and not in
        // renderNode.instances.
        renderInstance.instanceIndex = index;
        renderInstance.materialIDs = materialsOf(*instance, *mesh);
        renderNode.instances.push_back(std::move(renderInstance));
    }
}

// Walks the tree depth first with an explicit stack, carrying each parent's world matrix along, so
// deep scenes do not use up the call stack.
void takeNodes(scene::SceneManager& scene, const RenderSceneData& data, std::set<std::string>& dirtyMeshes,
    SceneTake& take)
{
    struct Visit {
        boost::shared_ptr<scene::Node> node;
        Eigen::Matrix4f parentWorld;
    };
    std::vector<Visit> stack;
    if (boost::shared_ptr<scene::Node> root = scene.getRoot())
        stack.push_back(Visit{root, Eigen::Matrix4f::Identity()});
    while (!stack.empty()) {
        Visit visit = std::move(stack.back());
        stack.pop_back();
        // The reference stays valid after the pop because visit holds its own shared pointer to
        // the node.
        const scene::Node& node = *visit.node;
        const Eigen::Matrix4f world = visit.parentWorld * node.getTransformations();
        // Children are pushed last to first so that they are popped first to last. The resulting
        // order matters, as sameNodes compares by position. The loop form also suits an unsigned
        // counter: 3 children give 2, 1, 0, and no children give no pass.
        for (unsigned int i = node.getChildCount(); i-- > 0;)
            if (boost::shared_ptr<scene::Node> child = node.getChildNode(i))
                stack.push_back(Visit{child, world});
        // Lights are taken before the visibility test, so a hidden node still lights the scene.
        takeLights(node, world, take.lights);
        // The children are already on the stack here, so hiding a node leaves out its own
        // instances but not those of its descendants.
        if (!node.isVisible())
            continue;
        RenderNode renderNode;
        renderNode.id = node.getID();
        renderNode.world = world;
        takeInstances(node, renderNode, data, dirtyMeshes, take);
        if (!renderNode.instances.empty())
            take.nodes.push_back(std::move(renderNode));
    }
}

// The instance asked for, else the scene's first.
RenderCamera takeCamera(scene::SceneManager& scene, const std::string& cameraSID)
{
    RenderCamera camera;
    boost::shared_ptr<scene::CameraInstance> instance;
    if (!cameraSID.empty())
        instance = scene.getCameraInstanceBySID(cameraSID);
    // Entered when no SID was given or the lookup found nothing. The search stops at the first
    // instance that has both a camera and a parent node.
    for (unsigned int i = 0; !instance && i < scene.getCameraInstanceCount(); ++i)
        if (auto candidate = scene.getCameraInstanceAt(i))
            if (candidate->getCamera() && candidate->getParentNode())
                instance = candidate;
    if (!instance)
        return camera;
    boost::shared_ptr<scene::Camera> sceneCamera = instance->getCamera();
    boost::shared_ptr<scene::Node> parent = instance->getParentNode();
    // Tested again because an instance found by SID has not been checked for either. If one is
    // missing, the camera is returned with its defaults and no other instance is tried.
    if (sceneCamera && parent) {
        camera.valid = true;
        camera.sid = instance->getSID();
        camera.world = parent->getCombinedTransformations();
        camera.orthographic = sceneCamera->getCameraType() == scene::Camera::ORTHOGRAPHIC;
        camera.yfov = sceneCamera->getYFov();
        camera.znear = sceneCamera->getZNear();
        camera.zfar = sceneCamera->getZFar();
    }
    return camera;
}

// Builds new effect and material objects for ids the caller does not know yet, so the result
// shares none of these objects with the scene. An id already known is skipped, even if its
// contents have changed.
void takeEffectsAndMaterials(scene::SceneManager& scene, const std::set<std::string>& knownEffects,
    const std::set<std::string>& knownMaterials, SceneCopyResult& result)
{
    for (const auto& effect : scene.getEffectLibrary())
        if (effect && !knownEffects.count(effect->getID()))
            result.effects.push_back(boost::shared_ptr<scene::Effect>(
                new scene::Effect(effect->getID(), effect->getFilename(), effect->getName())));
    for (const auto& material : scene.getMaterialList()) {
        if (!material || knownMaterials.count(material->getMaterialID()))
            continue;
        boost::shared_ptr<scene::Material> copy(new scene::Material(material->getMaterialID(), material->getEffectID()));
        // addMaterialParameter puts each at the front: add in reverse to keep the order.
        const auto parameters = material->getMaterialParameters();
        for (auto it = parameters.rbegin(); it != parameters.rend(); ++it)
            if (*it) {
                // Starts as the scene's value and is kept as it is when the parameter is no
                // texture or no image has that id.
                std::string value = (*it)->getValue();
                // The scene keeps a texture as an image id; the engine wants its file.
                if ((*it)->getType() == "texture")
                    if (auto image = scene.getImageByID(value))
                        value = image->getFilename();
                copy->addMaterialParameter(boost::shared_ptr<scene::MaterialParameter>(
                    new scene::MaterialParameter((*it)->getName(), (*it)->getType(), value)));
            }
        result.materials.push_back(copy);
    }
}

// ---- Expanding a mesh (no lock)

// One semantic of a primitive over the arrays taken.
struct Input {
    // Null means the primitive lacks this semantic. Otherwise it points into the source's arrays,
    // so the MeshSource must outlive the Input and keep its arrays unresized.
    const float* values = nullptr;
    int stride = 0;
    int offset = -1;
    std::size_t tuples = 0;
};

// Turns a recorded array index into a direct view; a negative index gives an Input with null
// values, which callers test for.
Input inputOf(const MeshSource& source, const MeshSource::Input& taken)
{
    Input input;
    if (taken.array < 0)
        return input;
    const MeshSource::Array& array = source.arrays[static_cast<std::size_t>(taken.array)];
    input.values = array.values.data();
    input.stride = array.stride;
    input.offset = taken.offset;
    input.tuples = array.tuples;
    return input;
}

// Value `component` of tuple `index`; 0 for components the stream lacks.
inline float component(const Input& input, unsigned int index, int c)
{
    // Tuple 4 at stride 3 has its component 1 at 4 * 3 + 1 = 13. The index must already be below
    // the tuple count; only the component is checked here.
    return c < input.stride ? input.values[static_cast<std::size_t>(index) * input.stride + c] : 0.0f;
}

// Calls `visit(corner0, corner1, corner2, face)` for every triangle of the
// primitive, corners as index-stream positions (polygons as fans); false
// for a type that draws no triangles.
template <typename Visit>
bool forEachTriangle(const MeshSource::Primitive& primitive, Visit visit)
{
    const std::size_t stride = primitive.stride;
    if (primitive.type == scene::IMeshPrimitive::TRIANGLES) {
        // The stride is the number of index entries per corner. With 18 entries at stride 2 there
        // are 3 triangles, and triangle 1 has its corners at 6, 8 and 10. Leftover entries that
        // fill no triangle are dropped.
        const std::size_t n = primitive.indices.size() / stride / 3;
        for (std::size_t t = 0; t < n; ++t)
            visit(3 * t * stride, (3 * t + 1) * stride, (3 * t + 2) * stride, static_cast<std::uint32_t>(t));
        return true;
    }
    if (primitive.type != scene::IMeshPrimitive::POLYGONS)
        return false;
    const std::vector<std::uint32_t>& stream = primitive.polygons;
    // The polygon stream holds pairs of corner count and first index position; an odd entry at the
    // end is ignored.
    for (std::size_t p = 0; p + 1 < stream.size(); p += 2) {
        const std::size_t count = stream[p];
        const std::size_t first = stream[p + 1];
        // A polygon whose tuples leave the index stream is skipped.
        if (count < 3 || first + count * stride > primitive.indices.size())
            continue;
        // Each triangle keeps the polygon's first corner, so 5 corners give 3 triangles, all with
        // the same face number. Face numbers count skipped polygons too and so remain places in
        // the source stream.
        for (std::size_t k = 1; k + 1 < count; ++k)
            visit(first, first + k * stride, first + (k + 1) * stride, static_cast<std::uint32_t>(p / 2));
    }
    return true;
}

// The vertices of one primitive: one per distinct (position, normal,
// texture coordinate) index triple. When every input reads the position's
// index the position index alone names the vertex.
class VertexTable {
public:
    VertexTable(const MeshSource::Primitive& primitive, const Input& position, const Input& normal,
        const Input& texcoord, RenderPrimitive& out)
        : indices(primitive.indices), position(position), normal(normal), texcoord(texcoord), out(out),
          shared((!normal.values || normal.offset == position.offset) &&
                 (!texcoord.values || texcoord.offset == position.offset))
    {
        // One slot per position replaces the hash map, and no more vertices than positions can
        // arise, which makes the reservation an upper bound.
        if (shared) {
            byPosition.assign(position.tuples, none);
            out.vertices.reserve(RenderPrimitive::floatsPerVertex * position.tuples);
            vertexPositions.reserve(position.tuples);
        }
    }

    // The index of `input` at the tuple starting at `start`, if valid.
    bool readIndex(const Input& input, std::size_t start, unsigned int& index) const
    {
        // The start is the first entry of a corner's index tuple, and the input's offset picks the
        // entry within it.
        const std::size_t at = start + static_cast<std::size_t>(input.offset);
        if (input.offset < 0 || at >= indices.size())
            return false;
        index = indices[at];
        return index < input.tuples;
    }

    // Returns the output index of the corner's vertex, adding it on first use. The caller must
    // have validated p with readIndex, because p indexes byPosition unchecked.
    std::uint32_t vertexFor(std::size_t start, unsigned int p)
    {
        unsigned int n = none, t = none;
        // readIndex writes its result even when it rejects it, so the value has to be set back to
        // none. A bad normal or texture index costs the vertex that attribute, not the triangle.
        if (normal.values && !readIndex(normal, start, n))
            n = none;
        if (texcoord.values && !readIndex(texcoord, start, t))
            t = none;
        // Every input present reads the same index entry here, so n and t follow from p and one
        // slot per position is enough.
        if (shared) {
            std::uint32_t& slot = byPosition[p];
            if (slot == none)
                slot = add(p, n, t);
            return slot;
        }
        auto found = byKey.find(Key{p, n, t});
        if (found != byKey.end())
            return found->second;
        const std::uint32_t index = add(p, n, t);
        byKey.emplace(Key{p, n, t}, index);
        return index;
    }

    // Position index of each vertex.
    const std::vector<unsigned int>& positions() const { return vertexPositions; }

private:
    // Missing attributes take part as none, so a corner without a valid normal gets a different
    // vertex from one that has it.
    struct Key {
        unsigned int p, n, t;
        bool operator==(const Key& o) const { return p == o.p && n == o.n && t == o.t; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const
        {
            return (static_cast<std::size_t>(k.p) * 0x9E3779B97F4A7C15ull) ^ (static_cast<std::size_t>(k.n) << 21) ^
                   (static_cast<std::size_t>(k.t) * 0xC2B2AE3D27D4EB4Full);
        }
    };
    static constexpr unsigned int none = ~0u;

    // Appends one vertex as 3 position, 3 normal and 2 texture floats, the order smoothNormals and
    // the bounds loop in expandMesh rely on. Missing normals are written as zeros to hold their
    // place. vertexPositions grows in step, so its entry i describes vertex i.
    std::uint32_t add(unsigned int p, unsigned int n, unsigned int t)
    {
        const std::uint32_t index = static_cast<std::uint32_t>(vertexPositions.size());
        vertexPositions.push_back(p);
        for (int c = 0; c < 3; ++c)
            out.vertices.push_back(component(position, p, c));
        for (int c = 0; c < 3; ++c)
            out.vertices.push_back(n != none ? component(normal, n, c) : 0.0f);
        out.vertices.push_back(t != none ? component(texcoord, t, 0) : 0.0f);
        out.vertices.push_back(t != none ? component(texcoord, t, 1) : 0.0f);
        return index;
    }

    const std::vector<unsigned int>& indices;
    // Held by value because expandPrimitive passes temporaries for the normal and the texture
    // coordinate; references would dangle once the constructor returned.
    const Input position, normal, texcoord;
    RenderPrimitive& out;
    const bool shared;
    std::vector<std::uint32_t> byPosition;
    std::unordered_map<Key, std::uint32_t, KeyHash> byKey;
    std::vector<unsigned int> vertexPositions;
};

// Smooth normals: area-weighted face normals summed per position.
void smoothNormals(RenderPrimitive& out, const std::vector<unsigned int>& vertexPositions, std::size_t positions)
{
    // Summing per position rather than per vertex gives vertices split at a texture seam the same
    // normal, so no shading edge shows there.
    std::vector<Eigen::Vector3f> sums(positions, Eigen::Vector3f::Zero());
    for (std::size_t t = 0; t < out.triangles; ++t) {
        const float* c0 = out.corner(t, 0);
        const float* c1 = out.corner(t, 1);
        const float* c2 = out.corner(t, 2);
        const Eigen::Vector3f a(c0[0], c0[1], c0[2]), b(c1[0], c1[1], c1[2]), e(c2[0], c2[1], c2[2]);
        // The cross product's length is twice the triangle's area, so leaving it unnormalized
        // supplies the weighting. Corners (0,0,0), (2,0,0) and (0,2,0) give (0,0,4) for an area of
        // 2.
        const Eigen::Vector3f face = (b - a).cross(e - a);
        for (int k = 0; k < 3; ++k)
            sums[vertexPositions[out.indices[3 * t + k]]] += face;
    }
    for (std::size_t v = 0; v < vertexPositions.size(); ++v) {
        Eigen::Vector3f n = sums[vertexPositions[v]];
        const float length = n.norm();
        // Positions whose faces are all degenerate or cancel out sum to zero; they get a fixed
        // unit normal instead of a division by zero.
        n = length > 0.0f ? Eigen::Vector3f(n / length) : Eigen::Vector3f(0.0f, 0.0f, 1.0f);
        // Skips the 3 position floats to land on the normal slots that add filled with zeros.
        float* target = out.vertices.data() + RenderPrimitive::floatsPerVertex * v + 3;
        target[0] = n.x();
        target[1] = n.y();
        target[2] = n.z();
    }
}

// Expands one primitive into an empty output. Without positions, or for a type that draws no
// triangles, it returns with no triangles, and the output entry still holds its place in the mesh.
void expandPrimitive(const MeshSource& source, const MeshSource::Primitive& primitive, RenderPrimitive& out)
{
    const Input position = inputOf(source, primitive.position);
    if (!position.values || !primitive.primitive)
        return;
    VertexTable table(primitive, position, inputOf(source, primitive.normal), inputOf(source, primitive.texcoord), out);
    // Marks positions that drawn triangles use. The count made from it is of distinct positions,
    // not of output vertices: a cube with one normal per face has 8 of the former and 24 of the
    // latter.
    std::vector<char> used(position.tuples, 0);
    if (primitive.type == scene::IMeshPrimitive::TRIANGLES) {
        out.indices.reserve(primitive.indices.size() / primitive.stride);
        out.sourceFaces.reserve(primitive.indices.size() / primitive.stride / 3);
    }
    const bool drawn = forEachTriangle(primitive, [&](std::size_t c0, std::size_t c1, std::size_t c2, std::uint32_t face) {
        // All three corners are validated before any is added. The indices thus grow in whole
        // triangles, and sourceFaces keeps exactly one entry for each.
        const std::size_t corners[3] = {c0, c1, c2};
        unsigned int p[3];
        for (int k = 0; k < 3; ++k)
            if (!table.readIndex(position, corners[k], p[k]))
                return; // a triangle naming a position past its stream is not drawn
        for (int k = 0; k < 3; ++k) {
            out.indices.push_back(table.vertexFor(corners[k], p[k]));
            used[p[k]] = 1;
        }
        out.sourceFaces.push_back(face);
    });
    if (!drawn)
        return;
    out.vertexCount = static_cast<unsigned int>(std::count(used.begin(), used.end(), 1));
    out.triangles = static_cast<unsigned int>(out.indices.size() / 3);
    // Must follow the triangle count, which bounds the loop in smoothNormals. The test is on
    // whether a normal stream was recorded, so invalid indices into an existing one do not bring
    // in smooth normals.
    if (primitive.normal.array < 0)
        smoothNormals(out, table.positions(), position.tuples);
}

// Rebuilds the render mesh from a filled source, dropping the old primitives and the bvh built for
// them, and computes the local bounds. The source's fingerprint is moved away, so a source can be
// expanded only once.
void expandMesh(MeshSource& source, RenderMesh& out)
{
    out.id = source.id;
    out.primitives.clear();
    out.bvh.reset();
    // The first vertex seeds the box. Growing from a zero box instead would pull the origin into
    // the bounds of a mesh that lies away from it.
    bool first = true;
    for (const MeshSource::Primitive& primitive : source.primitives) {
        out.primitives.emplace_back();
        expandPrimitive(source, primitive, out.primitives.back());
        const std::vector<float>& p = out.primitives.back().vertices;
        for (std::size_t i = 0; i + 2 < p.size(); i += RenderPrimitive::floatsPerVertex) {
            const Eigen::Vector3f v(p[i], p[i + 1], p[i + 2]);
            if (first) {
                out.boundsMin = out.boundsMax = v;
                first = false;
            } else {
                out.boundsMin = out.boundsMin.cwiseMin(v);
                out.boundsMax = out.boundsMax.cwiseMax(v);
            }
        }
    }
    if (first)
        out.boundsMin = out.boundsMax = Eigen::Vector3f::Zero();
    // This is the print the next take compares with the live mesh to decide whether to copy it
    // again.
    out.fingerprint = std::move(source.fingerprint);
    // Unique over the process: a mesh of the same id in another scene (after
    // a new attach) must not pass for the copy a renderer already holds.
    static std::atomic<unsigned long> copies{0};
    out.revision = ++copies;
}

// ---- Refreshing the copy (no lock)

// World bounds from the eight corners of each instance's mesh box.
bool worldBounds(const std::vector<RenderNode>& nodes, const RenderSceneData& data, Eigen::Vector3f& low,
    Eigen::Vector3f& high)
{
    bool hasBounds = false;
    for (const RenderNode& node : nodes)
        for (const RenderInstance& instance : node.instances) {
            // The lookup throws for an absent id, so every queued mesh must be expanded before
            // this runs, as apply does.
            const RenderMesh& copied = data.meshes.at(instance.meshID);
            for (int c = 0; c < 8; ++c) {
                // The bits of c choose the side per axis: c = 5 gives maximum x, minimum y,
                // maximum z. All eight corners are needed because a rotation can make any of them
                // the extreme one.
                const Eigen::Vector4f corner((c & 1) ? copied.boundsMax.x() : copied.boundsMin.x(),
                    (c & 2) ? copied.boundsMax.y() : copied.boundsMin.y(),
                    (c & 4) ? copied.boundsMax.z() : copied.boundsMin.z(), 1.0f);
                const Eigen::Vector3f w = (node.world * corner).head<3>();
                if (!hasBounds) {
                    low = high = w;
                    hasBounds = true;
                } else {
                    low = low.cwiseMin(w);
                    high = high.cwiseMax(w);
                }
            }
        }
    return hasBounds;
}

// Meshes no visible node uses any more are dropped; true when any was.
bool dropUnusedMeshes(const std::set<std::string>& seen, RenderSceneData& data)
{
    bool dropped = false;
    // erase returns the next valid iterator, so the loop advances by hand only when the entry is
    // kept.
    for (auto it = data.meshes.begin(); it != data.meshes.end();) {
        if (seen.count(it->first)) {
            ++it;
        } else {
            it = data.meshes.erase(it);
            dropped = true;
        }
    }
    return dropped;
}

// Compares in order and with exact float equality, so a reordered list or the smallest matrix
// change counts as different.
bool sameNodes(const std::vector<RenderNode>& nodes, const std::vector<RenderNode>& held)
{
    if (nodes.size() != held.size())
        return false;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const RenderNode& a = nodes[i];
        const RenderNode& b = held[i];
        if (a.id != b.id || a.world != b.world || a.instances.size() != b.instances.size())
            return false;
        for (std::size_t k = 0; k < a.instances.size(); ++k)
            if (a.instances[k].meshID != b.instances[k].meshID ||
                a.instances[k].instanceIndex != b.instances[k].instanceIndex ||
                a.instances[k].materialIDs != b.instances[k].materialIDs)
                return false;
    }
    return true;
}

// Position and direction are already in world space, so moving a light's node shows up here as a
// change.
bool sameLights(const std::vector<RenderLightData>& lights, const std::vector<RenderLightData>& held)
{
    if (lights.size() != held.size())
        return false;
    for (std::size_t i = 0; i < lights.size(); ++i)
        if (lights[i].id != held[i].id || lights[i].type != held[i].type || lights[i].color != held[i].color ||
            lights[i].position != held[i].position || lights[i].direction != held[i].direction)
            return false;
    return true;
}

} // namespace

namespace scenecopy {

// Describes the mesh by addresses, sizes and layout without reading any vertex value, which keeps
// the check cheap enough for every mesh on every take. An index or polygon stream adds only its
// address and length; a rewrite in place that keeps both is picked up through dirtyMeshes.
std::vector<std::uintptr_t> fingerprint(scene::Mesh& mesh)
{
    std::vector<std::uintptr_t> print;
    for (const scene::StreamMapping& m : mesh.getVertices()) {
        print.push_back(static_cast<std::uintptr_t>(m.semantic));
        addStreamPrint(print, m.stream.get());
    }
    for (const auto& primitive : mesh.getMeshPrimitives()) {
        print.push_back(reinterpret_cast<std::uintptr_t>(primitive.get()));
        if (!primitive)
            continue;
        const auto& indices = primitive->getIndexStream();
        print.push_back(reinterpret_cast<std::uintptr_t>(indices.data()));
        print.push_back(indices.size());
        for (const scene::StreamMapping& m : primitive->getStreamMapping()) {
            print.push_back(static_cast<std::uintptr_t>(m.semantic));
            print.push_back(static_cast<std::uintptr_t>(m.offset));
            addStreamPrint(print, m.stream.get());
        }
        if (auto* polygons = dynamic_cast<scene::PolygonMeshPrimitive*>(primitive.get())) {
            print.push_back(reinterpret_cast<std::uintptr_t>(polygons->getPolygonStream().data()));
            print.push_back(polygons->getPolygonStream().size());
        }
    }
    return print;
}

// Appends to both take and result, so take should start out empty. It also consumes the dirty
// marks of the meshes it meets.
void take(scene::SceneManager& scene, const RenderSceneData& data, const std::string& cameraSID,
    std::set<std::string>& dirtyMeshes, const std::set<std::string>& knownEffects,
    const std::set<std::string>& knownMaterials, SceneTake& take, SceneCopyResult& result)
{
    takeNodes(scene, data, dirtyMeshes, take);
    take.camera = takeCamera(scene, cameraSID);
    takeEffectsAndMaterials(scene, knownEffects, knownMaterials, result);
}

// Done as a stage of its own so that the large allocations are over before fill needs the scene
// again.
void reserve(SceneTake& take)
{
    for (MeshSource& source : take.meshes)
        allocateArrays(source);
}

void fill(SceneTake& take)
{
    for (MeshSource& source : take.meshes) {
        // The scene may have been edited since take. Copying with outdated sizes could read past a
        // stream's end, so a changed mesh is laid out and allocated anew here.
        if (scenecopy::fingerprint(*source.mesh) != source.fingerprint) {
            // takeMeshLayout receives its pointer by reference and begins by resetting source.
            // Passing source.mesh itself would leave it null before its first use.
            const boost::shared_ptr<scene::Mesh> mesh = source.mesh;
            takeMeshLayout(mesh, source);
            allocateArrays(source);
        }
        copyArrays(source);
    }
}

// The order matters: meshes are expanded before the bounds look them up, and the bounds are
// computed before take.nodes may be moved away.
void apply(SceneTake& take, RenderSceneData& data, SceneCopyResult& result)
{
    bool changed = false;
    for (MeshSource& source : take.meshes) {
        expandMesh(source, data.meshes[source.id]);
        result.changedMeshes.push_back(source.id);
        changed = true;
    }
    // Releases the raw arrays and the references to scene objects as soon as they are expanded.
    take.meshes.clear();
    // The call stands on the left of the or; on the right it would be skipped whenever a mesh had
    // already changed, and unused meshes would pile up.
    changed = dropUnusedMeshes(take.meshesSeen, data) || changed;

    Eigen::Vector3f low(0.0f, 0.0f, 0.0f), high(0.0f, 0.0f, 0.0f);
    data.hasBounds = worldBounds(take.nodes, data, low, high);
    // Without any instance the previous box is left in place, so readers must check hasBounds
    // first.
    if (data.hasBounds) {
        data.boundsMin = low;
        data.boundsMax = high;
    }
    if (!sameNodes(take.nodes, data.nodes)) {
        data.nodes = std::move(take.nodes);
        changed = true;
    }
    if (!sameLights(take.lights, data.lights)) {
        data.lights = std::move(take.lights);
        changed = true;
    }
    // Replaced every time without counting as a change, so moving the camera alone does not raise
    // the revision.
    data.camera = take.camera;
    // Rises at most once per call, however many meshes, nodes or lights differ.
    if (changed)
        ++data.revision;
}

// Runs all four stages back to back, for a caller that can hold the scene still for the whole
// copy.
void copy(scene::SceneManager& scene, RenderSceneData& data, const std::string& cameraSID,
    std::set<std::string>& dirtyMeshes, const std::set<std::string>& knownEffects,
    const std::set<std::string>& knownMaterials, SceneCopyResult& result)
{
    SceneTake taken;
    take(scene, data, cameraSID, dirtyMeshes, knownEffects, knownMaterials, taken, result);
    reserve(taken);
    fill(taken);
    apply(taken, data, result);
}

void copyMesh(scene::Mesh& mesh, RenderMesh& out)
{
    // The caller holds the mesh; the source's own reference must not free it.
    MeshSource source;
    takeMeshLayout(boost::shared_ptr<scene::Mesh>(&mesh, [](scene::Mesh*) {}), source);
    allocateArrays(source);
    copyArrays(source);
    // Expansion works from the copied arrays and never uses source.mesh, so the borrowed pointer
    // can go first.
    source.mesh.reset();
    expandMesh(source, out);
}

} // namespace scenecopy
} // namespace scenegraph
} // namespace engine
} // namespace velmaris
