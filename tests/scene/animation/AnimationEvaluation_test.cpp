/*
 * Evaluates hand-built animation clips at chosen times and compares the resulting node matrices
 * with expected ones. The fixture attaches a player to a scene; a test gives nodes their
 * transformation elements, adds channels to the shared clip under targets such as "n/t.Y", then
 * runs one pass and reads the node back. A target's part before the slash is a node id, the part
 * after it an element's sid, optionally with a dot and a member. The last test needs no scene: it
 * calls the interpolation helpers directly through a derived struct that makes them accessible.
 */
#include <cmath>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "support/AnimationTestSupport.h"
#include "scene/animation/AnimationManager.h"
#include "scene/transform/TransformationMatrix.h"
#include "scene/transform/TransformationRotate.h"
#include "scene/transform/TransformationScale.h"
#include "scene/transform/TransformationTranslate.h"

using namespace velmaris::scene;
using namespace velmaris::testing;
using boost::posix_time::microseconds;
using boost::posix_time::milliseconds;

namespace {

using Vector = velmaris::core::utils::Vector<float, 3>;

// Opens the interpolation helpers to the tests.
struct ExposedPlayer : AnimationManager {
    using AnimationManager::getInterpolationType;
    using AnimationManager::indexOfCoordinateValue;
    using AnimationManager::interpolateBezier;
    using AnimationManager::interpolateLinear;
    using AnimationManager::lerp;
};

// Sets the sid that a channel target refers to, then returns the element as its base pointer, so
// that elements of different kinds can stand in one initializer list for nodeWith.
template <typename T>
boost::shared_ptr<ITransformation> element(const std::string& sid, boost::shared_ptr<T> e)
{
    e->setSid(sid);
    return e;
}

boost::shared_ptr<ITransformation> matrixElement(const std::string& sid)
{
    return element(sid, boost::make_shared<TransformationMatrix>());
}

boost::shared_ptr<ITransformation> rotateElement(const std::string& sid, Vector axis)
{
    // The angle starts at 0, so an element that no channel turns contributes the identity.
    return element(sid, boost::make_shared<TransformationRotate>(axis, 0.0f));
}

// Passes if either measure holds. isApprox is relative to the matrix norm, so a matrix with a
// translation of 10 (norm about 10.2) may differ by about 1e-4 in total; the second measure is an
// absolute limit on the largest single difference, whatever the norm.
void expectMatrixNear(const Eigen::Matrix4f& actual, const Eigen::Matrix4f& expected, float tolerance = 1e-5f)
{
    EXPECT_TRUE(actual.isApprox(expected, tolerance) || (actual - expected).cwiseAbs().maxCoeff() < tolerance)
        << "actual\n" << actual << "\nexpected\n" << expected;
}

// The three members are shared by all helpers of a test: nodes go into the scene, channels into
// the clip, and the player connects them. GoogleTest builds a new fixture for each test, so edits
// to a clip do not carry over.
struct Evaluation : ::testing::Test {
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>();
    boost::shared_ptr<AnimationManager> player = boost::make_shared<AnimationManager>();
    boost::shared_ptr<Animation> clip = boost::make_shared<Animation>("clip", "Clip");

    Evaluation()
    {
        player->attach(scene);
        // A channel on no node of the scene: only lengthens the loop, so times
        // past the other channels' last keys can be evaluated.
        addChannel(clip, "ghost/transform", {10.0f}, 16, rows(Eigen::Matrix4f::Identity()));
    }

    // The elements replace whatever original transformations the node had, and their order in the
    // list is the order in which they are combined.
    boost::shared_ptr<Node> nodeWith(const std::string& id, std::vector<boost::shared_ptr<ITransformation>> elements)
    {
        auto node = addNode(scene, id);
        node->setOriginalTransformations(std::move(elements));
        return node;
    }

    // Evaluates the clip at the time given in microseconds.
    bool evaluateAt(long long us)
    {
        // The clip is set again on each call, so tests that check whether edits are noticed
        // without that call must use setTime and update themselves. The update advances by zero,
        // which leaves the evaluated time at the one just set.
        player->setAnimation(clip);
        player->setTime(microseconds(us));
        return player->update(microseconds(0));
    }
};

} // namespace

