#include "scene/geometry/Polygon.h"

#include <iostream>

#include "scene/geometry/Ray.h"

namespace velmaris {
namespace scene {

Polygon::Polygon() = default;
Polygon::~Polygon() = default;

Eigen::Matrix<float, 3, 1> Polygon::getFaceNormal()
{
    std::cout << "Polygon::getFaceNormal() not implemented yet!" << std::endl;
    return Eigen::Matrix<float, 3, 1>(0.0f, 0.0f, 0.0f);
}

void Polygon::applyTransform(const Eigen::Matrix<float, 4, 4>&)
{
    std::cout << "Polygon::applyTransform() not implemented yet!" << std::endl;
}

std::vector<boost::shared_ptr<Vertex>> Polygon::getVertexArray()
{
    return vertices;
}

bool Polygon::intersects(Eigen::Matrix<float, 3, 1>, Eigen::Matrix<float, 3, 1>)
{
    std::cout << "Polygon::intersects() not implemented yet!" << std::endl;
    return false;
}

bool Polygon::intersects(boost::shared_ptr<Ray>)
{
    std::cout << "Polygon::intersects() not implemented yet!" << std::endl;
    return false;
}

void Polygon::addVertex(boost::shared_ptr<Vertex> vertex)
{
    if (vertex)
        vertices.push_back(vertex);
}

boost::shared_ptr<Vertex> Polygon::getVertexAt(unsigned int index)
{
    return index < vertices.size() ? vertices[index] : boost::shared_ptr<Vertex>();
}

unsigned int Polygon::getVertexCount()
{
    return static_cast<unsigned int>(vertices.size());
}

std::vector<boost::shared_ptr<Vertex>> Polygon::getVertices()
{
    return vertices;
}

void Polygon::print() {}

} // namespace scene
} // namespace velmaris
