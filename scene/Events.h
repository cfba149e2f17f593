#pragma once

#include <string>

#include <boost/weak_ptr.hpp>

#include "scene/Export.h"

// The names of the events the scene library raises, for raisers and
// listeners alike. Data is a comma-separated argument list, read with
// EventData::getArg counted from 1.

namespace velmaris {
namespace scene {

class SceneManager;

namespace events {

// A scene controller changed the scene, or a merge finished. Data: empty.
constexpr char kSyncScene[] = "SyncScene";
// A node's transformation or a library changed. Data: empty, or
// kMaterialList when the materials or effects changed.
constexpr char kSceneUpdate[] = "SceneUpdate";
constexpr char kMaterialList[] = "MaterialList";
// Data: node id, then the local matrix in the event-data form of
// core::utils::Matrix.
constexpr char kNodeTransformationUpdate[] = "NodeTransformationUpdate";
// A child was added somewhere in the tree. Data: empty.
constexpr char kSceneTopologyUpdate[] = "SceneTopologyUpdate";
// Data: parent id, child id.
constexpr char kNodeNewChild[] = "NodeNewChild";
// Data: node id, light id.
constexpr char kNodeAddedLight[] = "NodeAddedLight";
// Data: node id, layer name.
constexpr char kNodeAddedLayer[] = "NodeAddedLayer";
constexpr char kNodeRemovedLayer[] = "NodeRemovedLayer";
// Data: node id, instance index, primitive index, material id.
constexpr char kNodeMaterialChanged[] = "NodeMaterialChanged";
// Data: camera id / light id.
constexpr char kCameraUpdated[] = "CameraUpdated";
constexpr char kLightUpdated[] = "LightUpdated";
// Data: the camera instance's sid.
constexpr char kSceneNewCamera[] = "SceneNewCamera";
// Data: empty.
constexpr char kSceneSurroundingUpdate[] = "SceneSurroundingUpdate";
// Normals or subdivision changed a geometry. Data: geometry id.
constexpr char kGeometryTopologyUpdate[] = "GeometryTopologyUpdate";
// A message for the view to show. Data: text, x, y.
constexpr char kDisplayMessageAt[] = "DisplayMessageAt";

// Raises the event through the scene while it lives, and nothing once it is
// gone: how objects that hold their scene weakly (cameras, lights) announce
// their changes without the whole of SceneManager.h.
VELMARIS_SCENE_API void raise(const boost::weak_ptr<SceneManager>& scene, const char* type, const std::string& data);

} // namespace events
} // namespace scene
} // namespace velmaris