// A time equal to a key's time is the boundary between two segments. Linear treats it as the end
// of the segment, fraction 1, and gives the second key; step still holds the key before it.
TEST_F(Evaluation, MatrixChannelAtAKeyTimeLinearGivesThatKeyStepTheKeyBefore)
{
    auto node = nodeWith("n", {matrixElement("transform")});
    const Eigen::Matrix4f first = translation(1, 0, 0);
    const Eigen::Matrix4f second = translation(3, 0, 0) * rotationZ(90);
    // Two keys of stride 16 need 32 floats, the first matrix followed by the second, each row by
    // row.
    auto sampler = addChannel(clip, "n/transform", {0.0f, 1.0f}, 16, concat(rows(first), rows(second)));

    ASSERT_TRUE(evaluateAt(1000000));
    expectMatrixNear(node->getTransformations(), second);

    // The names are replaced in place on the sampler already in the clip. The mixed spelling also
    // shows that case does not matter.
    sampler->getStreamBySemantic(Sampler::INTERPOLATION)->names = {"Step", "STEP"};
    ASSERT_TRUE(evaluateAt(1000000));
    expectMatrixNear(node->getTransformations(), first);

    // At or before the first key both kinds give key 0.
    ASSERT_TRUE(evaluateAt(0));
    expectMatrixNear(node->getTransformations(), first);
    sampler->getStreamBySemantic(Sampler::INTERPOLATION)->names = {"LINEAR", "LINEAR"};
    ASSERT_TRUE(evaluateAt(0));
    expectMatrixNear(node->getTransformations(), first);
}

// Halfway between scale 1 and scale 3 the result must be scale 2 with a rotation of 45 degrees.
// Averaging the matrices entry by entry would give columns (0.5, 1.5) of length about 1.58 turned
// by about 72 degrees, so the parts have to be blended separately.
TEST_F(Evaluation, MatrixChannelBlendsTranslationRotationAndScaleAndSnapsNearTheNextKey)
{
    auto node = nodeWith("n", {matrixElement("transform")});
    Eigen::Matrix4f second = translation(10, 0, 0) * rotationZ(90);
    // Scales just the rotation block, so the translation of 10 stays as it is.
    second.topLeftCorner<3, 3>() *= 3.0f;
    addChannel(clip, "n/transform", {0.0f, 1.0f}, 16, concat(rows(Eigen::Matrix4f::Identity()), rows(second)));

    ASSERT_TRUE(evaluateAt(500000));
    EXPECT_NEAR(node->getTranslation().x(), 5.0f, 1e-5f);
    expectMatrixNear(node->getRotation(), rotationZ(45));
    EXPECT_TRUE(node->getScale().isApprox(Eigen::Vector3f(2, 2, 2), 1e-5f));

    // 0.995 s lies within the last hundredth: exactly the key at 1 s.
    ASSERT_TRUE(evaluateAt(995000));
    EXPECT_NEAR(node->getTranslation().x(), 10.0f, 1e-6f);
    expectMatrixNear(node->getRotation(), rotationZ(90));
    EXPECT_TRUE(node->getScale().isApprox(Eigen::Vector3f(3, 3, 3), 1e-6f));
}

// The snap near the next key belongs to matrix channels. At 0.995 s this channel gives 2 + 0.995 *
// 2 = 3.99, not the 4 of the next key.
TEST_F(Evaluation, ComponentChannelsInterpolateWithoutSnapInWholeMilliseconds)
{
    auto node = nodeWith("n", {element("t", boost::make_shared<TransformationTranslate>())});
    // The member is given in upper case and the stride is one float per key. X and Z have no
    // channel and stay 0.
    addChannel(clip, "n/t.Y", {0.0f, 1.0f}, 1, {2.0f, 4.0f});

    ASSERT_TRUE(evaluateAt(500000));
    EXPECT_TRUE(node->getTransformations().isApprox(translation(0, 3, 0)));
    // The player's time counts in whole milliseconds: 500.9 ms is 0.5 s.
    ASSERT_TRUE(evaluateAt(500900));
    EXPECT_FLOAT_EQ(node->getTranslation().y(), 3.0f);
    ASSERT_TRUE(evaluateAt(995000));
    EXPECT_NEAR(node->getTranslation().y(), 3.99f, 1e-5f);
}

