// A small host: creates the event manager and a scene, loads a PLY file into
// it (the file named on the command line, or the octahedron shipped in
// examples/data), and prints the node tree, every mesh with its streams and
// primitive, the camera, and the scene's settings and libraries. Stops the
// scene cleanly.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "core/event/EventManager.h"
#include "ply/PlyReader.h"
#include "scene/Camera.h"
#include "scene/geometry/GeometryManager.h"
#include "scene/geometry/IMeshPrimitive.h"
#include "scene/InstanceGeometry.h"
#include "scene/geometry/Mesh.h"
#include "scene/Node.h"
#include "scene/geometry/PolygonMeshPrimitive.h"
#include "scene/SceneManager.h"
#include "scene/geometry/Stream.h"
#include "scene/geometry/StreamMapping.h"
#include "scene/geometry/StreamSemantic.h"

using velmaris::core::event::EventManager;
using namespace velmaris::scene;

namespace {

// Goes through a stream of its own, so default formatting applies: up to six significant digits
// and no trailing zeros. The vector (0.5, 0, 2) becomes "(0.5, 0, 2)".
std::string vectorText(const Eigen::Vector3f& v)
{
    std::ostringstream text;
    text << "(" << v.x() << ", " << v.y() << ", " << v.z() << ")";
    return text.str();
}

// Walks the tree depth first: the node's line is finished before its children are printed, each
// level two spaces further in. Called with two spaces for the root, a grandchild starts after six.
// The node must not be null. The position is the node's own translation; nothing here combines it
// with its parents'.
void printNode(const boost::shared_ptr<Node>& node, const std::string& indent)
{
    std::cout << indent << node->getID();
    if (!node->getName().empty())
        std::cout << " \"" << node->getName() << "\"";
    std::cout << "  at " << vectorText(node->getTranslation().vector());
    for (unsigned int i = 0; i < node->getInstanceGeometryCount(); ++i) {
        boost::shared_ptr<InstanceGeometry> instance = node->getInstanceGeometry(i);
        std::cout << "  [geometry " << instance->getGeometry()->getID() << "]";
    }
    // A camera instance that yields a null pointer is left out of the line.
    for (unsigned int i = 0; i < node->getInstanceCameraCount(); ++i)
        if (boost::shared_ptr<Camera> camera = node->getInstanceCamera(i))
            std::cout << "  [camera " << camera->getID() << "]";
    std::cout << "\n";
    for (unsigned int i = 0; i < node->getChildCount(); ++i)
        printNode(node->getChildNode(i), indent + "  ");
}

// Lists the streams first, because the vertex lines after them refer to a stream by name: each
// ties a semantic to the stream that feeds it and the offset in it.
void printMesh(const boost::shared_ptr<Mesh>& mesh)
{
    std::cout << "Mesh " << mesh->getID() << "\n  streams:\n";
    for (const boost::shared_ptr<Stream>& stream : mesh->getStreams())
        std::cout << "    " << stream->name << "  stride " << stream->stride << ", " << stream->count << " tuples\n";
    std::cout << "  vertices:\n";
    for (const StreamMapping& mapping : mesh->getVertices())
        std::cout << "    " << streamSemanticToString(mapping.semantic) << " <- " << mapping.stream->name
                  << ", offset " << mapping.offset << "\n";
    std::cout << "  bounds " << vectorText(mesh->getBVMin()) << " to " << vectorText(mesh->getBVMax()) << "\n";
    // With no primitives the loop below prints nothing, so this line stands in for it.
    if (mesh->getPrimitiveCount() == 0)
        std::cout << "  no primitive (a point set)\n";
    for (unsigned int i = 0; i < mesh->getPrimitiveCount(); ++i) {
        boost::shared_ptr<IMeshPrimitive> primitive = mesh->getPrimitive(i);
        // The second number is the size of the whole index stream, not a count per face: eight
        // triangles with one index per corner would show 8 faces and 24 indices.
        std::cout << "  primitive: " << IMeshPrimitive::typeToString(primitive->getType()) << ", "
                  << primitive->getCount() << " faces, " << primitive->getIndexStream().size() << " indices";
        for (const StreamMapping& mapping : primitive->getStreamMapping())
            std::cout << ", " << streamSemanticToString(mapping.semantic) << " at offset " << mapping.offset;
        std::cout << "\n";
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Only the first argument is read; later ones are ignored.
    const std::string path = argc > 1 ? argv[1] : VELMARIS_EXAMPLE_MODEL;

    boost::shared_ptr<EventManager> events = boost::make_shared<EventManager>(true);
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>(events);

    // The scene thread runs; the load changes the scene, so it holds the lock.
    scene->lockScene();
    const bool loaded = velmaris::ply::PlyReader(path).loadScene(scene);
    // Released before the result is looked at, so a failed load gives the lock back too and stop()
    // is called without it.
    scene->unlockScene();
    if (!loaded) {
        std::cerr << "Could not load " << path << "\n";
        // The scene thread already runs at this point, so a failed load has to stop it as well
        // before returning.
        scene->stop();
        return 1;
    }

    std::cout << "Loaded " << path << "\n\nNode tree:\n";
    printNode(scene->getRoot(), "  ");
    std::cout << "\n";

    std::vector<boost::shared_ptr<IGeometry>> geometries;
    scene->getGeometryManager()->getGeometries(geometries);
    // The cast gives a null pointer for a geometry that is not a Mesh, which skips it.
    for (const boost::shared_ptr<IGeometry>& geometry : geometries)
        if (boost::shared_ptr<Mesh> mesh = boost::dynamic_pointer_cast<Mesh>(geometry))
            printMesh(mesh);

    for (unsigned int i = 0; i < scene->getCameraCount(); ++i) {
        boost::shared_ptr<Camera> camera = scene->getCameraAt(i);
        std::cout << "\nCamera " << camera->getID() << " \"" << camera->getName() << "\": z near "
                  << camera->getZNear() << ", z far " << camera->getZFar() << ", y fov " << camera->getYFov() << "\n";
    }
    // Looked up by a fixed ID, not through the cameras listed above, so it prints at most once,
    // after the last of them, and not at all when the scene has no such node.
    if (boost::shared_ptr<Node> cameraNode = scene->getNodeByID("camera_node"))
        std::cout << "  on camera_node at " << vectorText(cameraNode->getTranslation().vector()) << "\n";

    std::cout << "\nScene " << scene->getSceneName() << " (" << scene->getSceneID() << "), meter unit "
              << scene->getMeterUnit() << ", up axis " << scene->getUpAxis() << "\n\n"
              << scene->effectLibraryToString() << "\n"
              << "MaterialLibrary:\n"
              << scene->materialLibraryToString();

    // Comes after the last read of the scene; with the stop in the failure branch, both returns
    // made once the scene exists are covered.
    scene->stop();
    return 0;
}
