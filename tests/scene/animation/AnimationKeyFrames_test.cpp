/*
 * Edits clips key by key and checks the streams behind them: times, values, interpolation names
 * and optional tangents. Inserting a key for a node stores its local matrix in a child clip, one
 * per matrix element, and the fixture's helpers read that child's first sampler. The streams must
 * agree on the number of keys, since a key is found by its time and then located in the others by
 * index and stride. The later tests derive a clip's duration and validity from its whole tree of
 * children.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "support/AnimationTestSupport.h"
#include "scene/transform/TransformationMatrix.h"
#include "scene/transform/TransformationRotate.h"
#include "scene/transform/TransformationScale.h"
#include "scene/transform/TransformationTranslate.h"

using namespace velmaris::scene;
using namespace velmaris::testing;
using boost::posix_time::milliseconds;

namespace {

// The clip starts empty and the node without elements. The first insertKeyFrame creates both the
// matrix element and the child clip that the helpers below depend on.
struct KeyFrames : ::testing::Test {
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    boost::shared_ptr<Node> node = addNode(scene, "n");
    boost::shared_ptr<Animation> clip = boost::make_shared<Animation>("clip", "Clip");

    // Call it after a key has been inserted: at() throws while the clip has no child or the child
    // no channel. It looks up the first child each time, so it does not see channels added to the
    // clip itself.
    boost::shared_ptr<Sampler> sampler() const
    {
        return clip->getChildAnimations().at(0)->getChannelArray().at(0).first;
    }
    boost::shared_ptr<Stream> stream(Sampler::Semantic semantic) const
    {
        return sampler()->getStreamBySemantic(semantic);
    }
};

} // namespace

// With no matrix element to key, inserting first gives the node one, with the sid "transform". The
// child clip's id is then built from the node's id and that sid.
TEST_F(KeyFrames, InsertOnANodeWithoutElementsAddsATransformMatrixAndOneKey)
{
    // A translation with three different numbers makes a transposed or misplaced matrix visible in
    // the stored key.
    node->setTranslation(Eigen::Translation3f(1, 2, 3));
    clip->insertKeyFrame(node, 0.5f);

    const auto elements = node->getOriginalTransformations();
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0]->getType(), ITransformation::MATRIX);
    EXPECT_EQ(elements[0]->getSid(), "transform");

    ASSERT_EQ(clip->getChildAnimations().size(), 1u);
    EXPECT_EQ(clip->getChildAnimations()[0]->getID(), "n-node-transform");
    EXPECT_EQ(stream(Sampler::INPUT)->data, std::vector<float>{0.5f});
    EXPECT_EQ(stream(Sampler::INPUT)->count, 1);
    // The key is the node's whole local matrix, row by row.
    EXPECT_EQ(stream(Sampler::OUTPUT)->data, rows(translation(1, 2, 3)));
    EXPECT_EQ(stream(Sampler::OUTPUT)->count, 1);
    EXPECT_EQ(stream(Sampler::INTERPOLATION)->names, std::vector<std::string>{"LINEAR"});
    EXPECT_EQ(stream(Sampler::INTERPOLATION)->count, 1);
}

// The translate element gets no child clip of its own. Since a matrix element exists, no further
// "transform" is added either, and the node keeps its two elements.
TEST_F(KeyFrames, KeysOnlyTheMatrixElements)
{
    auto move = boost::make_shared<TransformationTranslate>(TransformationTranslate::Vector(1, 0, 0));
    move->setSid("t");
    auto matrix = boost::make_shared<TransformationMatrix>();
    matrix->setSid("m");
    node->addTransformation(move);
    node->addTransformation(matrix);
    clip->insertKeyFrame(node, 1.0f);

    ASSERT_EQ(clip->getChildAnimations().size(), 1u);
    EXPECT_EQ(clip->getChildAnimations()[0]->getID(), "n-node-m");
    EXPECT_EQ(node->getOriginalTransformations().size(), 2u);
}

// The x translation marks each insertion: 2 at 2 s, 1 at 1 s, then 5 at 1 s again. The repeated
// time neither replaces the old key nor lands behind it, so the values end up in the order 5, 1,
// 2.
TEST_F(KeyFrames, KeysStayInTimeOrderAndARepeatedTimeGoesInFront)
{
    node->setTranslation(Eigen::Translation3f(2, 0, 0));
    clip->insertKeyFrame(node, 2.0f);
    node->setTranslation(Eigen::Translation3f(1, 0, 0));
    clip->insertKeyFrame(node, 1.0f);
    node->setTranslation(Eigen::Translation3f(5, 0, 0));
    clip->insertKeyFrame(node, 1.0f);

    EXPECT_EQ(stream(Sampler::INPUT)->data, (std::vector<float>{1.0f, 1.0f, 2.0f}));
    EXPECT_EQ(stream(Sampler::OUTPUT)->data,
              concat(concat(rows(translation(5, 0, 0)), rows(translation(1, 0, 0))), rows(translation(2, 0, 0))));
    EXPECT_EQ(stream(Sampler::INTERPOLATION)->names.size(), 3u);
    EXPECT_EQ(stream(Sampler::OUTPUT)->count, 3);
}

// A new key adds as many zeros to a tangent stream as that stream's own stride, at the same
// position as in the times. The key at 1 s goes before the one at 2 s, so the zeros come in front
// of the 7s and 8s.
TEST_F(KeyFrames, InsertWritesZeroTangentsOfTheirStride)
{
    // One key must exist before the tangents are attached, so that each tangent stream, holding
    // one key, matches the others when the second key is inserted.
    clip->insertKeyFrame(node, 2.0f);
    auto in = valueStream("in", 2, {7, 7});
    auto out = valueStream("out", 3, {8, 8, 8});
    sampler()->addInput("IN_TANGENT", in);
    sampler()->addInput("OUT_TANGENT", out);
    clip->insertKeyFrame(node, 1.0f);
    EXPECT_EQ(in->data, (std::vector<float>{0, 0, 7, 7}));
    EXPECT_EQ(out->data, (std::vector<float>{0, 0, 0, 8, 8, 8}));
    EXPECT_EQ(in->count, 2);
    EXPECT_EQ(out->count, 2);
}

// Measured from the keys at 1.000 and 1.004, the time 1.006 is 6 ms and 2 ms away, 0.996 is 4 ms
// and 8 ms away, and 1.01 is 6 ms and 10 ms away. At most one key goes per call, even when both
// are in reach.
TEST_F(KeyFrames, RemoveTakesTheKeyWithinFiveMillisecondsLastStoredFirst)
{
    struct Case {
        float t;
        std::vector<float> left;
    };
    const Case cases[] = {
        {1.003f, {1.000f}},        // both are close: the one stored last goes
        {1.006f, {1.000f}},        // only 1.004 is close
        {0.996f, {1.004f}},        // only 1.000 is close
        {1.01f, {1.000f, 1.004f}}, // none
    };
    for (const Case& c : cases) {
        // Removal changes the clip, so each case starts from a new one with the same two keys.
        auto fresh = boost::make_shared<Animation>("clip", "");
        fresh->insertKeyFrame(node, 1.000f);
        // Just 4 ms after the first key, yet stored as a key of its own: the tolerance applies to
        // removal, not to insertion.
        fresh->insertKeyFrame(node, 1.004f);
        fresh->removeKeyFrame(c.t);
        auto s = fresh->getChildAnimations()[0]->getChannelArray()[0].first;
        EXPECT_EQ(s->getStreamBySemantic(Sampler::INPUT)->data, c.left) << c.t;
        // A removed key must take all 16 floats of its matrix with it.
        EXPECT_EQ(s->getStreamBySemantic(Sampler::OUTPUT)->data.size(), 16 * c.left.size()) << c.t;
        EXPECT_EQ(s->getStreamBySemantic(Sampler::INTERPOLATION)->names.size(), c.left.size()) << c.t;
    }
}

// The numbers 1 to 3, and the different interpolation names, mark which key an entry belongs to.
// Removing the middle key must cut index 1 from each stream: one time, one name, 16 matrix floats
// and two floats per tangent.
TEST_F(KeyFrames, RemoveKeepsEveryStreamAlignedKeyForKey)
{
    node->setTranslation(Eigen::Translation3f(1, 0, 0));
    clip->insertKeyFrame(node, 1.0f);
    node->setTranslation(Eigen::Translation3f(2, 0, 0));
    clip->insertKeyFrame(node, 2.0f);
    node->setTranslation(Eigen::Translation3f(3, 0, 0));
    clip->insertKeyFrame(node, 3.0f);
    // Three keys of stride 2, matching the three keys already in the clip.
    auto in = valueStream("in", 2, {1, 1, 2, 2, 3, 3});
    auto out = valueStream("out", 2, {4, 4, 5, 5, 6, 6});
    sampler()->addInput("IN_TANGENT", in);
    sampler()->addInput("OUT_TANGENT", out);
    stream(Sampler::INTERPOLATION)->names = {"LINEAR", "STEP", "BEZIER"};

    clip->removeKeyFrame(2.0f);
    EXPECT_EQ(stream(Sampler::INPUT)->data, (std::vector<float>{1, 3}));
    EXPECT_EQ(stream(Sampler::INPUT)->count, 2);
    EXPECT_EQ(stream(Sampler::OUTPUT)->data, concat(rows(translation(1, 0, 0)), rows(translation(3, 0, 0))));
    EXPECT_EQ(stream(Sampler::OUTPUT)->count, 2);
    EXPECT_EQ(stream(Sampler::INTERPOLATION)->names, (std::vector<std::string>{"LINEAR", "BEZIER"}));
    EXPECT_EQ(stream(Sampler::INTERPOLATION)->count, 2);
    EXPECT_EQ(in->data, (std::vector<float>{1, 1, 3, 3}));
    EXPECT_EQ(out->data, (std::vector<float>{4, 4, 6, 6}));
    EXPECT_EQ(in->count, 2);
}

TEST_F(KeyFrames, RemoveStopsAtTheFirstChannelWithoutTheKeyButDoesTheChildrenFirst)
{
    clip->insertKeyFrame(node, 1.0f); // in the child clip
    // These two channels belong to the clip itself, and their order matters: "n/a" has no key at 1
    // s and comes before "n/b", which has one.
    addChannel(clip, "n/a", {5.0f}, 1, {0});
    auto later = addChannel(clip, "n/b", {1.0f}, 1, {0});
    // The child clip loses its key first. Then the clip's own channels are walked until "n/a"
    // fails to match, so "n/b" is never reached and keeps its key.
    clip->removeKeyFrame(1.0f);
    EXPECT_TRUE(stream(Sampler::INPUT)->data.empty());
    EXPECT_EQ(later->getStreamBySemantic(Sampler::INPUT)->data, std::vector<float>{1.0f});
}

// One clip is damaged in several ways in turn, each step building on the state the previous one
// left. Both editing calls must leave a channel alone when its streams do not fit together,
// because a partial edit would shift values against their times.
TEST_F(KeyFrames, MalformedChannelsAreNeitherWrittenNorReadPastTheirEnd)
{
    clip->insertKeyFrame(node, 1.0f);
    clip->insertKeyFrame(node, 2.0f);
    auto output = stream(Sampler::OUTPUT);
    auto names = stream(Sampler::INTERPOLATION);

    // One name short: the streams disagree on the keys.
    names->names.pop_back();
    clip->insertKeyFrame(node, 3.0f);
    clip->removeKeyFrame(2.0f);
    EXPECT_EQ(stream(Sampler::INPUT)->data, (std::vector<float>{1, 2}));
    EXPECT_EQ(output->data.size(), 32u);

    // A key value shorter than a matrix.
    names->names.push_back("LINEAR");
    // The names agree again, but two matrix keys need 32 floats and 20 are left.
    output->data.resize(20);
    clip->insertKeyFrame(node, 3.0f);
    clip->removeKeyFrame(1.0f);
    EXPECT_EQ(stream(Sampler::INPUT)->data, (std::vector<float>{1, 2}));
    EXPECT_EQ(output->data.size(), 20u);

    // A one-float channel of the same element is not given a matrix key.
    output->stride = 1;
    output->data = {0, 0};
    clip->insertKeyFrame(node, 3.0f);
    EXPECT_EQ(output->data.size(), 2u);
    clip->removeKeyFrame(2.0f); // but it can lose one
    EXPECT_EQ(output->data, std::vector<float>{0});

    // A count that names more keys than are stored.
    stream(Sampler::INPUT)->count = 9;
    // Trusting the count would read a ninth time that is not stored; the channel counts as having
    // no duration instead.
    EXPECT_EQ(clip->getDuration(), milliseconds(0));
}

TEST_F(KeyFrames, InsertWithoutATimeInputChangesNothing)
{
    clip->insertKeyFrame(node, 1.0f);
    // A second parameter means the stream is no longer taken for a plain time input, so the next
    // insertion must not touch any stream.
    stream(Sampler::INPUT)->params.push_back(std::make_pair("EXTRA", "float"));
    clip->insertKeyFrame(node, 2.0f);
    EXPECT_EQ(stream(Sampler::INPUT)->data, std::vector<float>{1.0f});
    EXPECT_EQ(stream(Sampler::OUTPUT)->data.size(), 16u);
}

// A duration of 2.0005 s is 2000.5 ms and is cut to 2000, not rounded up. An empty clip lasts 0.
TEST_F(KeyFrames, DurationIsTheLastKeyOfTheTreeTruncatedToMilliseconds)
{
    EXPECT_EQ(clip->getDuration(), milliseconds(0));

    addChannel(clip, "n/a", {0.5f, 2.0005f}, 1, {0, 0});
    EXPECT_EQ(clip->getDuration(), milliseconds(2000));

    auto child = boost::make_shared<Animation>("child", "");
    auto grandchild = boost::make_shared<Animation>("grandchild", "");
    // The longest key sits two levels down, so the search has to go beyond direct children.
    addChannel(grandchild, "n/b", {3.0f}, 1, {0});
    child->addAnimation(grandchild);
    clip->addAnimation(child);
    EXPECT_EQ(clip->getDuration(), milliseconds(3000));

    // The last key by position stands for the end, and a channel without a
    // time input does not count.
    auto other = boost::make_shared<Animation>("other", "");
    // The times are out of order on purpose: the last entry, 1 s, decides, not the largest, 4 s.
    addChannel(other, "n/a", {4.0f, 1.0f}, 1, {0, 0});
    auto noTime = addChannel(other, "n/b", {9.0f}, 1, {0});
    // Renaming the parameter disqualifies this input, so its key at 9 s must not lengthen the
    // clip.
    noTime->getStreamBySemantic(Sampler::INPUT)->params[0].first = "T";
    EXPECT_EQ(other->getDuration(), milliseconds(1000));
}

// A matrix element makes any of these combinations valid. Without one, a translate or scale
// element makes the clip invalid, as does a second rotate; a single rotate or no element at all is
// valid.
TEST_F(KeyFrames, ValidityFollowsTheTargetNodesElements)
{
    auto translate = [] { return boost::make_shared<TransformationTranslate>(); };
    auto rotate = [] { return boost::make_shared<TransformationRotate>(); };
    auto scale = [] { return boost::make_shared<TransformationScale>(); };
    auto matrix = [] { return boost::make_shared<TransformationMatrix>(); };
    struct Case {
        std::vector<boost::shared_ptr<ITransformation>> elements;
        bool valid;
    };
    const std::vector<Case> cases = {
        {{}, true},
        {{rotate()}, true},
        {{rotate(), rotate()}, false},
        {{translate()}, false},
        {{scale()}, false},
        {{translate(), rotate(), scale(), matrix()}, true},
        {{rotate(), rotate(), matrix()}, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A fresh target and clip for each case, so no verdict can depend on an earlier one. The
        // target is not placed in the scene's tree.
        auto target = boost::make_shared<Node>(scene);
        target->setOriginalTransformations(cases[i].elements);
        auto c = boost::make_shared<Animation>("c", "");
        c->setTargetNode(target);
        EXPECT_EQ(c->isValid(), cases[i].valid) << i;
    }

    // An invalid child makes its parent invalid, unless the parent's own
    // node has a matrix element.
    auto invalidTarget = boost::make_shared<Node>(scene);
    invalidTarget->setOriginalTransformations({translate()});
    auto invalid = boost::make_shared<Animation>("bad", "");
    invalid->setTargetNode(invalidTarget);
    auto parent = boost::make_shared<Animation>("parent", "");
    // With neither a target node nor children, there is nothing that could make the clip invalid.
    EXPECT_TRUE(parent->isValid());
    parent->addAnimation(boost::make_shared<Animation>("good", ""));
    // Added after a valid child, so the check has to look past the first one.
    parent->addAnimation(invalid);
    EXPECT_FALSE(parent->isValid());
    auto matrixTarget = boost::make_shared<Node>(scene);
    matrixTarget->setOriginalTransformations({matrix()});
    // The parent's own matrix element decides the result, although the invalid child is still
    // attached.
    parent->setTargetNode(matrixTarget);
    EXPECT_TRUE(parent->isValid());
}