// The node id itself contains a dot, so the member must be looked for after the slash; cutting the
// target at its first dot would search for a node "Bone". A quarter of the way from 0 to 8 gives
// 2.
TEST_F(Evaluation, DottedNodeIdsAreFound)
{
    auto node = nodeWith("Bone.001", {element("t", boost::make_shared<TransformationTranslate>())});
    addChannel(clip, "Bone.001/t.x", {0.0f, 1.0f}, 1, {0.0f, 8.0f});
    ASSERT_TRUE(evaluateAt(250000));
    EXPECT_FLOAT_EQ(node->getTranslation().x(), 2.0f);
}

TEST_F(Evaluation, RotateChannelsTurnOnlyByTheAngleAndStackOnTheLeft)
{
    auto node = nodeWith("n", {rotateElement("r", Vector(0, 0, 1))});
    auto sampler = addChannel(clip, "n/r.ANGLE", {0.0f, 1.0f}, 1, {0.0f, 90.0f});
    ASSERT_TRUE(evaluateAt(500000));
    expectMatrixNear(node->getRotation(), rotationZ(45));

    // A rotate element takes no value through X: the constant 90 changes neither axis nor angle,
    // so the angle stays 0.
    auto other = nodeWith("m", {rotateElement("r", Vector(0, 0, 1))});
    addChannel(clip, "m/r.X", {0.0f, 1.0f}, 1, {90.0f, 90.0f});
    ASSERT_TRUE(evaluateAt(500000));
    expectMatrixNear(other->getRotation(), Eigen::Matrix4f::Identity());

    // Ra first, Rb second: Rb x Ra.
    auto both = nodeWith("b", {rotateElement("ra", Vector(1, 0, 0)), rotateElement("rb", Vector(0, 0, 1))});
    // Both keys hold 90 degrees, so the result does not depend on the time. Turns about X and Z do
    // not commute, which is what makes the order of the product visible.
    addChannel(clip, "b/ra.angle", {0.0f, 1.0f}, 1, {90.0f, 90.0f});
    addChannel(clip, "b/rb.angle", {0.0f, 1.0f}, 1, {90.0f, 90.0f});
    ASSERT_TRUE(evaluateAt(500000));
    Eigen::Matrix4f ra = Eigen::Matrix4f::Identity();
    ra.topLeftCorner<3, 3>() = Eigen::AngleAxisf(float(M_PI / 2), Eigen::Vector3f::UnitX()).toRotationMatrix();
    expectMatrixNear(both->getRotation(), rotationZ(90) * ra);
}

// The scale channel alone gives (5, 1, 1). The linear matrix channel that follows must overwrite
// it with (2, 2, 2) rather than multiply it to (10, 2, 2).
TEST_F(Evaluation, AMatrixChannelReplacesTheScaleOfAnEarlierScaleChannel)
{
    auto node = nodeWith("n", {element("s", boost::make_shared<TransformationScale>()), matrixElement("m")});
    addChannel(clip, "n/s.X", {0.0f, 1.0f}, 1, {5.0f, 5.0f});
    Eigen::Matrix4f doubled = Eigen::Matrix4f::Identity();
    doubled.topLeftCorner<3, 3>() *= 2.0f;
    // Equal keys take blending out of the picture: the scale is 2 at any time between them.
    auto matrix = addChannel(clip, "n/m", {0.0f, 1.0f}, 16, concat(rows(doubled), rows(doubled)));
    ASSERT_TRUE(evaluateAt(500000));
    EXPECT_TRUE(node->getScale().isApprox(Eigen::Vector3f(2, 2, 2)));

    // A stepped matrix leaves the scale alone.
    matrix->getStreamBySemantic(Sampler::INTERPOLATION)->names = {"step", "step"};
    ASSERT_TRUE(evaluateAt(500000));
    EXPECT_TRUE(node->getScale().isApprox(Eigen::Vector3f(5, 1, 1)));
}

