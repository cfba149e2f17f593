// A host of the installed package: writes a triangle as PLY, loads it into a
// scene and checks what arrived.
#include "ply/PlyReader.h"
#include "scene/Node.h"
#include "scene/SceneManager.h"

#include <boost/make_shared.hpp>

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string path = std::string(argv[1]) + "/triangle.ply";
    std::ofstream(path) << "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                           "property float z\nelement face 1\nproperty list uchar int vertex_index\nend_header\n"
                           "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    auto scene = boost::make_shared<velmaris::scene::SceneManager>();
    if (!velmaris::ply::PlyReader(path).loadScene(scene)) {
        std::cerr << "load failed\n";
        return 1;
    }
    const bool ok = scene->getRoot()->getChildCount() == 2 && scene->getCameraCount() == 1;
    scene->stop();
    std::cout << (ok ? "consumer: scene loaded\n" : "consumer: unexpected scene\n");
    return ok ? 0 : 1;
}
