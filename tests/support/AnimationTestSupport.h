/*
 * Turns plain vectors of key times, values and interpolation names into scene streams and wires
 * them into a sampler on a clip, so a test can state a channel in one call. The stream builders
 * set count by hand beside the data they fill. Matrix keys go through rows, are joined with concat
 * and reach addChannel with stride 16. The matrix helpers work for column vectors, with the
 * translation in the last column.
 */
#pragma once

// Small builders shared by the key-frame animation tests.

#include <string>
#include <vector>

#include <Eigen/Geometry>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "scene/animation/Animation.h"
#include "scene/Node.h"
#include "scene/animation/Sampler.h"
#include "scene/SceneManager.h"
#include "scene/geometry/Stream.h"

namespace velmaris {
namespace testing {

inline boost::shared_ptr<scene::Stream> timeStream(const std::string& name, const std::vector<float>& times)
{
    auto stream = boost::make_shared<scene::Stream>(name, 1, false);
    stream->params.push_back(std::make_pair("TIME", "float"));
    stream->data = times;
    stream->count = static_cast<int>(times.size());
    return stream;
}

inline boost::shared_ptr<scene::Stream> valueStream(const std::string& name, int stride,
                                                    const std::vector<float>& values)
{
    auto stream = boost::make_shared<scene::Stream>(name, stride, false);
    stream->params.push_back(std::make_pair("VALUE", "float"));
    stream->data = values;
    // Counts whole keys, not floats: 32 values at stride 16 give 2, and 7 values at stride 3 also
    // give 2, leaving the last float uncounted. A stride of 0 gives 0 instead of a division by
    // zero.
    stream->count = stride > 0 ? static_cast<int>(values.size()) / stride : 0;
    return stream;
}

inline boost::shared_ptr<scene::Stream> nameStream(const std::string& name, const std::vector<std::string>& names)
{
    auto stream = boost::make_shared<scene::Stream>(name, 1, false);
    stream->params.push_back(std::make_pair("INTERPOLATION", "Name"));
    stream->names = names;
    stream->count = static_cast<int>(names.size());
    return stream;
}

// A channel on clip with its own sampler: key times, values of the given
// stride, one interpolation name for every key.
inline boost::shared_ptr<scene::Sampler> addChannel(const boost::shared_ptr<scene::Animation>& clip,
                                                    const std::string& target, const std::vector<float>& times,
                                                    int stride, const std::vector<float>& values,
                                                    const std::string& interpolation = "LINEAR")
{
    auto sampler = boost::make_shared<scene::Sampler>(target + "-sampler");
    sampler->addInput("INPUT", timeStream(target + "-input", times));
    sampler->addInput("OUTPUT", valueStream(target + "-output", stride, values));
    sampler->addInput("INTERPOLATION",
                      nameStream(target + "-interpolations", std::vector<std::string>(times.size(), interpolation)));
    clip->addChannel(sampler, target);
    return sampler;
}

// The 16 floats of m, row by row, as key values keep them.
inline std::vector<float> rows(const Eigen::Matrix4f& m)
{
    // Goes element by element because Eigen stores a Matrix4f by columns, so a plain copy of its
    // memory would come out transposed. translation(1, 2, 3) starts 1, 0, 0, 1, 0, 1, 0, 2.
    std::vector<float> out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.push_back(m(r, c));
    return out;
}

inline std::vector<float> concat(std::vector<float> a, const std::vector<float>& b)
{
    // a is the function's own copy, so the caller's vector keeps its length.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Eigen::Matrix4f translation(float x, float y, float z)
{
    Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
    m.block<3, 1>(0, 3) = Eigen::Vector3f(x, y, z);
    return m;
}

inline Eigen::Matrix4f rotationZ(float degrees)
{
    Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
    // AngleAxisf takes radians; 90 degrees turns (1, 0, 0) into (0, 1, 0).
    m.topLeftCorner<3, 3>() = Eigen::AngleAxisf(degrees * 3.14159265358979f / 180.0f, Eigen::Vector3f::UnitZ())
                                  .toRotationMatrix();
    return m;
}

inline boost::shared_ptr<scene::Node> addNode(const boost::shared_ptr<scene::SceneManager>& scene,
                                              const std::string& id)
{
    // Takes no scene lock itself. The ID is set before the node joins the root.
    auto node = boost::make_shared<scene::Node>(scene);
    node->setID(id);
    scene->getRoot()->addNode(node);
    return node;
}

} // namespace testing
} // namespace velmaris
