/*
 * Checks how a skin resolves its inputs, reads the influences of a vertex, blends two vertices and
 * swaps a weight stream, and which source geometry a controller reports. A skin holds a list of
 * streams, and its inputs are picked from that list by name, so the tests set the streams first.
 * Influences are stored as a count per vertex plus one flat list of pairs, each a joint index
 * followed by an index into the "WEIGHT" stream. The queries append to the caller's lists, which
 * is why some tests clear them between calls.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scene/geometry/Controller.h"
#include "scene/geometry/Mesh.h"
#include "scene/geometry/Morph.h"
#include "scene/geometry/Skin.h"
#include "scene/geometry/Stream.h"

using namespace velmaris::scene;
using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::IsEmpty;

namespace {

// Fills only the names, so the stream has no float values and its count stays 0.
boost::shared_ptr<Stream> namedStream(const std::string& name, std::vector<std::string> names = {})
{
    boost::shared_ptr<Stream> stream(new Stream(name, 1, true));
    stream->names = std::move(names);
    return stream;
}

// The stream keeps duplicates so that value i stays at index i. With folding, {0.5, 0.5} would
// shrink to one entry and weight index 1 would point past the end.
boost::shared_ptr<Stream> weightStream(const std::string& name, const std::vector<float>& values)
{
    boost::shared_ptr<Stream> stream(new Stream(name, 1, true));
    for (float value : values)
        stream->insertValue(1, &value);
    return stream;
}

// A skin with the weight stream "w" as its "WEIGHT" input.
boost::shared_ptr<Skin> skinWithWeights(const std::vector<float>& values)
{
    boost::shared_ptr<Skin> skin(new Skin(boost::shared_ptr<IGeometry>()));
    // The streams have to be in place before the input is set: the name "w" is looked up among
    // them, and an unknown name leaves the input empty.
    skin->setStreams({weightStream("w", values)});
    skin->setVertexWeightsInput("WEIGHT", "w");
    return skin;
}

} // namespace

TEST(ControllerTest, SourceGeometryComesFromTheSkinFirstThenTheMorph)
{
    boost::shared_ptr<Mesh> skinned(new Mesh("skinned", ""));
    boost::shared_ptr<Mesh> morphed(new Mesh("morphed", ""));
    Controller controller("c1", "name1");
    EXPECT_EQ(controller.getID(), "c1");
    EXPECT_EQ(controller.getName(), "name1");
    EXPECT_FALSE(controller.getSourceGeometry());

    // The morph is set first and never removed, so the second check shows that a skin takes
    // precedence over a morph that is still there.
    controller.setMorph(boost::shared_ptr<Morph>(new Morph(morphed)));
    EXPECT_EQ(controller.getSourceGeometry(), morphed);
    controller.setSkin(boost::shared_ptr<Skin>(new Skin(skinned)));
    EXPECT_EQ(controller.getSourceGeometry(), skinned);
}

TEST(SkinTest, InputsAreMatchedExactlyByTheirSemanticAndStreamName)
{
    Skin skin{boost::shared_ptr<IGeometry>()};
    boost::shared_ptr<Stream> names = namedStream("names", {"a", "b"});
    boost::shared_ptr<Stream> matrices = namedStream("matrices");
    boost::shared_ptr<Stream> weights = namedStream("weights");
    skin.setStreams({names, matrices, weights});
    EXPECT_TRUE(skin.getBindShapeMatrix().isIdentity());

    skin.setJointsInput("JOINT", "names");
    skin.setJointsInput("INV_BIND_MATRIX", "matrices");
    skin.setVertexWeightsInput("JOINT", "names");
    skin.setVertexWeightsInput("WEIGHT", "weights");
    EXPECT_EQ(skin.getJointsInput("JOINT"), names);
    EXPECT_EQ(skin.getJointsInput("INV_BIND_MATRIX"), matrices);
    EXPECT_EQ(skin.getVertexWeightsInput("JOINT"), names);
    EXPECT_EQ(skin.getVertexWeightsInput("WEIGHT"), weights);

    // The two groups of inputs take different semantics: the joints know "JOINT" and
    // "INV_BIND_MATRIX", the vertex weights "JOINT" and "WEIGHT". A semantic of the other group
    // gives null, as does one in lower case.
    EXPECT_FALSE(skin.getJointsInput("joint"));
    EXPECT_FALSE(skin.getJointsInput("WEIGHT"));
    EXPECT_FALSE(skin.getVertexWeightsInput("INV_BIND_MATRIX"));

    // Unknown stream names, unknown semantics and names differing in case
    // change nothing.
    skin.setJointsInput("JOINT", "nothing");
    skin.setJointsInput("JOINT", "Names");
    skin.setJointsInput("WEIGHT", "weights");
    skin.setVertexWeightsInput("weight", "names");
    // The inputs set earlier survive the failed calls; a name that is not found does not reset an
    // input to null.
    EXPECT_EQ(skin.getJointsInput("JOINT"), names);
    EXPECT_EQ(skin.getVertexWeightsInput("WEIGHT"), weights);
}

TEST(SkinTest, VertexQueriesReadThePairsOfTheirOwnVertex)
{
    boost::shared_ptr<Skin> skin = skinWithWeights({0.25f, 0.75f, 1.0f});
    // A vertex's pairs start after those of all vertices before it. Vertex 2 starts at pair 2 + 0
    // = 2, which is entry 4 of the flat list: joint 9 with weight index 2, so 1.0.
    skin->setVCount({2, 0, 1});
    skin->setV({4, 0, 7, 1, /* vertex 2 */ 9, 2});

    std::vector<int> joints;
    std::vector<float> weights;
    skin->getVertexJointsAndWeights(0, joints, weights);
    EXPECT_THAT(joints, ElementsAre(4, 7));
    EXPECT_THAT(weights, ElementsAre(0.25f, 0.75f));

    // Appends without clearing; a vertex without influences adds nothing.
    skin->getVertexJointsAndWeights(1, joints, weights);
    skin->getVertexJointsAndWeights(2, joints, weights);
    EXPECT_THAT(joints, ElementsAre(4, 7, 9));
    EXPECT_THAT(weights, ElementsAre(0.25f, 0.75f, 1.0f));

    // The lists given later replace the old ones.
    skin->setVCount({1, 1});
    skin->setV({3, 2, 5, 0});
    joints.clear();
    weights.clear();
    // With the new counts vertex 1 starts at pair 1, entry 2 of the list: joint 5 with weight
    // index 0. An offset left over from the old counts, where vertex 1 started at pair 2, would
    // miss it.
    skin->getVertexJointsAndWeights(1, joints, weights);
    EXPECT_THAT(joints, ElementsAre(5));
    EXPECT_THAT(weights, ElementsAre(0.25f));
}

