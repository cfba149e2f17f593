/*
 * Builds and looks up the per-semantic values of a single vertex. The setters wrap their input in
 * a new element, either copying the floats or taking over the caller's array, and pass it to
 * addElement with replacement on. Getters scan the same list by semantic, so a missing value comes
 * back as an empty pointer. Going through addElement keeps at most one element per semantic, in
 * order of first insertion.
 */
#include "scene/geometry/Vertex.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>

namespace velmaris {
namespace scene {

namespace {

StreamSemantic texCoordSemantic(int set)
{
    // The number is appended for set 0 too, so that set is looked up as TEXCOORD0, not as the bare
    // TEXCOORD.
    return streamSemanticFromString("TEXCOORD" + std::to_string(set));
}

boost::shared_ptr<VertexElement> makeElement(StreamSemantic semantic, const float* values, int size)
{
    boost::shared_ptr<VertexElement> element(new VertexElement());
    element->semantic = semantic;
    // Without values the element keeps the constructor's null pointer and size 0, so an empty
    // vector's data() is never read.
    if (size > 0) {
        element->values = new float[size];
        std::copy(values, values + size, element->values);
        element->size = size;
    }
    return element;
}

// Takes over values (new[]): the element owns it, or it is released here
// when there is nothing to keep.
boost::shared_ptr<VertexElement> adoptElement(StreamSemantic semantic, int size, float* values)
{
    // Ownership is taken before the element is allocated, so the array is freed even if that
    // allocation throws.
    std::unique_ptr<float[]> owned(values);
    boost::shared_ptr<VertexElement> element(new VertexElement());
    element->semantic = semantic;
    if (owned && size > 0) {
        // release() leaves the element as sole owner; using get() here would delete the array
        // twice. When this branch is skipped, the array is freed on return.
        element->values = owned.release();
        element->size = size;
    }
    return element;
}

// Three values, missing ones 0, further ones ignored.
boost::shared_ptr<VertexElement> makeTriple(StreamSemantic semantic, const std::vector<float>& values)
{
    // The result has size 3 whatever the input: {1, 2} gives (1, 2, 0), and an empty vector gives
    // (0, 0, 0).
    float v[3] = {0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < values.size() && i < 3; ++i)
        v[i] = values[i];
    return makeElement(semantic, v, 3);
}

} // namespace

Vertex::Vertex() = default;
Vertex::~Vertex() = default;

// Stores the pointer itself, not a copy of the element, so later changes through the caller's
// pointer show up in the vertex. An empty pointer is ignored.
void Vertex::addElement(boost::shared_ptr<VertexElement> element, bool replace)
{
    if (!element)
        return;
    for (auto& present : elements) {
        if (present && present->semantic == element->semantic) {
            // Only this vertex's slot is redirected. Vertex copies that shared the old element
            // keep it, and the indices of the other elements do not move.
            if (replace)
                present = element;
            return;
        }
    }
    elements.push_back(element);
}

unsigned int Vertex::getElementCount()
{
    return static_cast<unsigned int>(elements.size());
}

boost::shared_ptr<VertexElement> Vertex::getElementAt(unsigned int index)
{
    return index < elements.size() ? elements[index] : boost::shared_ptr<VertexElement>();
}

// The result is the stored element, so writing to its values also changes every vertex copy that
// shares it.
boost::shared_ptr<VertexElement> Vertex::getElementBySemantic(StreamSemantic semantic)
{
    for (const auto& element : elements)
        if (element && element->semantic == semantic)
            return element;
    return boost::shared_ptr<VertexElement>();
}

boost::shared_ptr<VertexElement> Vertex::getPosition() { return getElementBySemantic(POSITION); }
boost::shared_ptr<VertexElement> Vertex::getColor() { return getElementBySemantic(COLOR); }
boost::shared_ptr<VertexElement> Vertex::getNormal() { return getElementBySemantic(NORMAL); }
boost::shared_ptr<VertexElement> Vertex::getBinormal() { return getElementBySemantic(BINORMAL); }
boost::shared_ptr<VertexElement> Vertex::getTangent() { return getElementBySemantic(TANGENT); }
boost::shared_ptr<VertexElement> Vertex::getTexCoord(int set) { return getElementBySemantic(texCoordSemantic(set)); }
boost::shared_ptr<VertexElement> Vertex::getTexCoord(StreamSemantic semantic)
{
    return getElementBySemantic(semantic);
}

// A position of (5, 6) yields (5, 6, 0). A fourth component is left out, and nothing is divided by
// it.
Eigen::Matrix<float, 3, 1> Vertex::getPositionVector()
{
    Eigen::Matrix<float, 3, 1> p(0.0f, 0.0f, 0.0f);
    boost::shared_ptr<VertexElement> position = getPosition();
    // An element can exist without values, so both pointers are checked.
    if (position && position->values)
        for (int i = 0; i < std::min(position->size, 3); ++i)
            p[i] = position->values[i];
    return p;
}

void Vertex::print()
{
    const Eigen::Matrix<float, 3, 1> p = getPositionVector();
    std::cout << p[0] << ", " << p[1] << ", " << p[2];
}

void Vertex::setPosition(int size, float* values)
{
    // With a size below 1 an existing position is still replaced, so getPosition() then returns an
    // element whose values pointer is null.
    addElement(adoptElement(POSITION, size, values), true);
}

void Vertex::setPosition(float x, float y)
{
    // Two components are stored as size 2, not padded to three.
    const float v[] = {x, y};
    addElement(makeElement(POSITION, v, 2), true);
}

void Vertex::setPosition(float x, float y, float z)
{
    const float v[] = {x, y, z};
    addElement(makeElement(POSITION, v, 3), true);
}

void Vertex::setPosition(float x, float y, float z, float w)
{
    const float v[] = {x, y, z, w};
    addElement(makeElement(POSITION, v, 4), true);
}

void Vertex::setPosition(std::vector<float> values)
{
    addElement(makeElement(POSITION, values.data(), static_cast<int>(values.size())), true);
}

void Vertex::setColor(float r, float g, float b, float a)
{
    const float v[] = {r, g, b, a};
    addElement(makeElement(COLOR, v, 4), true);
}

void Vertex::setColor(std::vector<float> values)
{
    addElement(makeElement(COLOR, values.data(), static_cast<int>(values.size())), true);
}

// Goes through the vector form, so padding and replacement are handled in one place.
void Vertex::setNormal(float x, float y, float z) { setNormal(std::vector<float>{x, y, z}); }
void Vertex::setNormal(std::vector<float> values) { addElement(makeTriple(NORMAL, values), true); }
void Vertex::setBinormal(float x, float y, float z) { setBinormal(std::vector<float>{x, y, z}); }
void Vertex::setBinormal(std::vector<float> values) { addElement(makeTriple(BINORMAL, values), true); }
void Vertex::setTangent(float x, float y, float z) { setTangent(std::vector<float>{x, y, z}); }
void Vertex::setTangent(std::vector<float> values) { addElement(makeTriple(TANGENT, values), true); }

void Vertex::setTextCoord(int set, int size, float* values)
{
    addElement(adoptElement(texCoordSemantic(set), size, values), true);
}

// Unlike normals, texture coordinates keep the number of components given: one value here makes an
// element of size 1.
void Vertex::setTextCoord(int set, float u) { setTextCoord(set, std::vector<float>{u}); }
void Vertex::setTextCoord(int set, float u, float v) { setTextCoord(set, std::vector<float>{u, v}); }
void Vertex::setTextCoord(int set, float u, float v, float w) { setTextCoord(set, std::vector<float>{u, v, w}); }
void Vertex::setTextCoord(int set, float u, float v, float w, float q)
{
    setTextCoord(set, std::vector<float>{u, v, w, q});
}

void Vertex::setTextCoord(int set, std::vector<float> values)
{
    addElement(makeElement(texCoordSemantic(set), values.data(), static_cast<int>(values.size())), true);
}

} // namespace scene
} // namespace velmaris
