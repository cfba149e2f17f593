#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <boost/shared_ptr.hpp>

#include "core/logger/Logger.h"
#include "ply/Export.h"
#include "ply/ISceneWriter.h"

namespace velmaris {
namespace scene {
class IGeometry;
class IMeshPrimitive;
class Mesh;
class Node;
class PolygonMeshPrimitive;
class SceneManager;
class Skin;
} // namespace scene

namespace ply {

// Saves a scene to one ASCII PLY file: the meshes instanced in it (skinned
// where their controller has a skin) or the world positions of its joints.
// The file is opened (truncated) by the constructor and stays open, so a
// second save on the same writer appends a second document. Only a regular
// file (or one the open creates) is written: the path is opened without
// blocking and the opened descriptor checked, so a FIFO, a directory or a
// device (even one swapped in for the path) fails at once in the saves.
class VELMARIS_PLY_API PlyWriter : public scene::ISceneWriter {
public:
    explicit PlyWriter(const std::string& path);
    virtual ~PlyWriter();

    PlyWriter(const PlyWriter&) = delete;
    PlyWriter& operator=(const PlyWriter&) = delete;

    // false, with nothing written, for an empty scene, a file that could not
    // be opened or a write that failed.
    bool saveScene(boost::shared_ptr<scene::SceneManager> newScene) override;
    // One point per joint, followed by the tips of its three unit axes when
    // axes is set.
    bool saveSkeleton(boost::shared_ptr<scene::SceneManager> newScene, bool axes);

protected:
    void processVisualScene();
    // skin: the skin of the controller through which the node instances the
    // geometry; empty for a plain instance.
    void computeArrays(boost::shared_ptr<scene::IGeometry> geometry, boost::shared_ptr<scene::Node> node,
                       boost::shared_ptr<scene::Skin> skin = boost::shared_ptr<scene::Skin>());
    void computeSkeletonArray();
    void transverseSceneForJoints(boost::shared_ptr<scene::Node> node);

private:
    // The steps of computeArrays for one mesh; base is the number of
    // positions gathered from earlier geometries, vertexCount this mesh's.
    void appendPositions(const scene::Mesh& mesh, const Eigen::Matrix4f& nodeMatrix,
                         const boost::shared_ptr<scene::Skin>& skin, std::vector<Eigen::Matrix4f>& skinMatrices);
    void appendVertexAttributes(const scene::Mesh& mesh, std::size_t base,
                                const std::vector<Eigen::Matrix4f>& skinMatrices);
    void appendTriangleFaces(scene::IMeshPrimitive& primitive, std::size_t base, std::size_t vertexCount,
                             const std::vector<Eigen::Matrix4f>& skinMatrices);
    void appendPolygonFaces(scene::PolygonMeshPrimitive& polygons, std::size_t base, std::size_t vertexCount);

    void writeScene();
    void writeSkeleton();
    // Takes the scene to save; logs and returns false when there is none or
    // the file is not writable.
    bool beginWrite(boost::shared_ptr<scene::SceneManager> newScene);
    // Flushes the file; logs and returns false when the stream failed.
    bool finishWrite();

    core::logger::Logger logger;
    std::string path;
    // The buffer over the descriptor of the file; empty when it was not opened.
    std::unique_ptr<std::streambuf> buffer;
    std::ostream file;
    boost::shared_ptr<scene::SceneManager> scene;
    std::vector<Eigen::Vector3f> positions;
    std::vector<Eigen::Vector3f> normals;
    std::vector<Eigen::Vector2f> uvs;
    std::vector<std::vector<std::int32_t>> faces;
    bool skeletonAxes;
};

} // namespace ply
} // namespace velmaris
