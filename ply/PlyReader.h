#pragma once

#include <cstddef>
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
    // Opens the file without blocking and keeps it only when the opened
    // descriptor is a regular file, so that a directory, a device or a FIFO
    // (even one swapped in for the path) fails at once in loadScene.
    explicit PlyReader(const std::string& path);
    virtual ~PlyReader();

    PlyReader(const PlyReader&) = delete;
    PlyReader& operator=(const PlyReader&) = delete;

    // true when the scene received the mesh, the node and the camera. The
    // file is mapped, not copied, and only the bytes its elements need are
    // read; data after the last element is accepted unread. A file that
    // another process truncates during the load is refused with the I/O
    // error line (the reader handles SIGBUS for the pages of its mappings
    // and passes any other to the handler installed before it); files that
    // cannot be mapped are read into memory instead.
    bool loadScene(boost::shared_ptr<scene::SceneManager> scene) override;
    // Stored; loading does not consult it.
    void setStreamOptimization(bool optimize);
    // Threads that may parse a long body (a megabyte or more); 0, the
    // default, takes the host's hardware threads, 1 reads on the caller's
    // thread alone. The result is the same for every count.
    void setThreadCount(unsigned count);

protected:
    // Builds the mesh, the node and the camera from a checked file.
    void addToScene(boost::shared_ptr<scene::SceneManager> scene, PlyData& data);

    core::logger::Logger logger;
    std::string path;
    int file; // descriptor of the regular file opened on path; -1 when none
    bool streamOptimization;
    unsigned threadCount;
};

} // namespace ply
} // namespace velmaris
