/*
 * Checks the transformation elements in two parts. A table with one row per element type drives
 * the checks they have in common: the updated flag, which reading clears, and what cloning keeps.
 * The remaining tests cover default values, matrix element access and, above all, rotation, where
 * an axis and an angle in degrees are turned into matrices and recovered from them. Because
 * updated() changes state, the order of calls within a test matters: a test reads the flag once to
 * clear it before the change it wants to observe.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/NodeTestSupport.h"
#include "scene/Node.h"
#include "scene/transform/TransformationLookAt.h"
#include "scene/transform/TransformationMatrix.h"
#include "scene/transform/TransformationRotate.h"
#include "scene/transform/TransformationScale.h"
#include "scene/transform/TransformationSkew.h"
#include "scene/transform/TransformationTranslate.h"

using namespace velmaris::scene;
using velmaris::core::utils::Matrix;
using Vec = velmaris::core::utils::Vector<float, 3>;

namespace {

// One row per element type. The callbacks take the base type and cast down without a check, so
// they must be given an element made by the same row.
struct ElementCase {
    const char* name;
    ITransformation::Type type;
    std::function<boost::shared_ptr<ITransformation>()> make;
    // A value setter, and a write through a getter's reference.
    std::function<void(ITransformation&)> set;
    // Left null where a row has no such write; callers must test it before calling.
    std::function<void(ITransformation&)> writeThroughReference;
};

std::vector<ElementCase> elementCases()
{
    // The lambdas that use these vectors capture them by value, because they are called after this
    // function has returned.
    const Vec a(1, 2, 3), b(4, 5, 6), c(0, 1, 0);
    return {
        {"LookAt", ITransformation::LOOKAT,
         [=] { return boost::shared_ptr<ITransformation>(new TransformationLookAt(a, b, c)); },
         [](ITransformation& t) { static_cast<TransformationLookAt&>(t).setUpAxis(Vec(0, 0, 1)); },
         [](ITransformation& t) { static_cast<TransformationLookAt&>(t).getEyePosition()[0] = 9; }},
        {"Matrix", ITransformation::MATRIX, [] { return boost::shared_ptr<ITransformation>(new TransformationMatrix()); },
         [](ITransformation& t) { static_cast<TransformationMatrix&>(t).setMatrix(Matrix(false)); }, nullptr},
        {"Rotate", ITransformation::ROTATE,
         [] { return boost::shared_ptr<ITransformation>(new TransformationRotate(Vec(0, 0, 1), 30)); },
         [](ITransformation& t) { static_cast<TransformationRotate&>(t).setAngle(45); },
         [](ITransformation& t) { static_cast<TransformationRotate&>(t).getRotationAxis()[1] = 1; }},
        {"Scale", ITransformation::SCALE, [] { return boost::shared_ptr<ITransformation>(new TransformationScale(2, 3, 4)); },
         [](ITransformation& t) { static_cast<TransformationScale&>(t).setScaleY(7); },
         [](ITransformation& t) { static_cast<TransformationScale&>(t).getScale()[0] = 5; }},
        {"Skew", ITransformation::SKEW,
         [=] { return boost::shared_ptr<ITransformation>(new TransformationSkew(10, a, b)); },
         [](ITransformation& t) { static_cast<TransformationSkew&>(t).setAngle(20); },
         [](ITransformation& t) { static_cast<TransformationSkew&>(t).getTranslation()[2] = 1; }},
        {"Translate", ITransformation::TRANSLATE,
         [=] { return boost::shared_ptr<ITransformation>(new TransformationTranslate(a)); },
         [](ITransformation& t) { static_cast<TransformationTranslate&>(t).setTranslation(Vec(0, 0, 0)); },
         [](ITransformation& t) { static_cast<TransformationTranslate&>(t).getTranslation()[0] = 8; }},
    };
}

} // namespace

TEST(TransformationElements, UpdatedFlagReportsEachChangeOnce)
{
    for (const ElementCase& c : elementCases()) {
        SCOPED_TRACE(c.name);
        // A fresh element is needed for each row, since its flag starts raised and the first read
        // below uses that up.
        boost::shared_ptr<ITransformation> t = c.make();
        EXPECT_EQ(t->getType(), c.type);
        EXPECT_TRUE(t->updated()) << "a new element counts as changed";
        EXPECT_FALSE(t->updated()) << "reading clears the flag";
        t->setSid("s1");
        EXPECT_EQ(t->getSid(), "s1");
        EXPECT_FALSE(t->updated()) << "the sid is not a value";
        // The matrix row has no such write, and calling an empty std::function would throw.
        if (c.writeThroughReference) {
            c.writeThroughReference(*t);
            EXPECT_FALSE(t->updated()) << "writes through a getter's reference go unnoticed";
        }
        // The flag is still down after the write through the reference, so the next read reports
        // the setter and nothing earlier.
        c.set(*t);
        EXPECT_TRUE(t->updated());
        EXPECT_FALSE(t->updated());
    }
}

TEST(TransformationElements, CloneDropsTheSidAndAssignmentCarriesIt)
{
    for (const ElementCase& c : elementCases()) {
        SCOPED_TRACE(c.name);
        boost::shared_ptr<ITransformation> t = c.make();
        t->setSid("orig");
        // Nothing has read the flag yet, so the source is still marked as changed and the clone
        // starts out marked too. An updated() call before this line would make both checks below
        // fail.
        boost::shared_ptr<ITransformation> copy = t->clone();
        ASSERT_TRUE(copy);
        EXPECT_NE(copy.get(), t.get());
        EXPECT_EQ(copy->getType(), c.type);
        // The sid identifies one element, so the source keeps "orig" and the clone starts with an
        // empty one.
        EXPECT_EQ(copy->getSid(), "");
        EXPECT_TRUE(copy->updated()) << "the flag is copied";
        EXPECT_TRUE(t->updated()) << "cloning does not read the source's flag";
        EXPECT_FALSE(copy->updated());
    }

    TransformationScale scale(2, 3, 4);
    scale.setSid("s");
    // Despite the equals sign this runs the copy constructor, which drops the sid as clone() does.
    // The assignment to an existing object further down carries it over.
    TransformationScale clone = scale;
    EXPECT_EQ(clone.getType(), ITransformation::SCALE);
    EXPECT_EQ(clone.getSid(), "");
    EXPECT_EQ(clone.getScale(), Vec(2, 3, 4));
    TransformationScale assigned;
    assigned = scale;
    EXPECT_EQ(assigned.getSid(), "s");
    EXPECT_EQ(assigned.getScaleZ(), 4);

    TransformationRotate rotate(Vec(0, 0, 2), 30);
    rotate.setSid("r");
    // clone() returns the base type, so the cast also proves that the copy is a real rotation. The
    // axis of length 2 must come through unchanged, without being normalised on the way.
    auto rotClone = boost::dynamic_pointer_cast<TransformationRotate>(rotate.clone());
    ASSERT_TRUE(rotClone);
    EXPECT_EQ(rotClone->getRotationAxis(), Vec(0, 0, 2));
    EXPECT_EQ(rotClone->getAngle(), 30);
}

TEST(TransformationElements, Defaults)
{
    TransformationMatrix matrix;
    EXPECT_EQ(matrix.getMatrix(), Matrix(true));
    TransformationRotate rotate;
    EXPECT_EQ(rotate.getRotationAxis(), Vec(1, 0, 0));
    EXPECT_EQ(rotate.getAngle(), 0);
    EXPECT_EQ(TransformationScale().getScale(), Vec(1, 1, 1));
    EXPECT_EQ(TransformationTranslate().getTranslation(), Vec(0, 0, 0));
    // The cast gives the null a float pointer type, so the constructor taking sixteen floats is
    // the one chosen.
    TransformationMatrix fromNothing(static_cast<const float*>(nullptr));
    EXPECT_EQ(fromNothing.getMatrix(), Matrix(true)) << "an empty pointer reads as the identity";
    // Sixteen different values, so a swapped or transposed element would show in the comparison.
    const float values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    TransformationMatrix fromFloats(values);
    EXPECT_EQ(fromFloats.getMatrix(), Matrix(values));
    // The setter treats null like the constructor does: the earlier values are replaced by the
    // identity, not kept.
    fromFloats.setMatrix(static_cast<const float*>(nullptr));
    EXPECT_EQ(fromFloats.getMatrix(), Matrix(true));
}

TEST(TransformationRotate, AxisIsNormalisedOnlyBySetRotationAxis)
{
    TransformationRotate rotate(Vec(0, 0, 2), 30);
    EXPECT_EQ(rotate.getRotationAxis(), Vec(0, 0, 2)) << "the constructor stores the axis as given";
    rotate.setRotationAxis(0, 0, 2);
    EXPECT_EQ(rotate.getRotationAxis(), Vec(0, 0, 1));
    // The length of (3, 0, 4) is 5, which gives (0.6, 0, 0.8).
    rotate.setRotationAxis(Vec(3, 0, 4));
    EXPECT_FLOAT_EQ(rotate.getRotationAxis()[0], 0.6f);
    EXPECT_FLOAT_EQ(rotate.getRotationAxis()[2], 0.8f);
    // An axis of length zero has no direction to normalise. It is stored as zeros, not as the NaN
    // that dividing by its length would give.
    rotate.setRotationAxis(0, 0, 0);
    EXPECT_EQ(rotate.getRotationAxis(), Vec(0, 0, 0));
    EXPECT_EQ(rotate.getAngle(), 30);
}

TEST(TransformationMatrix, GetValueReadsElementFourIPlusJ)
{
    // A node's local matrix holds its translation in elements 12 to 14.
    boost::shared_ptr<Node> node(new Node(boost::shared_ptr<SceneManager>()));
    node->setTranslation(Eigen::Translation3f(7, 8, 9));
    // Takes the node's floats in the order Eigen stores them, so element 12 is the x translation,
    // 7.
    TransformationMatrix m(node->getTransformations().data());

    struct Case {
        unsigned i, j;
        float expected;
    } cases[] = {{3, 0, 7}, {3, 1, 8}, {3, 2, 9}, {3, 3, 1}, {0, 0, 1}, {0, 3, 0}, {4, 0, 0}, {0, 4, 0}, {100, 100, 0}};
    // The pair (3, 1) reads element 4 * 3 + 1 = 13, which is 8. The pair (4, 0) would be element
    // 16, one past the end, and gives 0, as does (100, 100).
    for (const Case& c : cases)
        EXPECT_EQ(m.getValue(c.i, c.j), c.expected) << c.i << "," << c.j;
}

namespace {

// The rotation matrix an axis and angle in degrees stand for.
Eigen::Matrix3f fromAxisAngle(const Vec& axis, float degrees)
{
    return velmaris::testing::rotationDeg(degrees, Eigen::Vector3f(axis[0], axis[1], axis[2]));
}

// Widens the rotation to 4x4 and passes Eigen's column-by-column floats, the same layout the tests
// use when they pass a node's own matrix.
Matrix toCoreMatrix(const Eigen::Matrix3f& r)
{
    Eigen::Matrix4f m = velmaris::testing::affine(r);
    return Matrix(m.data());
}

} // namespace

TEST(TransformationRotate, SetFromMatrixGivesAFiniteUnitAxisOverTheWholeRange)
{
    // The ends of the range are the hard cases. The differences between mirrored off-diagonal
    // elements are proportional to the sine of the angle, so they almost vanish at 0.01 degrees
    // and near 180, and are zero at exactly 180. The axis then has to come from somewhere else.
    // The half turns about x, y, z and mixed axes vary which diagonal elements are large.
    struct Case {
        const char* name;
        Eigen::Vector3f axis;
        float degrees;
    } cases[] = {
        {"90 about z", {0, 0, 1}, 90},
        {"30 about x", {1, 0, 0}, 30},
        {"120 about (1,1,1)", {1, 1, 1}, 120},
        {"tiny about y", {0, 1, 0}, 0.01f},
        {"0.5 about (1,2,3)", {1, 2, 3}, 0.5f},
        {"179.9 about (0,1,1)", {0, 1, 1}, 179.9f},
        {"179.999 about (1,-2,0.5)", {1, -2, 0.5f}, 179.999f},
        {"180 about x", {1, 0, 0}, 180},
        {"180 about y", {0, 1, 0}, 180},
        {"180 about z", {0, 0, 1}, 180},
        {"180 about (1,1,0)", {1, 1, 0}, 180},
        {"180 about (-1,2,-3)", {-1, 2, -3}, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Eigen::Matrix3f r = velmaris::testing::rotationDeg(c.degrees, c.axis);
        TransformationRotate rotate;
        // Clears the flag a new element starts with, so the check after setFromMatrix sees that
        // call alone.
        rotate.updated();
        rotate.setFromMatrix(toCoreMatrix(r));
        EXPECT_TRUE(rotate.updated());
        const Vec& axis = rotate.getRotationAxis();
        ASSERT_TRUE(std::isfinite(axis[0]) && std::isfinite(axis[1]) && std::isfinite(axis[2]));
        ASSERT_TRUE(std::isfinite(rotate.getAngle()));
        EXPECT_NEAR(std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]), 1.0f, 1e-4f);
        EXPECT_NEAR(rotate.getAngle(), c.degrees, 0.01f);
        // Compares matrices and not axes, because at 180 degrees an axis and its opposite describe
        // the same rotation and either is a correct answer.
        EXPECT_TRUE(velmaris::testing::near(fromAxisAngle(axis, rotate.getAngle()), r, 1e-4f));
        if (c.degrees > 1 && c.degrees < 179) {
            // Well inside the range the axis keeps its sense, not just its line.
            const Eigen::Vector3f expected = c.axis.normalized();
            EXPECT_TRUE(velmaris::testing::near(Eigen::Vector3f(axis[0], axis[1], axis[2]), expected, 1e-4f));
        }
    }
}

TEST(TransformationRotate, SetFromMatrixOfIdentityAndOfANodesLocalMatrix)
{
    // Starts from a different axis and a non-zero angle, so the expected values must have been
    // written and cannot be left over from the defaults.
    TransformationRotate rotate(Vec(0, 1, 0), 12);
    rotate.setFromMatrix(Matrix(true));
    EXPECT_EQ(rotate.getRotationAxis(), Vec(1, 0, 0));
    EXPECT_EQ(rotate.getAngle(), 0);

    // Rounding may push the trace of a rotation past 3.
    float noisy[16] = {1.0000001f, 0, 0, 0, 0, 1.0000001f, 0, 0, 0, 0, 1.0000001f, 0, 0, 0, 0, 1};
    // The trace is about 3.0000004, so the cosine (trace - 1) / 2 comes out slightly above 1,
    // where acos yields NaN. The result must still be the plain identity answer.
    rotate.setFromMatrix(Matrix(noisy));
    EXPECT_EQ(rotate.getRotationAxis(), Vec(1, 0, 0));
    EXPECT_EQ(rotate.getAngle(), 0);

    boost::shared_ptr<Node> node(new Node(boost::shared_ptr<SceneManager>()));
    node->rotate(velmaris::testing::rotZ(90));
    // The sign of the axis guards the element order: reading the matrix transposed would give the
    // inverse rotation, 90 degrees about negative z.
    rotate.setFromMatrix(Matrix(node->getTransformations().data()));
    EXPECT_NEAR(rotate.getRotationAxis()[0], 0, 1e-6);
    EXPECT_NEAR(rotate.getRotationAxis()[1], 0, 1e-6);
    EXPECT_NEAR(rotate.getRotationAxis()[2], 1, 1e-6);
    EXPECT_NEAR(rotate.getAngle(), 90, 1e-4);
}

TEST(TransformationRotate, RotateByComposesWithTheNegatedAxis)
{
    struct Case {
        const char* name;
        Vec axis;
        float angle;
        Vec byAxis;
        float byAngle;
        Vec expectedAxis;
        float expectedAngle;
    } cases[] = {
        // The given axis is negated, so turning "by" the same axis undoes.
        {"undo part of z", Vec(0, 0, 1), 90, Vec(0, 0, 1), 30, Vec(0, 0, 1), 60},
        {"from nothing", Vec(1, 0, 0), 0, Vec(0, 1, 0), 90, Vec(0, -1, 0), 90},
        {"reverse of z", Vec(0, 0, 1), 30, Vec(0, 0, -1), 60, Vec(0, 0, 1), 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the first row, 90 degrees about z combined with 30 about negative z leaves 60. In the
        // last row, the negated axis is positive z again, so 30 and 60 add up to 90.
        TransformationRotate rotate(c.axis, c.angle);
        // Reads the flag once to clear it, so the later check depends on rotateBy.
        rotate.updated();
        rotate.rotateBy(c.byAxis, c.byAngle);
        EXPECT_TRUE(rotate.updated());
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(rotate.getRotationAxis()[i], c.expectedAxis[i], 1e-5);
        EXPECT_NEAR(rotate.getAngle(), c.expectedAngle, 1e-3);
    }

    // Non-commuting pair: the result is q(axis, angle) * q(-byAxis, byAngle).
    TransformationRotate rotate(Vec(1, 0, 0), 90);
    // Both half angles are 45 degrees, so the product has w = 0.5 and vector part (0.5, 0.5,
    // -0.5): 120 degrees about (1, 1, -1). With the factors swapped, the y part would be negative.
    rotate.rotateBy(Vec(0, 0, 1), 90);
    const Eigen::Matrix3f expected = velmaris::testing::rotX(90) * velmaris::testing::rotZ(-90);
    // Turns the stored axis and angle back into a matrix, so the check does not depend on which
    // equivalent axis and angle pair was chosen.
    EXPECT_TRUE(velmaris::testing::near(fromAxisAngle(rotate.getRotationAxis(), rotate.getAngle()), expected, 1e-5f));
}
