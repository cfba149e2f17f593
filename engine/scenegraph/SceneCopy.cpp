/*
 * Brings a RenderSceneData up to date with a scene. SceneCopy::copy walks the node tree, collects
 * nodes and lights in local lists, and calls copyMesh for a mesh that is new, marked dirty or has
 * another fingerprint. copyMesh has expandPrimitive turn each primitive into an indexed triangle
 * list, then takes the box, fingerprint and revision from the result. Only after the walk are the
 * local lists compared with the held ones, so the data's revision rises only on a real difference.
 * Effects and materials the caller does not know yet are handed back through the result as new
 * objects.
 */
#include "engine/scenegraph/SceneCopy.h"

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

// Where one semantic's values come from: a stream and the offset of its
// index in a primitive's index tuple.
struct Input {
    // Null when the semantic has no usable stream; offset and tuples mean something only when this
    // is set.
    const scene::Stream* stream = nullptr;
    int offset = -1;
    std::size_t tuples = 0;
};

// A mapping of the primitive itself wins. Otherwise the stream is taken from the mesh's vertices,
// which carry no offset of their own for the primitive: they are all read with the index at the
// primitive's VERTEX offset.
Input findInput(scene::IMeshPrimitive& primitive, scene::Mesh& mesh, scene::StreamSemantic semantic)
{
    Input input;
    const auto& own = primitive.getStreamMapping();
    for (const scene::StreamMapping& m : own)
        if (m.semantic == semantic && m.stream) {
            input.stream = m.stream.get();
            input.offset = m.offset;
            break;
        }
    if (!input.stream) {
        int vertexOffset = -1;
        for (const scene::StreamMapping& m : own)
            if (m.semantic == scene::VERTEX) {
                vertexOffset = m.offset;
                break;
            }
        if (vertexOffset >= 0)
            for (const scene::StreamMapping& m : mesh.getVertices())
                if (m.semantic == semantic && m.stream) {
                    input.stream = m.stream.get();
                    input.offset = vertexOffset;
                    break;
                }
    }
    // Only whole tuples count: 10 values with stride 3 give 3 tuples, and the odd value is never
    // addressed. A stride of zero or less makes the input count as missing, which also keeps the
    // division valid.
    if (input.stream && input.stream->stride > 0)
        input.tuples = input.stream->data.size() / static_cast<std::size_t>(input.stream->stride);
    else
        input.stream = nullptr;
    return input;
}

// Value `component` of tuple `index`; 0 for components the stream lacks.
inline float component(const Input& input, unsigned int index, int c)
{
    // The index itself is not checked here, so it must have passed readIndex, which compares it
    // with the input's tuple count.
    return c < input.stream->stride ? input.stream->data[static_cast<std::size_t>(index) * input.stream->stride + c] : 0.0f;
}

