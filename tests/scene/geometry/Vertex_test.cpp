/*
 * Covers VertexElement, a semantic with an array of floats, and Vertex, an ordered list of such
 * elements with one per semantic. Setters build an element that takes the place of an earlier one
 * with the same semantic, and getters look it up again. Ownership is the point to watch: a copied
 * element gets its own array, while copied vertices share their elements.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <boost/make_shared.hpp>

#include "scene/geometry/Vertex.h"
#include "scene/geometry/VertexElement.h"

using namespace velmaris::scene;

namespace {

std::vector<float> valuesOf(const boost::shared_ptr<VertexElement>& e)
{
    // A missing element and one without values both give an empty vector, so the pointer or the
    // size has to be checked where the difference matters.
    return e ? std::vector<float>(e->values, e->values + e->size) : std::vector<float>();
}

// An array allocated as the array setters expect; they take it over.
float* array(std::initializer_list<float> v)
{
    float* a = new float[v.size()];
    std::copy(v.begin(), v.end(), a);
    return a;
}

} // namespace

TEST(VertexElement, NewCopiedAndAsHomogeneousVector)
{
    VertexElement fresh;
    EXPECT_EQ(fresh.semantic, VERTEX);
    EXPECT_EQ(fresh.size, 0);
    EXPECT_EQ(fresh.values, nullptr);
    EXPECT_EQ(fresh.toEigenVector(), Eigen::Vector4f(0, 0, 0, 1));

    Vertex v;
    v.setTextCoord(0, 0.5f, 0.25f);
    EXPECT_EQ(v.getTexCoord(0)->toEigenVector(), Eigen::Vector4f(0.5f, 0.25f, 0, 1));
    v.setPosition(std::vector<float>{1, 2, 3, 4, 5});
    // The vector takes the first four of the five values. A shorter element is filled from (0, 0,
    // 0, 1).
    EXPECT_EQ(v.getPosition()->toEigenVector(), Eigen::Vector4f(1, 2, 3, 4));

    VertexElement copy(*v.getPosition());
    VertexElement assigned;
    assigned = copy;
    copy.values[0] = 9;
    EXPECT_EQ(assigned.semantic, POSITION);
    EXPECT_EQ(assigned.size, 5);
    EXPECT_EQ(assigned.values[0], 1.0f);
    EXPECT_EQ(v.getPosition()->values[0], 1.0f);
}

TEST(Vertex, SettersMakeElementsOfTheirSemanticAndSize)
{
    Vertex v;
    // Normals and binormals given as a vector end up with three values: missing ones become 0 and
    // a fourth is cut off. Colours keep the size they are given.
    v.setNormal(std::vector<float>{1, 2});
    EXPECT_EQ(valuesOf(v.getNormal()), (std::vector<float>{1, 2, 0}));
    v.setNormal(std::vector<float>{1, 2, 3, 4});
    EXPECT_EQ(valuesOf(v.getNormal()), (std::vector<float>{1, 2, 3}));
    v.setBinormal(std::vector<float>{});
    EXPECT_EQ(valuesOf(v.getBinormal()), (std::vector<float>{0, 0, 0}));
    v.setTangent(4, 5, 6);
    EXPECT_EQ(valuesOf(v.getTangent()), (std::vector<float>{4, 5, 6}));
    v.setColor(std::vector<float>{0.1f, 0.2f, 0.3f});
    EXPECT_EQ(v.getColor()->size, 3);
    v.setColor(1, 0, 0, 1);
    EXPECT_EQ(valuesOf(v.getColor()), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(v.getElementCount(), 4u);
    EXPECT_EQ(v.getElementAt(4), nullptr);
    EXPECT_EQ(v.getElementAt(0)->semantic, NORMAL);
}

TEST(Vertex, ReplacingKeepsThePlaceInTheList)
{
    Vertex v;
    v.setNormal(0, 0, 1);
    v.setPosition(1, 2, 3);
    v.setColor(1, 1, 1, 1);
    v.setPosition(4, 5);
    ASSERT_EQ(v.getElementCount(), 3u);
    EXPECT_EQ(v.getElementAt(1)->semantic, POSITION);
    EXPECT_EQ(valuesOf(v.getElementAt(1)), (std::vector<float>{4, 5}));

    auto second = boost::make_shared<VertexElement>();
    second->semantic = NORMAL;
    // The flag decides whether an element already there gives way: false leaves the old normal,
    // true puts the new one in. An empty pointer is ignored even with true.
    v.addElement(second, false);
    EXPECT_EQ(v.getElementCount(), 3u);
    EXPECT_EQ(valuesOf(v.getNormal()), (std::vector<float>{0, 0, 1}));
    v.addElement(second, true);
    EXPECT_EQ(v.getNormal(), second);
    v.addElement(boost::shared_ptr<VertexElement>(), true);
    EXPECT_EQ(v.getElementCount(), 3u);
}

TEST(Vertex, TextureSetsMapToTheirSemantics)
{
    Vertex v;
    v.setTextCoord(0, 0.5f);
    EXPECT_EQ(v.getTexCoord(0)->semantic, TEXCOORD);
    // getTexCoord takes a set number or the semantic itself.
    EXPECT_EQ(v.getTexCoord(TEXCOORD), v.getTexCoord(0));
    v.setTextCoord(3, 1, 2, 3);
    EXPECT_EQ(v.getTexCoord(3)->semantic, TEXCOORD3);
    v.setTextCoord(7, 1, 2, 3, 4);
    EXPECT_EQ(v.getTexCoord(TEXCOORD7)->size, 4);
    // Sets run from 0 to 7. Numbers outside, here 8 and -1, fall on INVALID and so share one
    // element.
    v.setTextCoord(8, std::vector<float>{1, 2});
    EXPECT_EQ(v.getElementBySemantic(INVALID)->size, 2);
    EXPECT_EQ(v.getTexCoord(-1), v.getElementBySemantic(INVALID));
    EXPECT_EQ(v.getTexCoord(1), nullptr);
}

// The array forms take the array over; a missing array gives no values.
TEST(Vertex, ArraySettersTakeOverTheCallersRawArray)
{
    // The leak and double-free checks of the sanitizer build see a wrong
    // hand-over of the arrays.
    Vertex v;
    float* position = array({1, 2, 3});
    // The pointer's type picks the overload that takes a size and a raw array.
    void (Vertex::*setPosition)(int, float*) = &Vertex::setPosition;
    (v.*setPosition)(3, position);
    EXPECT_EQ(v.getPosition()->values, position); // kept, not copied
    EXPECT_EQ(valuesOf(v.getPosition()), (std::vector<float>{1, 2, 3}));
    float* uv = array({0.5f, 0.75f});
    void (Vertex::*setTextCoord)(int, int, float*) = &Vertex::setTextCoord;
    (v.*setTextCoord)(1, 2, uv);
    EXPECT_EQ(v.getTexCoord(1)->values, uv);
    EXPECT_EQ(valuesOf(v.getTexCoord(1)), (std::vector<float>{0.5f, 0.75f}));
    v.setPosition(4, array({4, 5, 6, 7})); // the replaced element releases its array
    v.setTextCoord(2, 4, nullptr);
    EXPECT_EQ(v.getTexCoord(2)->size, 0);
    EXPECT_EQ(v.getTexCoord(2)->values, nullptr);
    // A negative size, like the null array above, leaves an element of size 0. The array is handed
    // over all the same, so the test does not free it.
    v.setPosition(-1, array({7}));
    EXPECT_EQ(v.getPosition()->size, 0);
}

TEST(Vertex, PositionVectorAndPrint)
{
    Vertex v;
    v.setPosition(1, 2.5f, -3, 7);
    EXPECT_EQ(v.getPositionVector(), Eigen::Vector3f(1, 2.5f, -3));
    ::testing::internal::CaptureStdout();
    v.print();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "1, 2.5, -3");

    Vertex flat;
    flat.setPosition(1, 2);
    // Coordinates the element lacks read as 0, and so does a vertex without a position.
    EXPECT_EQ(flat.getPositionVector(), Eigen::Vector3f(1, 2, 0));
    EXPECT_EQ(Vertex().getPositionVector(), Eigen::Vector3f(0, 0, 0));
}

TEST(Vertex, CopiesShareElements)
{
    auto source = boost::make_shared<Vertex>();
    source->setPosition(1, 2, 3);
    {
        // Writing 5 through the copy changes the source, since they hold the same element. The end
        // of the block destroys both copies, and the source can still read it.
        auto copy = boost::make_shared<Vertex>(*source);
        copy->getPosition()->values[0] = 5;
        Vertex assigned;
        assigned = *copy;
        EXPECT_EQ(assigned.getPosition(), source->getPosition());
    }
    EXPECT_EQ(source->getPositionVector(), Eigen::Vector3f(5, 2, 3));
}
