#pragma once

#include <cstddef>
#include <fstream>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "core/logger/Logger.h"
#include "ply/Export.h"
#include "ply/PlyData.h"
#include "scene/ISceneReader.h"

namespace velmaris {
namespace scene {
class SceneManager;
}
namespace ply {

// Loads one ASCII PLY file into a scene: a mesh registered with the scene's
// GeometryManager, a node under the root that instances it with
// "defaultMaterial", and a camera on the node "camera_node", placed and
// clipped from the size of the whole scene.
//
// The file is read and checked whole before the scene is touched, so a
// failure (logged to "PlySupport.log" and the console) leaves the scene as
// it was. Runs on the caller's thread and takes no lock: a host whose scene
// controllers may run holds the scene lock around loadScene.
class VELMARIS_PLY_API PlyReader : public scene::ISceneReader {
public:
    // Opens the file; only a regular file is opened, so that a directory, a
    // FIFO or a device fails at once in loadScene instead of blocking.
    explicit PlyReader(const std::string& path);
    virtual ~PlyReader();

    PlyReader(const PlyReader&) = delete;
    PlyReader& operator=(const PlyReader&) = delete;

    // true when the scene received the mesh, the node and the camera.
    bool loadScene(boost::shared_ptr<scene::SceneManager> scene) override;
    // Stored; loading does not consult it.
    void setStreamOptimization(bool optimize);

protected:
    // Reads the whole file into text, size bytes; false on an I/O error.
    bool readFile(std::unique_ptr<char[]>& text, std::size_t& size);
    // Builds the mesh, the node and the camera from a checked file.
    void addToScene(boost::shared_ptr<scene::SceneManager> scene, PlyData& data);

    core::logger::Logger logger;
    std::string path;
    std::ifstream file;
    bool streamOptimization;
};

} // namespace ply
} // namespace velmaris