// Works in three steps: list the corners of all triangles as places in the index stream, join
// equal corners into vertices, then compute normals if there is no normal stream. Without
// positions, or for a primitive type other than triangles and polygons, `out` is left as it came.
void expandPrimitive(scene::IMeshPrimitive& primitive, scene::Mesh& mesh, RenderPrimitive& out)
{
    const Input position = findInput(primitive, mesh, scene::POSITION);
    if (!position.stream)
        return;
    const Input normal = findInput(primitive, mesh, scene::NORMAL);
    const Input texcoord = findInput(primitive, mesh, scene::TEXCOORD);
    const std::vector<unsigned int>& indices = primitive.getIndexStream();
    const std::size_t stride = static_cast<std::size_t>(std::max(1, primitive.getIndexStreamStride()));

    // Corners as index-stream positions, three per triangle.
    std::vector<std::size_t> corners;
    std::vector<std::uint32_t> faces;
    if (primitive.getType() == scene::IMeshPrimitive::TRIANGLES) {
        // Leftover tuples that fill no triangle are dropped: 20 indices with stride 2 are 10
        // tuples, so 3 triangles.
        const std::size_t n = indices.size() / stride / 3;
        corners.reserve(n * 3);
        faces.reserve(n);
        for (std::size_t t = 0; t < n; ++t) {
            // A corner is the start of its index tuple; readIndex adds the offset of the input.
            // With stride 2, corner 2 of triangle 1 starts at (3 * 1 + 2) * 2 = 10, and a normal
            // at offset 1 is read from indices[11].
            for (std::size_t k = 0; k < 3; ++k)
                corners.push_back((3 * t + k) * stride);
            faces.push_back(static_cast<std::uint32_t>(t));
        }
    } else if (primitive.getType() == scene::IMeshPrimitive::POLYGONS) {
        auto* polygons = dynamic_cast<scene::PolygonMeshPrimitive*>(&primitive);
        if (!polygons)
            return;
        const std::vector<std::uint32_t>& stream = polygons->getPolygonStream();
        // The stream holds pairs: the corner count, then the place in the index stream where the
        // polygon starts.
        for (std::size_t p = 0; p + 1 < stream.size(); p += 2) {
            const std::size_t count = stream[p];
            const std::size_t first = stream[p + 1];
            // A polygon whose tuples leave the index stream is skipped.
            if (count < 3 || first + count * stride > indices.size())
                continue;
            // Splits the polygon into a fan around its first corner, which covers convex polygons
            // exactly. Count 4, first 6 and stride 2 give the corners 6, 8, 10 and 6, 10, 12; both
            // triangles get the same face number.
            for (std::size_t k = 1; k + 1 < count; ++k) {
                corners.push_back(first);
                corners.push_back(first + k * stride);
                corners.push_back(first + (k + 1) * stride);
                faces.push_back(static_cast<std::uint32_t>(p / 2));
            }
        }
    } else {
        return;
    }

    // Fails for a missing offset, a place past the index stream, or an index past the input's
    // tuples. In the last case `index` has already been written, so a caller must not use it after
    // a failure.
    auto readIndex = [&](const Input& input, std::size_t start, unsigned int& index) {
        const std::size_t at = start + static_cast<std::size_t>(input.offset);
        if (input.offset < 0 || at >= indices.size())
            return false;
        index = indices[at];
        return index < input.tuples;
    };

    // One vertex per distinct (position, normal, texture coordinate) index
    // triple. When every input reads the position's index the position
    // index alone names the vertex.
    const bool shared = (!normal.stream || normal.offset == position.offset) &&
                        (!texcoord.stream || texcoord.offset == position.offset);
    // One slot per position tuple holding its vertex number, or -1 while it has none; the signed
    // 64-bit type leaves room for every 32-bit vertex number beside the -1.
    std::vector<std::int64_t> byPosition;
    if (shared)
        byPosition.assign(position.tuples, -1);
    // Equal only when all three indices agree. A cube corner used with three different normals
    // therefore becomes three vertices with the same p.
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
    std::unordered_map<Key, std::uint32_t, KeyHash> byKey;
    std::vector<unsigned int> vertexPositions; // position index of each vertex
    const unsigned int none = ~0u;

    // Returns the vertex for a corner, adding it on first use. `p` must already be a valid
    // position index, since it addresses byPosition unchecked.
    auto vertexFor = [&](std::size_t start, unsigned int p) -> std::uint32_t {
        unsigned int n = none, t = none;
        // A bad normal or texture index does not cost the triangle: it is put back to `none`,
        // because readIndex may have left the bad value in it, and the vertex gets zeros instead.
        if (normal.stream && !readIndex(normal, start, n))
            n = none;
        if (texcoord.stream && !readIndex(texcoord, start, t))
            t = none;
        std::int64_t* slot = nullptr;
        if (shared) {
            slot = &byPosition[p];
            if (*slot >= 0)
                return static_cast<std::uint32_t>(*slot);
        } else {
            auto found = byKey.find(Key{p, n, t});
            if (found != byKey.end())
                return found->second;
        }
        const std::uint32_t index = static_cast<std::uint32_t>(vertexPositions.size());
        vertexPositions.push_back(p);
        // The layout is eight floats per vertex: position at 0, normal at 3, texture coordinate at
        // 6. The normal pass below and the bounds loop in copyMesh rely on this order.
        for (int c = 0; c < 3; ++c)
            out.vertices.push_back(component(position, p, c));
        for (int c = 0; c < 3; ++c)
            out.vertices.push_back(n != none ? component(normal, n, c) : 0.0f);
        out.vertices.push_back(t != none ? component(texcoord, t, 0) : 0.0f);
        out.vertices.push_back(t != none ? component(texcoord, t, 1) : 0.0f);
        if (shared)
            *slot = index;
        else
            byKey.emplace(Key{p, n, t}, index);
        return index;
    };

    const std::size_t triangles = corners.size() / 3;
    out.indices.reserve(triangles * 3);
    out.sourceFaces.reserve(triangles);
    std::vector<char> used(position.tuples, 0);
    for (std::size_t t = 0; t < triangles; ++t) {
        unsigned int p[3];
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k)
            ok = readIndex(position, corners[3 * t + k], p[k]);
        if (!ok)
            continue; // a triangle naming a position past its stream is not drawn
        // Vertices are made only after all three positions have passed, so a rejected triangle
        // leaves no vertex behind to widen the bounds that copyMesh takes.
        for (int k = 0; k < 3; ++k) {
            out.indices.push_back(vertexFor(corners[3 * t + k], p[k]));
            used[p[k]] = 1;
        }
        // Keeps the scene's own numbering across skipped triangles: if triangle 1 of 0 to 2 is
        // rejected, sourceFaces holds 0 and 2.
        out.sourceFaces.push_back(faces[t]);
    }
    // Counts positions, not list vertices: a cube with 8 positions and 24 vertices, split by its
    // normals, gives 8.
    out.vertexCount = static_cast<unsigned int>(std::count(used.begin(), used.end(), 1));
    out.triangles = static_cast<unsigned int>(out.indices.size() / 3);

    if (!normal.stream) {
        // Smooth normals: area-weighted face normals summed per position.
        std::vector<Eigen::Vector3f> sums(position.tuples, Eigen::Vector3f::Zero());
        for (std::size_t t = 0; t < out.triangles; ++t) {
            const float* c0 = out.corner(t, 0);
            const float* c1 = out.corner(t, 1);
            const float* c2 = out.corner(t, 2);
            const Eigen::Vector3f a(c0[0], c0[1], c0[2]), b(c1[0], c1[1], c1[2]), e(c2[0], c2[1], c2[2]);
            // The cross product is as long as twice the triangle's area, so adding it without
            // normalizing gives the weighting. Corners (0,0,0), (2,0,0) and (0,2,0) give (0,0,4)
            // for an area of 2.
            const Eigen::Vector3f face = (b - a).cross(e - a);
            for (int k = 0; k < 3; ++k)
                sums[vertexPositions[out.indices[3 * t + k]]] += face;
        }
        for (std::size_t v = 0; v < vertexPositions.size(); ++v) {
            Eigen::Vector3f n = sums[vertexPositions[v]];
            const float length = n.norm();
            // The sum is zero when all faces at a position are degenerate or cancel each other; a
            // fixed normal then avoids a division by zero.
            n = length > 0.0f ? Eigen::Vector3f(n / length) : Eigen::Vector3f(0.0f, 0.0f, 1.0f);
            float* target = out.vertices.data() + RenderPrimitive::floatsPerVertex * v + 3;
            target[0] = n.x();
            target[1] = n.y();
            target[2] = n.z();
        }
    }
}

