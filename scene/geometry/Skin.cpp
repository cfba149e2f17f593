#include "scene/geometry/Skin.h"

#include <algorithm>

#include "scene/geometry/IGeometry.h"
#include "scene/geometry/Stream.h"

namespace velmaris {
namespace scene {

Skin::Skin(boost::shared_ptr<IGeometry> source)
    : source(std::move(source)), bindShapeMatrix(Eigen::Matrix4f::Identity())
{
}

Skin::~Skin() = default;

boost::shared_ptr<Stream> Skin::getStreamById(const std::string& name) const
{
    for (const boost::shared_ptr<Stream>& stream : streams) {
        if (stream && stream->name == name)
            return stream;
    }
    return boost::shared_ptr<Stream>();
}

void Skin::setJointsInput(const std::string& semantic, const std::string& streamName)
{
    boost::shared_ptr<Stream> stream = getStreamById(streamName);
    if (!stream)
        return;
    if (semantic == "JOINT")
        jointsJoint = stream;
    else if (semantic == "INV_BIND_MATRIX")
        jointsInvBindMatrix = stream;
}

boost::shared_ptr<Stream> Skin::getJointsInput(const std::string& semantic) const
{
    if (semantic == "JOINT")
        return jointsJoint;
    if (semantic == "INV_BIND_MATRIX")
        return jointsInvBindMatrix;
    return boost::shared_ptr<Stream>();
}

void Skin::setVertexWeightsInput(const std::string& semantic, const std::string& streamName)
{
    boost::shared_ptr<Stream> stream = getStreamById(streamName);
    if (!stream)
        return;
    if (semantic == "JOINT")
        weightsJoint = stream;
    else if (semantic == "WEIGHT")
        weightsWeight = stream;
}

boost::shared_ptr<Stream> Skin::getVertexWeightsInput(const std::string& semantic) const
{
    if (semantic == "JOINT")
        return weightsJoint;
    if (semantic == "WEIGHT")
        return weightsWeight;
    return boost::shared_ptr<Stream>();
}

void Skin::setVCount(std::vector<std::uint32_t> list)
{
    vcount = std::move(list);
    firstPair.resize(vcount.size());
    std::uint64_t pairs = 0;
    for (std::size_t i = 0; i < vcount.size(); ++i) {
        firstPair[i] = pairs;
        pairs += vcount[i];
    }
}

void Skin::getVertexJointsAndWeights(unsigned int vertex, std::vector<int>& joints,
                                     std::vector<float>& weights) const
{
    if (vertex >= vcount.size() || !weightsWeight)
        return;
    const std::vector<float>& values = weightsWeight->data;
    const std::uint64_t first = firstPair[vertex] * 2;
    for (std::uint64_t m = 0; m < vcount[vertex]; ++m) {
        const std::uint64_t pair = first + m * 2;
        if (pair + 1 >= v.size())
            break;
        const std::int32_t weightIndex = v[pair + 1];
        if (weightIndex < 0 || static_cast<std::size_t>(weightIndex) >= values.size())
            continue;
        joints.push_back(v[pair]);
        weights.push_back(values[weightIndex]);
    }
}

void Skin::calculateNewJointsAndWeights(unsigned int a, unsigned int b, std::vector<int>& joints,
                                        std::vector<float>& weights) const
{
    std::vector<int> jointsA, jointsB;
    std::vector<float> weightsA, weightsB;
    getVertexJointsAndWeights(a, jointsA, weightsA);
    getVertexJointsAndWeights(b, jointsB, weightsB);
    calculateNewJointsAndWeights(jointsA, weightsA, jointsB, weightsB, joints, weights);
}

void Skin::calculateNewJointsAndWeights(const std::vector<int>& jointsA, const std::vector<float>& weightsA,
                                        const std::vector<int>& jointsB, const std::vector<float>& weightsB,
                                        std::vector<int>& joints, std::vector<float>& weights)
{
    std::vector<int> all(jointsA);
    all.insert(all.end(), jointsB.begin(), jointsB.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());

    const std::size_t firstNew = weights.size();
    float sum = 0.0f;
    for (int joint : all) {
        auto inA = std::find(jointsA.begin(), jointsA.end(), joint);
        auto inB = std::find(jointsB.begin(), jointsB.end(), joint);
        float weight;
        if (inA != jointsA.end() && inB != jointsB.end())
            weight = (weightsA[inA - jointsA.begin()] + weightsB[inB - jointsB.begin()]) * 0.5f;
        else if (inA != jointsA.end())
            weight = weightsA[inA - jointsA.begin()] * 0.5f;
        else
            weight = weightsB[inB - jointsB.begin()] * 0.5f;
        joints.push_back(joint);
        weights.push_back(weight);
        sum += weight;
    }
    // Influences that all weigh 0 stay 0 rather than becoming 0 / 0.
    if (sum != 0.0f) {
        for (std::size_t i = firstNew; i < weights.size(); ++i)
            weights[i] /= sum;
    }
}

void Skin::useVertexWeightsStream(boost::shared_ptr<Stream> stream)
{
    if (!stream)
        return;
    auto listed = std::find(streams.begin(), streams.end(), weightsWeight);
    if (weightsWeight && listed != streams.end())
        *listed = stream;
    weightsWeight = stream;
}

void Skin::replaceVertexWeightsStream(const std::string& semantic, boost::shared_ptr<Stream> stream)
{
    if (!stream)
        return;
    if (semantic == "WEIGHT") {
        auto listed = std::find(streams.begin(), streams.end(), weightsWeight);
        if (weightsWeight && listed != streams.end()) {
            *listed = stream;
            weightsWeight = stream;
        }
    } else if (semantic == "JOINT") {
        auto listed = std::find(streams.begin(), streams.end(), weightsJoint);
        if (weightsJoint && listed != streams.end()) {
            *listed = stream;
            weightsJoint = stream;
        }
    }
}

} // namespace scene
} // namespace velmaris
