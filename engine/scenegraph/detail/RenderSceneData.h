#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <Eigen/Core>

namespace velmaris {
namespace engine {
namespace scenegraph {

class MeshBVH;

// One drawable primitive of a mesh as an indexed triangle list: one vertex
// per distinct combination of the scene's indices (position, normal and
// texture coordinates), three indices per triangle.
struct RenderPrimitive {
    static constexpr int floatsPerVertex = 8; // position 3, normal 3, texture coordinates 2
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
    // Index of the scene triangle (within the scene primitive) each
    // triangle of the list came from; polygons give several per polygon.
    std::vector<std::uint32_t> sourceFaces;
    unsigned int vertexCount = 0; // distinct positions the primitive uses
    unsigned int triangles = 0;   // kept when the arrays are released after upload
    unsigned int triangleCount() const { return triangles; }
    // Position of corner k (0 to 2) of triangle t; needs the arrays.
    const float* corner(std::size_t t, int k) const
    {
        return vertices.data() + floatsPerVertex * static_cast<std::size_t>(indices[3 * t + k]);
    }
};

struct RenderMesh {
    std::string id;
    std::vector<RenderPrimitive> primitives;
    Eigen::Vector3f boundsMin{0.0f, 0.0f, 0.0f};
    Eigen::Vector3f boundsMax{0.0f, 0.0f, 0.0f};
    // What the copy was made from (streams, their buffers, sizes and
    // generations, index streams): compared every update to notice edits
    // without reading the data.
    std::vector<std::uintptr_t> fingerprint;
    unsigned long revision = 0; // new on every copy from a scene, unique in the process
    std::shared_ptr<MeshBVH> bvh; // for picking, model space
};

// One instance of a mesh on a node, with its material per primitive.
struct RenderInstance {
    std::string meshID;
    unsigned int instanceIndex = 0;       // over the node's combined instance list
    std::vector<std::string> materialIDs; // per primitive
};

struct RenderNode {
    std::string id;
    Eigen::Matrix4f world = Eigen::Matrix4f::Identity();
    std::vector<RenderInstance> instances;
};

struct RenderCamera {
    bool valid = false; // false: no scene camera, fit one to the bounds
    std::string sid;
    Eigen::Matrix4f world = Eigen::Matrix4f::Identity();
    bool orthographic = false;
    float yfov = 45.0f; // degrees (orthographic: half height)
    float znear = 0.1f;
    float zfar = 10000.0f;
};

struct RenderLightData {
    std::string id;
    int type = 2; // the scene's light type: 0 ambient, 1 directional, 2 point, 3 spot
    Eigen::Vector3f color{1.0f, 1.0f, 1.0f};
    Eigen::Vector3f position{0.0f, 0.0f, 0.0f};
    Eigen::Vector3f direction{0.0f, 0.0f, -1.0f};
};

// What the window copied of its scene; read by the renderer and the picker
// on the GUI thread without the scene lock.
struct RenderSceneData {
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
