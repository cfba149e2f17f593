#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "engine/scenegraph/detail/RenderSceneData.h"

namespace velmaris {
namespace scene {
class Effect;
class IMeshPrimitive;
class Material;
class Mesh;
class SceneManager;
class Stream;
} // namespace scene

namespace engine {
namespace scenegraph {

// What a copy found that the caller handles after the scene lock is gone.
struct SceneCopyResult {
    std::vector<std::string> changedMeshes;
    // Effects and materials of the scene, as detached copies of their data
    // (id, file name; id, effect id, parameters), for the FX manager.
    std::vector<boost::shared_ptr<scene::Effect>> effects;
    std::vector<boost::shared_ptr<scene::Material>> materials;
};

// The raw arrays of one changed mesh, taken under the scene lock and
// expanded without it. The scene objects are held so that their addresses,
// which the fingerprint records, stay theirs until the arrays are filled.
struct MeshSource {
    struct Array {
        boost::shared_ptr<scene::Stream> stream;
        std::vector<float> values;
        std::size_t floats = 0; // the stream's length when taken
        int stride = 0;
        std::size_t tuples = 0;
    };
    // Where one semantic's values come from: an array and the offset of its
    // index in a primitive's index tuple; array -1 when the primitive has none.
    struct Input {
        int array = -1;
        int offset = -1;
    };
    struct Primitive {
        boost::shared_ptr<scene::IMeshPrimitive> primitive; // empty: a missing primitive, expanded to nothing
        int type = -1;                                      // the scene's primitive type
        std::vector<unsigned int> indices;
        std::size_t indexCount = 0;
        std::size_t stride = 1; // index tuple width
        std::vector<std::uint32_t> polygons; // (corner count, first index position) pairs
        std::size_t polygonCount = 0;
        Input position, normal, texcoord;
    };
    std::string id;
    boost::shared_ptr<scene::Mesh> mesh;
    std::vector<std::uintptr_t> fingerprint;
    std::vector<Array> arrays;
    std::vector<Primitive> primitives;
    bool filled = false;
};

// What a copy takes from the scene: everything but the changed meshes'
// arrays is small and taken in one pass under the lock.
struct SceneTake {
    std::vector<RenderNode> nodes;
    std::vector<RenderLightData> lights;
    RenderCamera camera;
    std::set<std::string> meshesSeen;
    std::vector<MeshSource> meshes; // to be copied anew
};

// Copies what the renderer and the picker need from a scene, in steps that
// keep the scene lock short: `take` and `fill` read the scene (call them with
// the lock held), `reserve` and `apply` run without it. None touches GL.
namespace scenecopy {

// Under the lock: the visible nodes with world matrices and material
// bindings, the lights, the camera (instance `cameraSID`, else the first),
// and the structure of the meshes whose fingerprint changed or whose id is
// in `dirtyMeshes` (which is emptied). `knownMaterials` lists the material
// ids the caller already holds; others are copied into the result, and
// likewise effects.
void take(scene::SceneManager& scene, const RenderSceneData& data, const std::string& cameraSID,
    std::set<std::string>& dirtyMeshes, const std::set<std::string>& knownEffects,
    const std::set<std::string>& knownMaterials, SceneTake& take, SceneCopyResult& result);
// Without the lock: room for the arrays of the meshes taken, so that
// filling them under the lock is a plain copy.
void reserve(SceneTake& take);
// Under the lock: the meshes' arrays. A mesh changed since `take` is taken
// again at once.
void fill(SceneTake& take);
// Without the lock: expands the meshes into `data` (triangle lists, normals,
// bounds), drops meshes no visible node uses and refreshes nodes, lights,
// camera and bounds; the revision rises when any of them changed.
void apply(SceneTake& take, RenderSceneData& data, SceneCopyResult& result);

// All four steps at once, with the scene lock held by the caller.
void copy(scene::SceneManager& scene, RenderSceneData& data, const std::string& cameraSID,
    std::set<std::string>& dirtyMeshes, const std::set<std::string>& knownEffects,
    const std::set<std::string>& knownMaterials, SceneCopyResult& result);

// Expands one mesh into triangle lists (polygons as fans); normals from the
// mesh or, without any, smoothed per position. Lock held by the caller.
void copyMesh(scene::Mesh& mesh, RenderMesh& out);
std::vector<std::uintptr_t> fingerprint(scene::Mesh& mesh);

} // namespace scenecopy
} // namespace scenegraph
} // namespace engine
} // namespace velmaris