// Clip b ends at 1 s while a runs to 2 s, so at 1.5 s one node is animated and the other has no
// contributing channel in the same pass.
TEST_F(Evaluation, ANodeWhoseChannelIsSkippedGetsItsBaseAndUnitScale)
{
    auto moving = nodeWith("a", {matrixElement("transform")});
    auto done = nodeWith("b", {element("t", boost::make_shared<TransformationTranslate>(Vector(4, 0, 0))),
                               matrixElement("transform")});
    addChannel(clip, "a/transform", {0.0f, 2.0f}, 16, concat(rows(translation(0, 0, 0)), rows(translation(2, 0, 0))));
    // Both keys move by 1 in y, so a y other than 0 in the result would show that the ended
    // channel was still applied.
    addChannel(clip, "b/transform", {0.0f, 1.0f}, 16, concat(rows(translation(0, 1, 0)), rows(translation(0, 1, 0))));
    player->setAnimation(clip);
    // Leftover values that the pass must overwrite although this node's channel is skipped;
    // otherwise 7 and 3 would survive.
    done->setTranslation(Eigen::Translation3f(7, 7, 7));
    done->setScale(Eigen::Vector3f(3, 3, 3));

    ASSERT_TRUE(evaluateAt(1500000));
    EXPECT_TRUE(moving->getTransformations().isApprox(translation(1.5f, 0, 0)));
    // Past b's last key: its channel adds nothing, the base (the unanimated
    // translate) stays.
    EXPECT_TRUE(done->getTransformations().isApprox(translation(4, 0, 0)));
    EXPECT_TRUE(done->getScale().isApprox(Eigen::Vector3f(1, 1, 1)));
}

// The translate element has no channel, so it enters through the base matrix, and the animated
// rotation is multiplied on its right. The reverse order would swing the offset of 5 around the
// origin.
TEST_F(Evaluation, TheBaseMatrixKeepsElementsNoChannelAnimates)
{
    auto node = nodeWith("n", {element("t", boost::make_shared<TransformationTranslate>(Vector(5, 0, 0))),
                               rotateElement("r", Vector(0, 0, 1))});
    addChannel(clip, "n/r.angle", {0.0f, 1.0f}, 1, {0.0f, 90.0f});
    ASSERT_TRUE(evaluateAt(500000));
    expectMatrixNear(node->getTransformations(), translation(5, 0, 0) * rotationZ(45));
}

TEST_F(Evaluation, StrideMismatchesLogAndContributeTheIdentity)
{
    auto node = nodeWith("n", {element("t", boost::make_shared<TransformationTranslate>()),
                               rotateElement("r", Vector(0, 0, 1))});
    // Two keys of three floats for a target that names a single component: the stream is complete,
    // but its stride does not fit.
    addChannel(clip, "n/t.X", {0.0f, 1.0f}, 3, {1, 1, 1, 1, 1, 1});
    // A rotate element addressed without a member, with one float per key.
    addChannel(clip, "n/r", {0.0f, 1.0f}, 1, {90.0f, 90.0f});
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(evaluateAt(500000));
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The two texts differ in wording, so neither search can be satisfied by the other warning.
    EXPECT_NE(out.find("[WARN] No valid target..."), std::string::npos) << out;
    EXPECT_NE(out.find("[WARN] Animating Translation with no valid target..."), std::string::npos) << out;
    expectMatrixNear(node->getTransformations(), Eigen::Matrix4f::Identity());
}

// Five channels aim at the same node, each broken in a different way. Any one of them being
// applied, or stopping the pass, would show in the final matrix or in the result of update.
TEST_F(Evaluation, MalformedChannelsAreSkippedWithoutReadingPastTheirStreams)
{
    auto node = nodeWith("n", {matrixElement("transform")});
    // A starting value that differs from the base, so that the final identity proves the node was
    // written.
    node->setTranslation(Eigen::Translation3f(9, 9, 9));
    // Two matrix keys need 32 floats; with 20 the second key has just 4 of its 16.
    auto shortValues = addChannel(clip, "n/transform", {0.0f, 1.0f}, 16, std::vector<float>(20, 1.0f));
    auto noNames = addChannel(clip, "n/transform", {0.0f, 1.0f}, 16, std::vector<float>(32, 1.0f));
    noNames->getStreamBySemantic(Sampler::INTERPOLATION)->names.clear();
    // Has times but neither values nor interpolation names.
    auto bare = boost::make_shared<Sampler>("bare");
    bare->addInput("INPUT", timeStream("bare-input", {0.0f, 1.0f}));
    clip->addChannel(bare, "n/transform");
    // A channel may hold a null sampler, and the pass has to step over it.
    clip->addChannel(boost::shared_ptr<Sampler>(), "n/transform");
    auto notTime = addChannel(clip, "n/transform", {0.0f, 1.0f}, 16, std::vector<float>(32, 1.0f));
    // Without its parameter the input no longer counts as a time input, although its times are
    // still stored.
    notTime->getStreamBySemantic(Sampler::INPUT)->params.clear();

    ASSERT_TRUE(evaluateAt(500000));
    // Every channel was skipped; the node still got its base.
    expectMatrixNear(node->getTransformations(), Eigen::Matrix4f::Identity());
}

