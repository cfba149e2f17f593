#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <boost/shared_ptr.hpp>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

class IGeometry;
class Stream;

// Skinning data of a controller: named streams, the joints inputs "JOINT"
// and "INV_BIND_MATRIX", the vertex-weights inputs "JOINT" and "WEIGHT", and
// per vertex vcount[i] (joint, weight) index pairs in v.
class VELMARIS_SCENE_API Skin {
public:
    explicit Skin(boost::shared_ptr<IGeometry> source);
    virtual ~Skin();

    boost::shared_ptr<IGeometry> getSourceGeometry() const { return source; }

    const std::vector<boost::shared_ptr<Stream>>& getStreams() const { return streams; }
    void setStreams(std::vector<boost::shared_ptr<Stream>> list) { streams = std::move(list); }

    Eigen::Matrix4f getBindShapeMatrix() const { return bindShapeMatrix; }
    void setBindShapeMatrix(Eigen::Matrix4f matrix) { bindShapeMatrix = matrix; }

    // Semantics "JOINT" and "INV_BIND_MATRIX", matched exactly; the stream is
    // looked up by name among getStreams(). Anything else changes nothing.
    void setJointsInput(const std::string& semantic, const std::string& streamName);
    boost::shared_ptr<Stream> getJointsInput(const std::string& semantic) const;
    // The same for the vertex-weights inputs "JOINT" and "WEIGHT".
    void setVertexWeightsInput(const std::string& semantic, const std::string& streamName);
    boost::shared_ptr<Stream> getVertexWeightsInput(const std::string& semantic) const;
    // Makes stream the "WEIGHT" input whether or not the old one is listed
    // (a listed old input is replaced in the list): for a writer of new
    // weight indices, which must be read from the stream they address.
    void useVertexWeightsStream(boost::shared_ptr<Stream> stream);

    const std::vector<std::uint32_t>& getVCount() const { return vcount; }
    void setVCount(std::vector<std::uint32_t> list);
    const std::vector<std::int32_t>& getV() const { return v; }
    void setV(std::vector<std::int32_t> list) { v = std::move(list); }

    // Appends the joint indices and weights of one vertex. Influences that
    // lie outside v or whose weight index lies outside the "WEIGHT" input
    // are left out; a vertex outside vcount has none.
    void getVertexJointsAndWeights(unsigned int vertex, std::vector<int>& joints, std::vector<float>& weights) const;
    // Appends the influences of a new vertex halfway between a and b: every
    // joint of either once, ascending, with the mean of the two weights,
    // scaled to add up to 1 (left as they are when they add up to 0).
    void calculateNewJointsAndWeights(unsigned int a, unsigned int b, std::vector<int>& joints,
                                      std::vector<float>& weights) const;
    // The same from the influences of a and b as getVertexJointsAndWeights
    // gives them, for callers that have read those already.
    static void calculateNewJointsAndWeights(const std::vector<int>& jointsA, const std::vector<float>& weightsA,
                                             const std::vector<int>& jointsB, const std::vector<float>& weightsB,
                                             std::vector<int>& joints, std::vector<float>& weights);
    // "WEIGHT" or "JOINT": when the current vertex-weights input of that
    // semantic is listed in getStreams(), the new stream takes its place there
    // and becomes the input; an input that is not listed is kept.
    void replaceVertexWeightsStream(const std::string& semantic, boost::shared_ptr<Stream> stream);

protected:
    boost::shared_ptr<Stream> getStreamById(const std::string& name) const;

private:
    boost::shared_ptr<IGeometry> source;
    std::vector<boost::shared_ptr<Stream>> streams;
    Eigen::Matrix4f bindShapeMatrix;
    boost::shared_ptr<Stream> jointsJoint;
    boost::shared_ptr<Stream> jointsInvBindMatrix;
    boost::shared_ptr<Stream> weightsJoint;
    boost::shared_ptr<Stream> weightsWeight;
    std::vector<std::uint32_t> vcount;
    std::vector<std::int32_t> v;
    // firstPair[i]: number of pairs of the vertices before i, so that a
    // vertex query does not sum vcount every time.
    std::vector<std::uint64_t> firstPair;
};

} // namespace scene
} // namespace velmaris