TEST(SkinTest, VertexQueriesStayInsideTheirLists)
{
    // The field what labels a failing row, and joints holds the joints that must still be read.
    struct Case {
        const char* what;
        std::vector<std::uint32_t> vcount;
        std::vector<std::int32_t> v;
        unsigned int vertex;
        std::vector<int> joints;
    };
    // In the second row vertex 1 starts at entry 2 and claims three pairs, but only (5, 1) is
    // complete; the lone 6 has no weight index and is not read. In the last two rows a weight
    // index of 9 or -1 drops just its own pair, and the other pair of the vertex is still read.
    const std::vector<Case> cases = {
        {"vertex past vcount", {1}, {2, 0}, 1, {}},
        {"pairs past the end of v", {1, 3}, {2, 0, 5, 1, 6}, 1, {5}},
        {"weight index past the weight stream", {2}, {2, 0, 3, 9}, 0, {2}},
        {"negative weight index", {2}, {2, -1, 3, 1}, 0, {3}},
    };
    for (const Case& c : cases) {
        boost::shared_ptr<Skin> skin = skinWithWeights({0.5f, 0.5f});
        skin->setVCount(c.vcount);
        skin->setV(c.v);
        std::vector<int> joints;
        std::vector<float> weights;
        skin->getVertexJointsAndWeights(c.vertex, joints, weights);
        EXPECT_EQ(joints, c.joints) << c.what;
        // A joint and its weight are added together or not at all, so the two lists stay parallel
        // even when a pair is dropped.
        EXPECT_EQ(weights.size(), joints.size()) << c.what;
    }

    // Without a "WEIGHT" input no weight can be read.
    Skin skin{boost::shared_ptr<IGeometry>()};
    skin.setVCount({1});
    skin.setV({2, 0});
    std::vector<int> joints;
    std::vector<float> weights;
    skin.getVertexJointsAndWeights(0, joints, weights);
    // The blend is asked for on the same skin and finds no influences either, so both lists are
    // still empty after the two calls.
    skin.calculateNewJointsAndWeights(0, 0, joints, weights);
    EXPECT_THAT(joints, IsEmpty());
    EXPECT_THAT(weights, IsEmpty());
}

