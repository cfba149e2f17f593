#pragma once

#include <map>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "engine/Export.h"

namespace velmaris {
namespace engine {
namespace scenegraph {

// One drawable primitive of a mesh, expanded to a triangle list (positions,
// normals, texture coordinates per corner).
struct VELMARIS_ENGINE_API RenderPrimitive {
    std::vector<float> positions; // 3 per corner, model space
    std::vector<float> normals;   // 3 per corner
    std::vector<float> texcoords; // 2 per corner (zeros without coordinates)
    unsigned int vertexCount = 0; // distinct vertices of the primitive
    unsigned int buffer = 0;      // GL vertex buffer; 0 until uploaded
    bool uploaded = false;
};

struct VELMARIS_ENGINE_API RenderMesh {
    std::string id;
    std::vector<RenderPrimitive> primitives;
    Eigen::Vector3f boundsMin{0.0f, 0.0f, 0.0f};
    Eigen::Vector3f boundsMax{0.0f, 0.0f, 0.0f};
    unsigned long revision = 0; // rises on every copy from the scene
};

// One instance of a mesh on a node, with its material per primitive.
struct VELMARIS_ENGINE_API RenderInstance {
    std::string meshID;
    unsigned int instanceIndex = 0; // over the node's combined instance list
    std::vector<std::string> materialIDs; // per primitive; empty: default
};

struct VELMARIS_ENGINE_API RenderNode {
    std::string id;
    Eigen::Matrix4f world = Eigen::Matrix4f::Identity();
    std::vector<RenderInstance> instances;
};

struct VELMARIS_ENGINE_API RenderCamera {
    bool valid = false;
    std::string sid;
    Eigen::Matrix4f world = Eigen::Matrix4f::Identity();
    float yfov = 45.0f; // degrees
    float znear = 0.1f;
    float zfar = 1000.0f;
};

// What the window copied of its scene; read by the renderer and the picker
// on the GUI thread without the scene lock.
struct VELMARIS_ENGINE_API RenderSceneData {
    std::map<std::string, RenderMesh> meshes;
    std::vector<RenderNode> nodes; // visible nodes only
    RenderCamera camera;
    Eigen::Vector3f boundsMin{-1.0f, -1.0f, -1.0f};
    Eigen::Vector3f boundsMax{1.0f, 1.0f, 1.0f};
    unsigned long revision = 0; // rises when nodes, meshes or camera change
};

} // namespace scenegraph
} // namespace engine
} // namespace velmaris