void addStreamPrint(std::vector<std::uintptr_t>& print, const scene::Stream* stream)
{
    // The address goes in even when it is null, so gaining or losing a stream changes the print.
    print.push_back(reinterpret_cast<std::uintptr_t>(stream));
    if (!stream)
        return;
    print.push_back(reinterpret_cast<std::uintptr_t>(stream->data.data()));
    print.push_back(stream->data.size());
    print.push_back(static_cast<std::uintptr_t>(stream->data.getGeneration()));
    print.push_back(static_cast<std::uintptr_t>(stream->stride));
    print.push_back(static_cast<std::uintptr_t>(stream->count));
}

// Geometries come first, then those of the controllers. A null controller still takes a place, so
// the numbers of later entries do not shift: with two geometries, the first controller is always
// entry 2.
std::vector<boost::shared_ptr<scene::InstanceGeometry>> combinedInstances(const scene::Node& node)
{
    std::vector<boost::shared_ptr<scene::InstanceGeometry>> list = node.getInstancedGeometries();
    for (const auto& controller : node.getInstancedControllers())
        list.push_back(controller ? controller->getInstanceGeometry() : boost::shared_ptr<scene::InstanceGeometry>());
    return list;
}

} // namespace

// Gathers addresses, sizes, strides, offsets and generations in a fixed order, so two prints can
// be compared element by element. The cost grows with the number of streams and primitives, not
// with their values.
std::vector<std::uintptr_t> SceneCopy::fingerprint(scene::Mesh& mesh)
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

