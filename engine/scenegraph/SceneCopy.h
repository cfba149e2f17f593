#pragma once

#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "engine/Export.h"
#include "engine/scenegraph/RenderSceneData.h"

namespace velmaris {
namespace scene {
class Effect;
class Material;
class Mesh;
class SceneManager;
} // namespace scene

namespace engine {
namespace scenegraph {

// What a copy found that the caller handles after the scene lock is gone.
struct VELMARIS_ENGINE_API SceneCopyResult {
    std::vector<std::string> changedMeshes;
    // Effects and materials of the scene, as detached copies of their data
    // (id, file name; id, effect id, parameters), for the FX manager.
    std::vector<boost::shared_ptr<scene::Effect>> effects;
    std::vector<boost::shared_ptr<scene::Material>> materials;
};

// Copies what the renderer and the picker need from a scene. Call with the
// scene lock held: it reads the scene and touches no GL.
class VELMARIS_ENGINE_API SceneCopy {
public:
    // Refreshes `data`: the visible nodes with world matrices and material
    // bindings, the lights, the camera (instance `cameraSID`, else the first)
    // and the bounds; meshes are copied again only when their fingerprint
    // changed or their id is in `dirtyMeshes` (which is emptied).
    // `knownMaterials` lists the material ids the caller already holds;
    // others are copied into the result, and likewise effects.
    static void copy(scene::SceneManager& scene, RenderSceneData& data, const std::string& cameraSID,
        std::set<std::string>& dirtyMeshes, const std::set<std::string>& knownEffects,
        const std::set<std::string>& knownMaterials, SceneCopyResult& result);

    // Expands one mesh into triangle lists (polygons as fans); normals from
    // the mesh or, without any, smoothed per position.
    static void copyMesh(scene::Mesh& mesh, RenderMesh& out);
    static std::vector<std::uintptr_t> fingerprint(scene::Mesh& mesh);
};

} // namespace scenegraph
} // namespace engine
} // namespace velmaris