TEST(SkinTest, BlendTakesEveryJointOnceWithTheMeanWeightNormalised)
{
    boost::shared_ptr<Skin> skin = skinWithWeights({0.6f, 0.4f, 0.5f, 1.0f});
    // vertex 0: joints 1, 3 (0.6, 0.4); vertex 1: joints 3, 4 (0.5, 0.5);
    // vertex 2: joint 2 (1.0); vertex 3: joint 5 (1.0)
    skin->setVCount({2, 2, 1, 1});
    skin->setV({1, 0, 3, 1, 3, 2, 4, 2, 2, 3, 5, 3});

    std::vector<int> joints;
    std::vector<float> weights;
    // Joint 3 belongs to both vertices, so its mean is (0.4 + 0.5) / 2 = 0.45. Joints 1 and 4
    // count as 0 in the vertex that lacks them, giving 0.6 / 2 = 0.3 and 0.5 / 2 = 0.25. The sum
    // is already 1, so normalising changes nothing.
    skin->calculateNewJointsAndWeights(0, 1, joints, weights);
    EXPECT_THAT(joints, ElementsAre(1, 3, 4));
    EXPECT_THAT(weights, ElementsAre(FloatEq(0.3f), FloatEq(0.45f), FloatEq(0.25f)));

    joints.clear();
    weights.clear();
    // The vertices are passed with the higher joint first, yet the joints come out in ascending
    // order, each with its weight beside it.
    skin->calculateNewJointsAndWeights(3, 2, joints, weights);
    EXPECT_THAT(joints, ElementsAre(2, 5));
    EXPECT_THAT(weights, ElementsAre(FloatEq(0.5f), FloatEq(0.5f)));
}

TEST(SkinTest, BlendOfWeightlessInfluencesStaysZero)
{
    boost::shared_ptr<Skin> skin = skinWithWeights({0.0f});
    skin->setVCount({1, 1, 0});
    skin->setV({1, 0, 2, 0});

    std::vector<int> joints;
    std::vector<float> weights;
    // The means add up to 0, so normalising by the sum would divide by zero and give NaN. The
    // joints are kept and their weights stay 0.
    skin->calculateNewJointsAndWeights(0, 1, joints, weights);
    EXPECT_THAT(joints, ElementsAre(1, 2));
    EXPECT_THAT(weights, ElementsAre(0.0f, 0.0f));

    // Two vertices without influences blend to none.
    joints.clear();
    weights.clear();
    skin->calculateNewJointsAndWeights(2, 2, joints, weights);
    EXPECT_THAT(joints, IsEmpty());
}

TEST(SkinTest, ReplacingAVertexWeightsStreamSwapsOnlyAListedInput)
{
    boost::shared_ptr<Stream> listed = weightStream("w", {0.1f});
    boost::shared_ptr<Stream> names = namedStream("j", {"a"});
    boost::shared_ptr<Stream> replacement = weightStream("new", {0.9f});
    Skin skin{boost::shared_ptr<IGeometry>()};
    skin.setStreams({names, listed});
    skin.setVertexWeightsInput("WEIGHT", "w");
    skin.setVertexWeightsInput("JOINT", "j");
    skin.setVCount({1});
    skin.setV({0, 0});

    // A null replacement is ignored, and so is a semantic that is not one of the vertex weight
    // inputs.
    skin.replaceVertexWeightsStream("WEIGHT", boost::shared_ptr<Stream>());
    skin.replaceVertexWeightsStream("INV_BIND_MATRIX", replacement);
    EXPECT_EQ(skin.getVertexWeightsInput("WEIGHT"), listed);

    skin.replaceVertexWeightsStream("WEIGHT", replacement);
    EXPECT_EQ(skin.getVertexWeightsInput("WEIGHT"), replacement);
    // The new stream takes the list position of the one it replaces, and the other entries do not
    // move.
    EXPECT_THAT(skin.getStreams(), ElementsAre(names, replacement));

    // "WEIGHT" on a skin whose weight input is not in its streams keeps the
    // old input, and so does a skin without a weight input.
    boost::shared_ptr<Stream> second = weightStream("second", {0.4f});
    // Resetting the list leaves the input pointing to a stream that is no longer in it, the state
    // the next call has to deal with.
    skin.setStreams({names});
    skin.replaceVertexWeightsStream("WEIGHT", second);
    EXPECT_EQ(skin.getVertexWeightsInput("WEIGHT"), replacement);
    EXPECT_THAT(skin.getStreams(), ElementsAre(names));
    std::vector<int> joints;
    std::vector<float> weights;
    skin.getVertexJointsAndWeights(0, joints, weights);
    // The input stays usable without being listed: the pair (0, 0) still reads 0.9 from it, not
    // the 0.4 of the refused stream.
    EXPECT_THAT(weights, ElementsAre(0.9f));
    Skin bare{boost::shared_ptr<IGeometry>()};
    bare.replaceVertexWeightsStream("WEIGHT", second);
    EXPECT_FALSE(bare.getVertexWeightsInput("WEIGHT"));

    // "JOINT" the same way.
    boost::shared_ptr<Stream> otherNames = namedStream("k", {"b"});
    skin.replaceVertexWeightsStream("JOINT", otherNames);
    EXPECT_EQ(skin.getVertexWeightsInput("JOINT"), otherNames);
    EXPECT_THAT(skin.getStreams(), ElementsAre(otherNames));
    // With an empty list the joint input is not listed either, so the swap is refused and
    // otherNames stays.
    skin.setStreams({});
    skin.replaceVertexWeightsStream("JOINT", names);
    EXPECT_EQ(skin.getVertexWeightsInput("JOINT"), otherNames);
}