void SceneCopy::copyMesh(scene::Mesh& mesh, RenderMesh& out)
{
    out.id = mesh.getID();
    out.primitives.clear();
    // The picking structure belongs to the triangles just cleared, so it must not outlive them.
    out.bvh.reset();
    bool first = true;
    for (const auto& primitive : mesh.getMeshPrimitives()) {
        // A null primitive also gets an entry, which keeps this list in step with the mesh's
        // primitives and with the materialIDs that copy collects by the same index.
        out.primitives.emplace_back();
        if (primitive)
            expandPrimitive(*primitive, mesh, out.primitives.back());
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
    // Without a single vertex the box would otherwise keep the values of an earlier copy.
    if (first)
        out.boundsMin = out.boundsMax = Eigen::Vector3f::Zero();
    out.fingerprint = fingerprint(mesh);
    // Unique over the process: a mesh of the same id in another scene (after
    // a new attach) must not pass for the copy a renderer already holds.
    static std::atomic<unsigned long> copies{0};
    // Counting starts at 1, so 0 remains the value of a RenderMesh that was never filled.
    out.revision = ++copies;
}

// Updates `data` in place and appends to `result`; marks in dirtyMeshes are used up as their
// meshes are met. The walk only writes meshes, while nodes and lights wait in locals until they
// can be compared with the held ones.
void SceneCopy::copy(scene::SceneManager& scene, RenderSceneData& data, const std::string& cameraSID,
    std::set<std::string>& dirtyMeshes, const std::set<std::string>& knownEffects,
    const std::set<std::string>& knownMaterials, SceneCopyResult& result)
{
    std::vector<RenderNode> nodes;
    std::vector<RenderLightData> lights;
    std::set<std::string> meshesSeen;
    bool changed = false;
    bool hasBounds = false;
    Eigen::Vector3f low(0.0f, 0.0f, 0.0f), high(0.0f, 0.0f, 0.0f);

    struct Visit {
        boost::shared_ptr<scene::Node> node;
        Eigen::Matrix4f parentWorld;
    };
    std::vector<Visit> stack;
    // Without a root the walk finds nothing, and the steps below then empty the meshes, nodes and
    // lights that are held.
    if (boost::shared_ptr<scene::Node> root = scene.getRoot())
        stack.push_back(Visit{root, Eigen::Matrix4f::Identity()});
    while (!stack.empty()) {
        Visit visit = std::move(stack.back());
        stack.pop_back();
        const scene::Node& node = *visit.node;
        const Eigen::Matrix4f world = visit.parentWorld * node.getTransformations();
        // Children are pushed last to first, so the first is popped next and nodes come out in
        // tree order. sameNodes and sameLights compare by position and need this order to be
        // stable.
        for (unsigned int i = node.getChildCount(); i-- > 0;)
            if (boost::shared_ptr<scene::Node> child = node.getChildNode(i))
                stack.push_back(Visit{child, world});

        for (unsigned int i = 0; i < node.getInstanceLightCount(); ++i) {
            boost::shared_ptr<scene::Light> light = node.getInstanceLight(i);
            if (!light)
                continue;
            RenderLightData copy;
            copy.id = light->getID();
            copy.type = static_cast<int>(light->getLightType());
            copy.color = light->getColor();
            copy.position = world.block<3, 1>(0, 3);
            // A light shines along its node's negative z axis. Scale in the matrix changes the
            // length, so a scale of 2 gives (0,0,-2), which is normalized; a matrix that flattens
            // the axis to zero falls back to the default.
            const Eigen::Vector3f direction = world.block<3, 3>(0, 0) * Eigen::Vector3f(0.0f, 0.0f, -1.0f);
            copy.direction = direction.norm() > 0.0f ? Eigen::Vector3f(direction.normalized())
                                                     : Eigen::Vector3f(0.0f, 0.0f, -1.0f);
            lights.push_back(copy);
        }

        // Comes after the children and lights have been taken, so a hidden node loses only its own
        // instances here.
        if (!node.isVisible())
            continue;
        RenderNode renderNode;
        renderNode.id = node.getID();
        renderNode.world = world;
        const auto instances = combinedInstances(node);
        for (unsigned int index = 0; index < instances.size(); ++index) {
            const auto& instance = instances[index];
            if (!instance)
                continue;
            boost::shared_ptr<scene::Mesh> mesh = boost::dynamic_pointer_cast<scene::Mesh>(instance->getGeometry());
            if (!mesh)
                continue;
            const std::string meshID = mesh->getID();
            // The first visible use of a mesh id decides whether it is copied; further instances
            // in the same walk reuse that copy without another fingerprint.
            if (meshesSeen.insert(meshID).second) {
                auto found = data.meshes.find(meshID);
                // Erased before the condition is evaluated, so the mark is cleared whichever of
                // the three reasons leads to the copy.
                const bool dirty = dirtyMeshes.erase(meshID) != 0;
                if (found == data.meshes.end() || dirty || found->second.fingerprint != fingerprint(*mesh)) {
                    copyMesh(*mesh, data.meshes[meshID]);
                    result.changedMeshes.push_back(meshID);
                    changed = true;
                }
            }
            const RenderMesh& copied = data.meshes[meshID];
            RenderInstance renderInstance;
            renderInstance.meshID = meshID;
            renderInstance.instanceIndex = index;
            const auto& primitives = mesh->getMeshPrimitives();
            for (const auto& primitive : primitives) {
                boost::shared_ptr<scene::Material> material =
                    primitive ? instance->getMaterial(primitive->getMaterialSymbol()) : boost::shared_ptr<scene::Material>();
                // When the primitive's symbol finds no material, the instance's first one stands
                // in, and after that a fixed id, so there is one id per primitive in every case.
                if (!material && !instance->getMaterialList().empty())
                    material = instance->getMaterialList().front();
                renderInstance.materialIDs.push_back(material ? material->getMaterialID() : std::string("defaultMaterial"));
            }
            // World bounds from the eight corners of the mesh's box.
            for (int c = 0; c < 8; ++c) {
                const Eigen::Vector4f corner((c & 1) ? copied.boundsMax.x() : copied.boundsMin.x(),
                    (c & 2) ? copied.boundsMax.y() : copied.boundsMin.y(),
                    (c & 4) ? copied.boundsMax.z() : copied.boundsMin.z(), 1.0f);
                const Eigen::Vector3f w = (world * corner).head<3>();
                if (!hasBounds) {
                    low = high = w;
                    hasBounds = true;
                } else {
                    low = low.cwiseMin(w);
                    high = high.cwiseMax(w);
                }
            }
            renderNode.instances.push_back(std::move(renderInstance));
        }
        // Nodes that only group others or carry lights are not kept.
        if (!renderNode.instances.empty())
            nodes.push_back(std::move(renderNode));
    }

    // Meshes no visible node uses any more are dropped.
    for (auto it = data.meshes.begin(); it != data.meshes.end();) {
        if (meshesSeen.count(it->first)) {
            ++it;
        } else {
            it = data.meshes.erase(it);
            changed = true;
        }
    }

    auto sameNodes = [&]() {
        if (nodes.size() != data.nodes.size())
            return false;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const RenderNode& a = nodes[i];
            const RenderNode& b = data.nodes[i];
            if (a.id != b.id || a.world != b.world || a.instances.size() != b.instances.size())
                return false;
            for (std::size_t k = 0; k < a.instances.size(); ++k)
                if (a.instances[k].meshID != b.instances[k].meshID ||
                    a.instances[k].instanceIndex != b.instances[k].instanceIndex ||
                    a.instances[k].materialIDs != b.instances[k].materialIDs)
                    return false;
        }
        return true;
    };
    auto sameLights = [&]() {
        if (lights.size() != data.lights.size())
            return false;
        for (std::size_t i = 0; i < lights.size(); ++i)
            if (lights[i].id != data.lights[i].id || lights[i].type != data.lights[i].type ||
                lights[i].color != data.lights[i].color || lights[i].position != data.lights[i].position ||
                lights[i].direction != data.lights[i].direction)
                return false;
        return true;
    };
    if (!sameNodes()) {
        data.nodes = std::move(nodes);
        changed = true;
    }
    if (!sameLights()) {
        data.lights = std::move(lights);
        changed = true;
    }
    // With nothing visible the old box stays in place, so hasBounds must be tested before the box
    // is used.
    data.hasBounds = hasBounds;
    if (hasBounds) {
        data.boundsMin = low;
        data.boundsMax = high;
    }

    // The camera: the instance asked for, else the scene's first.
    RenderCamera camera;
    boost::shared_ptr<scene::CameraInstance> instance;
    if (!cameraSID.empty())
        instance = scene.getCameraInstanceBySID(cameraSID);
    for (unsigned int i = 0; !instance && i < scene.getCameraInstanceCount(); ++i)
        if (auto candidate = scene.getCameraInstanceAt(i))
            if (candidate->getCamera() && candidate->getParentNode())
                instance = candidate;
    if (instance) {
        boost::shared_ptr<scene::Camera> sceneCamera = instance->getCamera();
        boost::shared_ptr<scene::Node> parent = instance->getParentNode();
        if (sceneCamera && parent) {
            camera.valid = true;
            camera.sid = instance->getSID();
            camera.world = parent->getCombinedTransformations();
            camera.orthographic = sceneCamera->getCameraType() == scene::Camera::ORTHOGRAPHIC;
            camera.yfov = sceneCamera->getYFov();
            camera.znear = sceneCamera->getZNear();
            camera.zfar = sceneCamera->getZFar();
        }
    }
    // Assigned on every call without setting `changed`: a camera move alone does not raise the
    // revision.
    data.camera = camera;

    // New objects are built from the id, file name and name, so the result does not hold the
    // scene's own effects.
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
                // If no image has the texture's id, the id itself remains as the value.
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

    // One step per call, however many things changed.
    if (changed)
        ++data.revision;
}

} // namespace scenegraph
} // namespace engine
} // namespace velmaris
