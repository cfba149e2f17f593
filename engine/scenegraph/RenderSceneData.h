#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "engine/Export.h"

namespace velmaris {
namespace engine {
namespace scenegraph {

class MeshBVH;

// One drawable primitive of a mesh, expanded to a triangle list: three
// corners per triangle, each with position, normal and texture coordinates.
struct VELMARIS_ENGINE_API RenderPrimitive {
    std::vector<float> positions; // 3 per corner, model space
    std::vector<float> normals;   // 3 per corner
    std::vector<float> texcoords; // 2 per corner (zeros without coordinates)
    // Index of the scene triangle (within the scene primitive) each
    // triangle of the list came from; polygons give several per polygon.
    std::vector<std::uint32_t> sourceFaces;
    unsigned int vertexCount = 0;   // distinct positions the primitive uses
    unsigned int triangles = 0;     // kept when the arrays are released after upload
    unsigned int triangleCount() const { return triangles; }
};

struct VELMARIS_ENGINE_API RenderMesh {
    std::string id;
    std::vector<RenderPrimitive> primitives;
    Eigen::Vector3f boundsMin{0.0f, 0.0f, 0.0f};
    Eigen::Vector3f boundsMax{0.0f, 0.0f, 0.0f};
    // What the copy was made from (streams, their buffers, sizes and
    // generations, index streams): compared every update to notice edits
    // without reading the data.
    std::vector<std::uintptr_t> fingerprint;
    unsigned long revision = 0; // rises on every copy from the scene
    std::shared_ptr<MeshBVH> bvh; // for picking, model space
};

// One instance of a mesh on a node, with its material per primitive.
struct VELMARIS_ENGINE_API RenderInstance {
    std::string meshID;
    unsigned int instanceIndex = 0;       // over the node's combined instance list
    std::vector<std::string> materialIDs; // per primitive
};

struct VELMARIS_ENGINE_API RenderNode {
    std::string id;
    Eigen::Matrix4f world = Eigen::Matrix4f::Identity();
    std::vector<RenderInstance> instances;
};

struct VELMARIS_ENGINE_API RenderCamera {
    bool valid = false; // false: no scene camera, fit one to the bounds
    std::string sid;
    Eigen::Matrix4f world = Eigen::Matrix4f::Identity();
    bool orthographic = false;
    float yfov = 45.0f; // degrees (orthographic: half height)
    float znear = 0.1f;
    float zfar = 10000.0f;
};

struct VELMARIS_ENGINE_API RenderLightData {
    std::string id;
    int type = 2; // the scene's light type: 0 ambient, 1 directional, 2 point, 3 spot
    Eigen::Vector3f color{1.0f, 1.0f, 1.0f};
    Eigen::Vector3f position{0.0f, 0.0f, 0.0f};
    Eigen::Vector3f direction{0.0f, 0.0f, -1.0f};
};

// What the window copied of its scene; read by the renderer and the picker
// on the GUI thread without the scene lock.
struct VELMARIS_ENGINE_API RenderSceneData {
    std::map<std::string, RenderMesh> meshes;
    std::vector<RenderNode> nodes; // visible nodes only
    std::vector<RenderLightData> lights;
    RenderCamera camera;
    bool hasBounds = false;
    Eigen::Vector3f boundsMin{-1.0f, -1.0f, -1.0f};
    Eigen::Vector3f boundsMax{1.0f, 1.0f, 1.0f};
    // Rises whenever nodes, meshes or lights change.
    unsigned long revision = 0;
};

} // namespace scenegraph
} // namespace engine
} // namespace velmaris
