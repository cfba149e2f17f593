#pragma once

#include <string>

#include <Eigen/Core>

#include "engine/scenegraph/detail/RenderSceneData.h"

namespace velmaris {
namespace engine {
namespace scenegraph {

struct ScenePick {
    bool hit = false;
    std::string nodeID;
    unsigned int instanceIndex = 0;
    unsigned int primitiveIndex = 0;
    unsigned int faceIndex = 0; // the scene triangle or polygon within the primitive
    float distance = 0.0f;      // world units from the ray's origin
};

// Casts world-space rays against the copied scene (GL-free).
namespace scenepicker {

// Builds the hierarchy of every mesh that has none (after a copy), from the
// meshes' triangle arrays.
void prepare(RenderSceneData& data);
// True when every mesh has its hierarchy, so that pick sees them all.
bool isReady(const RenderSceneData& data);
// The nearest hit in front of the origin. Each node's instances are
// searched through their mesh's hierarchy in model space; the winner is
// confirmed with the scene's own Triangle and Ray in world space.
ScenePick pick(const RenderSceneData& data, const Eigen::Vector3f& origin,
    const Eigen::Vector3f& direction);

} // namespace scenepicker

} // namespace scenegraph
} // namespace engine
} // namespace velmaris
