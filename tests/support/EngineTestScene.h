#pragma once

// Small scenes for the engine's tests: a grid of quads as one triangle mesh,
// placed on a node under the root.

#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "scene/InstanceGeometry.h"
#include "scene/Node.h"
#include "scene/SceneManager.h"
#include "scene/geometry/GeometryManager.h"
#include "scene/geometry/Mesh.h"
#include "scene/geometry/Stream.h"
#include "scene/geometry/StreamMapping.h"
#include "scene/geometry/TriangleMeshPrimitive.h"

namespace velmaris {
namespace testing {

// An n x n grid of quads (2 n^2 triangles) spanning [-half, half]^2 in the
// plane z, facing +z. Triangle 2k and 2k+1 form quad k (row-major from the
// lower left).
inline boost::shared_ptr<scene::Mesh> makeGrid(const std::string& id, unsigned int n, float half, float z = 0.0f)
{
    boost::shared_ptr<scene::Mesh> mesh(new scene::Mesh(id, id));
    boost::shared_ptr<scene::Stream> positions(new scene::Stream("positions", 3, true));
    positions->data.reserve(3 * (n + 1) * (n + 1));
    for (unsigned int j = 0; j <= n; ++j)
        for (unsigned int i = 0; i <= n; ++i) {
            positions->data.push_back(-half + 2.0f * half * i / n);
            positions->data.push_back(-half + 2.0f * half * j / n);
            positions->data.push_back(z);
        }
    positions->count = static_cast<int>((n + 1) * (n + 1));
    mesh->addStream(positions);
    mesh->setVertices({scene::StreamMapping(scene::POSITION, positions, 0)});
    std::vector<unsigned int> indices;
    indices.reserve(6 * n * n);
    for (unsigned int j = 0; j < n; ++j)
        for (unsigned int i = 0; i < n; ++i) {
            const unsigned int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    std::vector<scene::StreamMapping> mappings{
        scene::StreamMapping(scene::VERTEX, boost::shared_ptr<scene::Stream>(new scene::Stream("vertex", 0, false)), 0)};
    mesh->addPrimitive(boost::shared_ptr<scene::IMeshPrimitive>(
        new scene::TriangleMeshPrimitive(mesh, mappings, std::move(indices))));
    return mesh;
}

// A node `nodeID` under the root with an instance of the mesh bound to the
// material (default: "defaultMaterial"). Takes the scene lock.
inline boost::shared_ptr<scene::Node> addMeshNode(const boost::shared_ptr<scene::SceneManager>& scene,
    const boost::shared_ptr<scene::Mesh>& mesh, const std::string& nodeID,
    const std::string& materialID = "defaultMaterial")
{
    scene->lockScene();
    scene->getGeometryManager()->addGeometry(mesh);
    boost::shared_ptr<scene::Node> node(new scene::Node(scene));
    node->setID(nodeID);
    node->addInstanceGeometry(boost::shared_ptr<scene::InstanceGeometry>(
        new scene::InstanceGeometry(mesh, scene->getMaterialWithID(materialID))));
    scene->getRoot()->addNode(node);
    scene->unlockScene();
    return node;
}

} // namespace testing
} // namespace velmaris
