/*
 * Checks how an animation clip turns targets such as "n/rotateY.angle" into child clips, samplers
 * and streams, and how clips are searched, nested and copied. getChannel returns the sampler of a
 * known target, or else creates a child clip that holds the sampler, its streams and the channel.
 * Samplers, streams and child clips are held through shared pointers, so the tests compare
 * pointers to tell an object that was found from one that was created. The same sharing lets a key
 * inserted through a copy show up in its source.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "support/AnimationTestSupport.h"
#include "scene/transform/TransformationMatrix.h"
#include "scene/transform/TransformationRotate.h"

using namespace velmaris::scene;
using namespace velmaris::testing;

namespace {

// Keeps the order of the clip's stream list, so a comparison also fixes the order input, output,
// interpolations.
std::vector<std::string> streamNames(const boost::shared_ptr<Animation>& clip)
{
    std::vector<std::string> names;
    for (const auto& stream : clip->getStreams())
        names.push_back(stream->name);
    return names;
}

} // namespace

TEST(AnimationClip, GetChannelCreatesChildSamplerAndStreamsOfAMatrixElement)
{
    auto clip = boost::make_shared<Animation>("clip", "Clip");
    auto element = boost::make_shared<TransformationMatrix>();
    element->setSid("transform");

    boost::shared_ptr<Sampler> sampler = clip->getChannel("n", "n/transform", element);
    ASSERT_TRUE(sampler);
    EXPECT_EQ(sampler->getId(), "n-sampler");

    ASSERT_EQ(clip->getChildAnimations().size(), 1u);
    boost::shared_ptr<Animation> child = clip->getChildAnimations()[0];
    // The child's id joins its parts with a hyphen, while the stream names below put an underscore
    // before the sid: "n-node-transform" against "n-node_transform-input".
    EXPECT_EQ(child->getID(), "n-node-transform");
    EXPECT_EQ(child->getName(), "");
    EXPECT_EQ(streamNames(child),
              (std::vector<std::string>{"n-node_transform-input", "n-node_transform-output",
                                        "n-node_transform-interpolations"}));
    ASSERT_EQ(child->getSamplers().size(), 1u);
    EXPECT_EQ(child->getSamplers()[0], sampler);
    ASSERT_EQ(child->getChannelArray().size(), 1u);
    EXPECT_EQ(child->getChannelArray()[0].first, sampler);
    EXPECT_EQ(child->getChannelArray()[0].second, "n/transform");
    // The channel is stored in the child clip, so the clip that was asked keeps an empty list of
    // its own.
    EXPECT_TRUE(clip->getChannelArray().empty());

    EXPECT_EQ(sampler->getInputsSemantics(),
              (std::vector<Sampler::Semantic>{Sampler::INPUT, Sampler::OUTPUT, Sampler::INTERPOLATION}));
    auto input = sampler->getStreamBySemantic(Sampler::INPUT);
    auto output = sampler->getStreamBySemantic(Sampler::OUTPUT);
    auto names = sampler->getStreamBySemantic(Sampler::INTERPOLATION);
    ASSERT_TRUE(input && output && names);
    EXPECT_EQ(input->stride, 1);
    // One key of a whole matrix takes 16 floats, matching the float4x4 parameter below, against a
    // single time value in the input stream.
    EXPECT_EQ(output->stride, 16);
    EXPECT_EQ(names->stride, 1);
    EXPECT_FALSE(input->keepDuplicates || output->keepDuplicates || names->keepDuplicates);
    // The streams start without keys; getChannel only sets up the structure.
    EXPECT_EQ(input->count + output->count + names->count, 0);
    using Param = std::pair<std::string, std::string>;
    EXPECT_EQ(input->params, std::vector<Param>{Param("TIME", "float")});
    EXPECT_EQ(output->params, std::vector<Param>{Param("TRANSFORM", "float4x4")});
    EXPECT_EQ(names->params, std::vector<Param>{Param("INTERPOLATION", "Name")});
    EXPECT_FALSE(sampler->getStreamBySemantic(Sampler::IN_TANGENT));

    // The same element again: found, not created twice.
    EXPECT_EQ(clip->getChannel("n", "n/transform", element), sampler);
    EXPECT_EQ(clip->getChildAnimations().size(), 1u);
}

TEST(AnimationClip, GetChannelOfAMemberUsesItInTheIdsAndAOneFloatOutput)
{
    auto clip = boost::make_shared<Animation>("clip", "");
    auto element = boost::make_shared<TransformationRotate>();
    element->setSid("rotateY");

    boost::shared_ptr<Sampler> sampler = clip->getChannel("n", "n/rotateY.angle", element);
    ASSERT_EQ(clip->getChildAnimations().size(), 1u);
    EXPECT_EQ(clip->getChildAnimations()[0]->getID(), "n-node-rotateY.angle");
    auto output = sampler->getStreamBySemantic(Sampler::OUTPUT);
    EXPECT_EQ(output->name, "n-node_rotateY.angle-output");
    // A member target drives one float instead of the whole element, and the member's text becomes
    // the name of the output parameter.
    EXPECT_EQ(output->stride, 1);
    EXPECT_EQ(output->params, (std::vector<std::pair<std::string, std::string>>{{"angle", "float"}}));

    // Another element of the same node: its own child, the same sampler id.
    boost::shared_ptr<Sampler> other = clip->getChannel("n", "n/rotateX.angle", element);
    // The sampler id is built from the node id alone, "n-sampler" for both targets, so it does not
    // tell the two channels apart. The pointers and the child clips do.
    EXPECT_NE(other, sampler);
    EXPECT_EQ(other->getId(), sampler->getId());
    EXPECT_EQ(clip->getChildAnimations().size(), 2u);
}

TEST(AnimationClip, SplitsTargetsAfterTheSlashSoDottedNodeIdsStayWhole)
{
    struct Case {
        const char* target;
        const char* node;
        const char* sid;
        const char* member;
    };
    // The text before the slash is the node id, dots included. After the slash the first dot ends
    // the sid and the rest is the member, so "n/a.b.c" gives "a" and "b.c". Without a slash the
    // whole text is the node id.
    const Case cases[] = {
        {"n/transform", "n", "transform", ""},
        {"n/rotateY.angle", "n", "rotateY", "angle"},
        {"Bone.001/transform", "Bone.001", "transform", ""},
        {"Bone.001/t.Y", "Bone.001", "t", "Y"},
        {"n/a.b.c", "n", "a", "b.c"},
        {"Bone.001", "Bone.001", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that no result of an earlier case can satisfy a later one.
        std::string node, sid, member;
        Animation::splitTarget(c.target, node, sid, member);
        EXPECT_EQ(node, c.node) << c.target;
        EXPECT_EQ(sid, c.sid) << c.target;
        EXPECT_EQ(member, c.member) << c.target;
    }

    auto clip = boost::make_shared<Animation>("clip", "");
    // This element gets no sid, so the "transform" in the child's id below comes from the target
    // text.
    auto element = boost::make_shared<TransformationMatrix>();
    clip->getChannel("Bone.001", "Bone.001/transform", element);
    EXPECT_EQ(clip->getChildAnimations()[0]->getID(), "Bone.001-node-transform");
}

TEST(AnimationClip, LookupsReturnTheFirstMatchOrEmpty)
{
    auto clip = boost::make_shared<Animation>("clip", "");
    auto first = boost::make_shared<Sampler>("s");
    auto second = boost::make_shared<Sampler>("s");
    // Both samplers stay in the list despite their equal ids; the lookup returns the one stored
    // first.
    clip->setSamplers({first, second});
    EXPECT_EQ(clip->getSamplerById("s"), first);
    EXPECT_FALSE(clip->getSamplerById("S"));

    auto a = boost::make_shared<Stream>("x", 1, false);
    auto b = boost::make_shared<Stream>("x", 1, false);
    clip->setStreams({a, b});
    EXPECT_EQ(clip->getStreamById("x"), a);
    EXPECT_FALSE(clip->getStreamById("y"));

    // An empty child is ignored, so code that walks the children does not meet this pointer.
    clip->addAnimation(boost::shared_ptr<Animation>());
    EXPECT_TRUE(clip->getChildAnimations().empty());
}

TEST(AnimationClip, ChildClipsThatWouldMakeACycleAreRefused)
{
    auto root = boost::make_shared<Animation>("root", "");
    auto child = boost::make_shared<Animation>("child", "");
    auto grandchild = boost::make_shared<Animation>("grandchild", "");
    root->addAnimation(child);
    child->addAnimation(grandchild);
    // Three attempts at a cycle: a clip under itself, the root two levels below itself, and a
    // child under its own child. The sizes below show that each was refused.
    root->addAnimation(root);
    grandchild->addAnimation(root);
    grandchild->addAnimation(child);
    EXPECT_EQ(root->getChildAnimations().size(), 1u);
    EXPECT_TRUE(grandchild->getChildAnimations().empty());
    // A clip may still appear twice in the tree, as long as no cycle forms.
    root->addAnimation(grandchild);
    // The grandchild now hangs both under the root and under the child, as one shared object
    // reached by two paths.
    EXPECT_EQ(root->getChildAnimations().size(), 2u);
}

TEST(AnimationClip, AddInputKeepsEveryStreamButMatchesOnlyTheExactTexts)
{
    Sampler sampler("s");
    auto lower = boost::make_shared<Stream>("lower", 1, false);
    auto input = boost::make_shared<Stream>("input", 1, false);
    // The lower-case text matches no semantic, so this entry counts in the total of four but does
    // not answer the lookup for INPUT, although it was added first.
    sampler.addInput("input", lower);
    sampler.addInput("OUT_TANGENT", boost::shared_ptr<Stream>());
    sampler.addInput("INPUT", input);
    // One stream may serve several inputs: this one is already stored under "input".
    sampler.addInput("IN_TANGENT", lower);
    EXPECT_EQ(sampler.getInputsSemantics().size(), 4u);
    EXPECT_EQ(sampler.getStreamBySemantic(Sampler::INPUT), input);
    EXPECT_EQ(sampler.getStreamBySemantic(Sampler::IN_TANGENT), lower);
    EXPECT_FALSE(sampler.getStreamBySemantic(Sampler::OUT_TANGENT)); // stored empty
    // OUTPUT was not added at all, and the result is the same empty pointer as for the entry
    // stored empty, so a caller cannot tell the two apart by it.
    EXPECT_FALSE(sampler.getStreamBySemantic(Sampler::OUTPUT));
}

TEST(AnimationClip, ACopySharesSamplersAndStreamsWithItsSource)
{
    auto scene = boost::make_shared<SceneManager>();
    auto node = addNode(scene, "n");
    auto clip = boost::make_shared<Animation>("clip", "Clip");
    clip->setTimeRange(5000);
    // The first key creates the child clip for the node, which gives the copy below something to
    // share.
    clip->insertKeyFrame(node, 0.0f);

    Animation copy(*clip);
    EXPECT_EQ(copy.getID(), "clip");
    EXPECT_EQ(copy.getTimeRange(), 5000);
    ASSERT_EQ(copy.getChildAnimations().size(), 1u);
    EXPECT_EQ(copy.getChildAnimations()[0], clip->getChildAnimations()[0]);

    // A key inserted through the copy lands in the streams the source reads.
    copy.insertKeyFrame(node, 1.0f);
    // Keys at 0 and 1 second give 1000 milliseconds, so the duration follows the keys and not the
    // time range of 5000. The child count stays at one because the copy found the existing
    // channel.
    EXPECT_EQ(clip->getDuration(), boost::posix_time::milliseconds(1000));
    EXPECT_EQ(clip->getChildAnimations().size(), 1u);

    Animation assigned("other", "");
    // Assignment replaces the id "other" as well. The lists of children are compared pointer by
    // pointer, so equality means shared children, not equal content.
    assigned = *clip;
    EXPECT_EQ(assigned.getID(), "clip");
    EXPECT_EQ(assigned.getChildAnimations(), clip->getChildAnimations());
}
