/*
 * Gives tests a geometry with known bounds, matrices built from angles in degrees, and a tolerant
 * matrix comparison. The box's corners are fixed at construction, and its mesh operations do
 * nothing. Rotations feed affine, which adds the translation, and near checks a result inside
 * EXPECT_TRUE, printing both matrices when they differ.
 */
#pragma once

// Shared by the node, transformation and scene-tree tests: a box geometry
// of the test's own, rotation helpers, and a scene with a recorded event
// manager.

#include <cmath>
#include <string>

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include "core/event/EventManager.h"
#include "scene/geometry/IGeometry.h"
#include "scene/SceneManager.h"

namespace velmaris {
namespace testing {

// A geometry that is only a bounding box.
class BoxGeometry : public scene::IGeometry {
public:
    BoxGeometry(Eigen::Vector3f min, Eigen::Vector3f max, Type type = MESH) : min(min), max(max), type(type) {}
    ~BoxGeometry() = default;

    std::string getID() override { return id; }
    void setID(std::string value) override { id = value; }
    std::string getName() override { return name; }
    void setName(std::string value) override { name = value; }
    void setType(Type value) override { type = value; }
    Type getType() override { return type; }
    void print() override {}
    // The copy takes over the id and name too, so original and clone share an ID until setID is
    // called on one.
    boost::shared_ptr<scene::IGeometry> clone() override { return boost::make_shared<BoxGeometry>(*this); }
    // Corners (0, 0, 0) and (2, 4, 6) give (1, 2, 3).
    Eigen::Vector3f getBVCenter() override { return (min + max) * 0.5f; }
    Eigen::Vector3f getBVMin() override { return min; }
    Eigen::Vector3f getBVMax() override { return max; }
    void recalculateVertexNormals() override {}
    void subDivide(boost::shared_ptr<scene::Controller>) override {}

private:
    // Boxes all start with this ID; a test that tells them apart by ID must set its own.
    std::string id = "box";
    std::string name;
    Eigen::Vector3f min, max;
    Type type;
};

inline boost::shared_ptr<BoxGeometry> box(Eigen::Vector3f min, Eigen::Vector3f max)
{
    return boost::make_shared<BoxGeometry>(min, max);
}

inline Eigen::Matrix3f rotationDeg(float degrees, Eigen::Vector3f axis)
{
    // AngleAxisf needs a unit axis, so (0, 0, 2) works like (0, 0, 1).
    return Eigen::AngleAxisf(degrees * 3.14159265358979f / 180.0f, axis.normalized()).toRotationMatrix();
}

inline Eigen::Matrix3f rotZ(float degrees)
{
    return rotationDeg(degrees, Eigen::Vector3f::UnitZ());
}

inline Eigen::Matrix3f rotX(float degrees)
{
    return rotationDeg(degrees, Eigen::Vector3f::UnitX());
}

inline Eigen::Matrix4f affine(const Eigen::Matrix3f& linear, Eigen::Vector3f t = Eigen::Vector3f::Zero())
{
    // The bottom row stays 0, 0, 0, 1, so a point p maps to linear * p + t: rotZ(90) with t (5, 0,
    // 0) takes (1, 0, 0) to (5, 1, 0).
    Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
    m.topLeftCorner<3, 3>() = linear;
    m.block<3, 1>(0, 3) = t;
    return m;
}

template <typename A, typename B>
::testing::AssertionResult near(const A& actual, const B& expected, float tolerance = 1e-5f)
{
    // Shapes are compared first, since Eigen may not subtract matrices of different sizes. The
    // tolerance is absolute and applies to the largest single difference.
    if (actual.rows() == expected.rows() && actual.cols() == expected.cols() &&
        (actual - expected).cwiseAbs().maxCoeff() <= tolerance)
        return ::testing::AssertionSuccess();
    Eigen::IOFormat fmt(6, 0, ", ", "; ", "", "", "[", "]");
    return ::testing::AssertionFailure() << "actual " << actual.format(fmt) << " expected " << expected.format(fmt);
}

// A scene whose events are delivered synchronously.
struct SceneFixture {
    // Must stay declared before scene, whose initializer uses it; members are initialized in
    // declaration order.
    boost::shared_ptr<core::event::EventManager> events = boost::make_shared<core::event::EventManager>(false);
    boost::shared_ptr<scene::SceneManager> scene = boost::make_shared<scene::SceneManager>(events);
};

} // namespace testing
} // namespace velmaris