TEST_F(Evaluation, ChangesToTheClipBetweenPassesAreFollowed)
{
    auto node = nodeWith("n", {element("t", boost::make_shared<TransformationTranslate>())});
    auto sampler = addChannel(clip, "n/t.x", {0.0f, 1.0f}, 1, {0.0f, 2.0f});
    ASSERT_TRUE(evaluateAt(500000));
    EXPECT_FLOAT_EQ(node->getTranslation().x(), 1.0f);

    // New key values, a new channel and a renamed node, each picked up on the
    // next pass without setAnimation.
    sampler->getStreamBySemantic(Sampler::OUTPUT)->data = {0.0f, 4.0f};
    player->setTime(milliseconds(500));
    ASSERT_TRUE(player->update(milliseconds(0)));
    EXPECT_FLOAT_EQ(node->getTranslation().x(), 2.0f);

    addChannel(clip, "n/t.y", {0.0f, 1.0f}, 1, {0.0f, 6.0f});
    player->setTime(milliseconds(500));
    ASSERT_TRUE(player->update(milliseconds(0)));
    EXPECT_FLOAT_EQ(node->getTranslation().y(), 3.0f);

    // The channel still targets "n", which no node is called now. The translation set by hand must
    // survive; a link kept from the earlier pass would write x = 2 again.
    node->setID("renamed");
    node->setTranslation(Eigen::Translation3f(0, 0, 0));
    player->setTime(milliseconds(500));
    ASSERT_TRUE(player->update(milliseconds(0)));
    EXPECT_FLOAT_EQ(node->getTranslation().x(), 0.0f);
}

// Unknown names fall back to LINEAR, while unknown members give -1. Both lookups ignore case but
// do not trim blanks, hence " step" and "ANGLE " among the entries that find no match.
TEST(AnimationInterpolation, NamesCoordinatesAndFormulas)
{
    using Kind = AnimationManager::InterpolationType;
    ExposedPlayer player;
    const std::pair<const char*, Kind> names[] = {
        {"STEP", Kind::STEP},         {"step", Kind::STEP},        {"LINEAR", Kind::LINEAR},
        {"Bezier", Kind::BEZIER},     {"HERMITE", Kind::HERMITE},  {"cardinal", Kind::CARDINAL},
        {"BSpline", Kind::BSPLINE},   {"cubic", Kind::LINEAR},     {"", Kind::LINEAR},
        {" step", Kind::LINEAR},
    };
    for (const auto& n : names)
        EXPECT_EQ(player.getInterpolationType(n.first), n.second) << n.first;

    // "Angle" shares index 3 with "W", the fourth place of an axis-and-angle value.
    const std::pair<const char*, int> members[] = {{"x", 0}, {"Y", 1}, {"z", 2},  {"W", 3},
                                                   {"Angle", 3}, {"", -1}, {"xy", -1}, {"ANGLE ", -1}};
    for (const auto& m : members)
        EXPECT_EQ(player.indexOfCoordinateValue(m.first), m.second) << m.first;

    // The arguments are two values, their two times and the time wanted: 2 + 0.25 * (4 - 2) = 2.5.
    EXPECT_FLOAT_EQ(player.interpolateLinear(2, 4, 0, 1, 0.25f), 2.5f);
    // Equal key times would divide by zero, so the first value is returned.
    EXPECT_FLOAT_EQ(player.interpolateLinear(2, 4, 1, 1, 5), 2.0f);
    // Halfway between times 0 and 2 the expected value is 3, the midpoint of 2 and 4, even with
    // tangents this large.
    EXPECT_FLOAT_EQ(player.interpolateBezier(2, 4, 0, 2, 1, Eigen::Vector2f(9, 9), Eigen::Vector2f(-9, 9)), 3.0f);
    EXPECT_FLOAT_EQ(player.interpolateBezier(2, 4, 3, 3, 1, Eigen::Vector2f(), Eigen::Vector2f()), 2.0f);
    EXPECT_FLOAT_EQ(player.lerp(1, 3, 0.5f), 2.0f);
}
