#pragma once

#include <vector>

#include <Eigen/Core>
#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/geometry/StreamSemantic.h"
#include "scene/geometry/VertexElement.h"

namespace velmaris {
namespace scene {

// One corner of a face: copies of its values, one element per semantic.
// Copies of a vertex share its element objects.
class VELMARIS_SCENE_API Vertex {
public:
    Vertex();
    Vertex(const Vertex&) = default;
    Vertex& operator=(const Vertex&) = default;
    virtual ~Vertex();

    // An element of the same semantic is replaced in its place when `replace`
    // is true, else the new one is dropped; otherwise it is appended.
    void addElement(boost::shared_ptr<VertexElement> element, bool replace);
    unsigned int getElementCount();
    boost::shared_ptr<VertexElement> getElementAt(unsigned int index);
    boost::shared_ptr<VertexElement> getElementBySemantic(StreamSemantic semantic);

    boost::shared_ptr<VertexElement> getPosition();
    boost::shared_ptr<VertexElement> getColor();
    boost::shared_ptr<VertexElement> getNormal();
    boost::shared_ptr<VertexElement> getBinormal();
    boost::shared_ptr<VertexElement> getTangent();
    // Set 0 is TEXCOORD, 1 to 7 TEXCOORD1 to TEXCOORD7, any other INVALID.
    boost::shared_ptr<VertexElement> getTexCoord(int set);
    boost::shared_ptr<VertexElement> getTexCoord(StreamSemantic semantic);

    // The first three position values; components the vertex lacks are 0.
    Eigen::Matrix<float, 3, 1> getPositionVector();
    // "x, y, z" of the position to standard output, without a line end.
    void print();

    // The array forms take over `values`: an array of `size` floats allocated
    // with new[], which the element releases; the caller must not delete or
    // use it afterwards. A size below 1 or an empty pointer gives an element
    // without values (a given array is then released at once).
    void setPosition(int size, float* values);
    void setPosition(float x, float y);
    void setPosition(float x, float y, float z);
    void setPosition(float x, float y, float z, float w);
    void setPosition(std::vector<float> values);
    void setColor(float r, float g, float b, float a);
    void setColor(std::vector<float> values);
    // The vector forms of the three below take three values, missing ones 0.
    void setNormal(float x, float y, float z);
    void setNormal(std::vector<float> values);
    void setBinormal(float x, float y, float z);
    void setBinormal(std::vector<float> values);
    void setTangent(float x, float y, float z);
    void setTangent(std::vector<float> values);
    void setTextCoord(int set, int size, float* values);
    void setTextCoord(int set, float u);
    void setTextCoord(int set, float u, float v);
    void setTextCoord(int set, float u, float v, float w);
    void setTextCoord(int set, float u, float v, float w, float q);
    void setTextCoord(int set, std::vector<float> values);

    std::vector<boost::shared_ptr<VertexElement>> elements;
};

} // namespace scene
} // namespace velmaris
