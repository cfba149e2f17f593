/*
 * Builds small scenes in memory and checks how replaceJoints and replaceSharedStreams carry the
 * contents of a second scene into an existing one. For joints, the fixture sets up two joint
 * nodes, a skin and its controller, jointsScene supplies the new points, and the tests read back
 * the node transforms, the inverse bind matrices and the bind-shape matrix. Start values such as 7
 * and 5 differ from the expected results, so an untouched value shows. The stream tests pair plain
 * meshes and look at which arrays were copied.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "scene/geometry/Controller.h"
#include "scene/geometry/Mesh.h"
#include "scene/Node.h"
#include "scene/SceneManager.h"
#include "scene/geometry/Skin.h"
#include "scene/geometry/Stream.h"
#include "scene/geometry/StreamMapping.h"
#include "support/EventRecorder.h"

using velmaris::scene::Controller;
using velmaris::scene::IGeometry;
using velmaris::scene::Mesh;
using velmaris::scene::Node;
using velmaris::scene::SceneManager;
using velmaris::scene::Skin;
using velmaris::scene::Stream;
using velmaris::scene::StreamMapping;
using velmaris::testing::LogRecorder;

namespace {

// A joints scene whose single mesh holds the points in a POSITION stream.
boost::shared_ptr<SceneManager> jointsScene(const std::vector<float>& values, int stride = 3)
{
    auto scene = boost::make_shared<SceneManager>();
    auto mesh = boost::make_shared<Mesh>("joints", "");
    auto stream = boost::make_shared<Stream>("points", stride, true);
    // A tuple is inserted only when all its values are there: six floats at stride 3 give k = 0
    // and 3, two tuples, and an empty vector gives a stream with none, still mapped as POSITION.
    for (std::size_t k = 0; k + stride <= values.size(); k += stride)
        stream->insertValue(stride, &values[k]);
    mesh->addStream(stream);
    mesh->setVertices({StreamMapping(velmaris::scene::POSITION, stream, 0)});
    scene->getGeometryManager()->addGeometry(mesh);
    return scene;
}

// Reads exactly 16 values row by row, so a shorter list would be read past its end. Assigning
// through m(r, c) lets the constants below be written as rows, whatever order Eigen stores them
// in.
Eigen::Matrix4f rows(std::initializer_list<float> values)
{
    Eigen::Matrix4f m;
    auto it = values.begin();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = *it++;
    return m;
}

// The frames of the root joint at (0, 0, 0) with its child at (2, 0, 0).
const Eigen::Matrix4f kRootFrame = rows({1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
// The columns are the joint's axes and its position. The x axis points from the joint to its
// target; the child has no joint below it, so its target is the point (1, 0, 0), and (1, 0, 0) -
// (2, 0, 0) gives the -1 in the first column. The root looks at the child, hence its +1.
const Eigen::Matrix4f kChildFrame = rows({-1, 0, 0, 2, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 1});
// A node stores its transform relative to its parent, so this is the inverse of kRootFrame times
// kChildFrame. The root's rotation leaves the x axis alone, so the offset stays (2, 0, 0).
const Eigen::Matrix4f kChildLocal = rows({-1, 0, 0, 2, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
const Eigen::Matrix4f kRootInverseBind = rows({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1});
// The child's frame is its own inverse, so this equals kChildFrame. The root's inverse differs
// from kRootFrame in the signs of its rotation, so it is the root that would reveal a missing
// inversion.
const Eigen::Matrix4f kChildInverseBind = rows({-1, 0, 0, 2, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 1});

// The stream holds 16 floats a joint with the translation at the end of each row, so the x offset
// of joint 1 is at 16 + 0 + 3 = 19. Copying the array straight into Eigen's column-major storage
// would transpose it.
Eigen::Matrix4f storedRowByRow(const Stream& stream, std::size_t k)
{
    Eigen::Matrix4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = stream.data[16 * k + 4 * r + c];
    return m;
}

} // namespace

// A plain root holding the skeleton j0 -> j1, and one controller whose skin
// lists both joints.
class JointReplacement : public ::testing::Test {
protected:
    // Also called again by table tests: every call starts a fresh scene.
    void SetUp() override
    {
        scene = boost::make_shared<SceneManager>();
        holder = addNode(scene->getRoot(), "holder", "");
        j0 = addNode(holder, "j0", "JOINT");
        j1 = addNode(j0, "j1", "JOINT");
        j1->setTranslation(Eigen::Translation3f(5.0f, 5.0f, 5.0f));

        names = boost::make_shared<Stream>("names", 1, true);
        names->names = {"j0", "j1"};
        inverseBinds = boost::make_shared<Stream>("ibm", 16, true);
        // 32 floats are two matrices of 16, one for each name. The count is set by hand because
        // data is filled directly.
        inverseBinds->data.assign(32, 7.0f);
        inverseBinds->count = 2;
        skin = boost::make_shared<Skin>(boost::shared_ptr<IGeometry>());
        skin->setStreams({names, inverseBinds});
        skin->setJointsInput("JOINT", "names");
        skin->setJointsInput("INV_BIND_MATRIX", "ibm");
        skin->setBindShapeMatrix(2.0f * Eigen::Matrix4f::Identity());
        controller = boost::make_shared<Controller>("skinController", "");
        controller->setSkin(skin);
        scene->addController(controller);
    }

    boost::shared_ptr<Node> addNode(const boost::shared_ptr<Node>& parent, const std::string& id,
                                    const std::string& type)
    {
        auto node = boost::make_shared<Node>(scene);
        node->setID(id);
        node->setType(type);
        parent->addNode(node);
        return node;
    }

    // Nothing of the skeleton or the skin has changed.
    void expectUnchanged() const
    {
        EXPECT_TRUE(j0->getTransformations().isIdentity());
        EXPECT_TRUE(j1->getTransformations().isApprox(
            Eigen::Matrix4f(Eigen::Affine3f(Eigen::Translation3f(5.0f, 5.0f, 5.0f)).matrix())));
        EXPECT_EQ(inverseBinds->data, std::vector<float>(32, 7.0f));
        EXPECT_TRUE(skin->getBindShapeMatrix().isApprox(2.0f * Eigen::Matrix4f::Identity()));
    }

    boost::shared_ptr<SceneManager> scene;
    // SetUp does not renew the recorder, so messages from an earlier table row remain until
    // clear() is called.
    LogRecorder log{"SceneManager.log"};
    boost::shared_ptr<Node> holder, j0, j1;
    boost::shared_ptr<Stream> names, inverseBinds;
    boost::shared_ptr<Skin> skin;
    boost::shared_ptr<Controller> controller;
};

TEST_F(JointReplacement, FramesOfATwoJointSkeleton)
{
    // Both layouts describe the same skeleton. The first has one tuple a joint; the second has
    // four, the joint's point followed by three tips, so 8 tuples serve 2 joints and the points
    // are tuples 0 and 4, again (0, 0, 0) and (2, 0, 0).
    const std::vector<std::vector<float>> layouts = {
        {0, 0, 0, 2, 0, 0},
        // The joint-with-axes layout: the axis tips change nothing.
        {0, 0, 0, 9, 9, 9, -3, 4, 1, 0, 0, 8, 2, 0, 0, 1, 1, 1, 6, -6, 6, 0, 3, 0},
    };
    for (const std::vector<float>& layout : layouts) {
        // replaceJoints writes into the nodes and the skin, so without new ones the second layout
        // could pass on the first one's results.
        SetUp();
        scene->replaceJoints(jointsScene(layout));
        EXPECT_TRUE(j0->getTransformations().isApprox(kRootFrame, 1e-5f)) << j0->getTransformations();
        EXPECT_TRUE(j1->getTransformations().isApprox(kChildLocal, 1e-5f)) << j1->getTransformations();
        EXPECT_TRUE(j1->getCombinedTransformations().isApprox(kChildFrame, 1e-5f));
        EXPECT_TRUE(storedRowByRow(*inverseBinds, 0).isApprox(kRootInverseBind, 1e-5f));
        EXPECT_TRUE(storedRowByRow(*inverseBinds, 1).isApprox(kChildInverseBind, 1e-5f));
        EXPECT_TRUE(skin->getBindShapeMatrix().isIdentity());
    }
}

// The joints' written place follows the names of the "JOINT" input, and a
// joint it does not list keeps its old matrix.
TEST_F(JointReplacement, InverseBindMatricesFollowTheJointNames)
{
    // Place 0 now belongs to j1 and receives its matrix although j1 is the second joint of the
    // tree. "other" names no node, so floats 16 to 31 stay 7, and j0 has no place to be written
    // to.
    names->names = {"j1", "other"};
    scene->replaceJoints(jointsScene({0, 0, 0, 2, 0, 0}));
    EXPECT_TRUE(storedRowByRow(*inverseBinds, 0).isApprox(kChildInverseBind, 1e-5f));
    EXPECT_EQ(std::vector<float>(inverseBinds->data.begin() + 16, inverseBinds->data.end()),
              std::vector<float>(16, 7.0f));
    EXPECT_TRUE(j0->getTransformations().isApprox(kRootFrame, 1e-5f)) << "the node changes all the same";
}

TEST_F(JointReplacement, ChildPointComesFromTheFirstChildOnly)
{
    // j0's first child is a plain node, j1 comes second.
    j0->removeChild(j1);
    j0->addNode(boost::make_shared<Node>(scene));
    j0->addNode(j1);
    scene->replaceJoints(jointsScene({3, 0, 0, 5, 0, 0}));
    // j0 at (3, 0, 0) looks at the point (1, 0, 0), not at j1.
    const Eigen::Matrix4f world = j0->getCombinedTransformations();
    // The direction is (1, 0, 0) - (3, 0, 0) = (-2, 0, 0), normalised to -1. Taking j1 at (5, 0,
    // 0) as the target would give +1.
    EXPECT_TRUE((world.block<3, 1>(0, 0).isApprox(Eigen::Vector3f(-1, 0, 0), 1e-5f))) << world;
    EXPECT_TRUE((world.block<3, 1>(0, 3).isApprox(Eigen::Vector3f(3, 0, 0), 1e-5f)));
    EXPECT_TRUE((j1->getCombinedTransformations().block<3, 1>(0, 3).isApprox(Eigen::Vector3f(5, 0, 0), 1e-5f)));
}

// A joint without child joint standing at (1, 0, 0) has no direction; it
// still gets a proper frame.
TEST_F(JointReplacement, ZeroLengthDirectionGetsAFrame)
{
    scene->replaceJoints(jointsScene({0, 0, 0, 1, 0, 0}));
    const Eigen::Matrix4f world = j1->getCombinedTransformations();
    // Dividing a zero vector by its length would fill the frame with NaN, and that would spread
    // into the inverse bind matrix checked last.
    EXPECT_TRUE(world.allFinite()) << world;
    EXPECT_TRUE((world.block<3, 3>(0, 0).isUnitary(1e-5f)));
    EXPECT_TRUE((world.block<3, 1>(0, 3).isApprox(Eigen::Vector3f(1, 0, 0), 1e-5f)));
    EXPECT_TRUE(storedRowByRow(*inverseBinds, 1).allFinite());
}

TEST_F(JointReplacement, FailedChecksChangeNothing)
{
    // One row a failure. prepare alters the fixture's own scene, joints builds the incoming one,
    // and line is the message expected. Both are functions because they must run after SetUp has
    // replaced the members they reach.
    struct Case {
        const char* what;
        std::function<boost::shared_ptr<SceneManager>()> joints;
        std::function<void()> prepare;
        const char* line;
    };
    const char* kGeometry = "Invalid joints scene. Found more than one geometry.";
    const char* kVertices = "Invalid joints scene. Found more than one vertices stream mapping.";
    const char* kJoints = "Invalid joints scene. Found different number of joints.";
    const char* kController = "Invalid scene. Scene must have one and only one controller.";
    const char* kSkin = "Invalid scene. Scene must have one and only one controller with a valid skin.";
    const std::vector<float> good = {0, 0, 0, 2, 0, 0};
    auto nothing = [] {};
    const std::vector<Case> cases = {
        {"no geometry", [] { return boost::make_shared<SceneManager>(); }, nothing, kGeometry},
        {"two geometries",
         [&] {
             auto s = jointsScene(good);
             s->getGeometryManager()->addGeometry(boost::make_shared<Mesh>("second", ""));
             return s;
         },
         nothing, kGeometry},
        {"no POSITION mapping",
         [] {
             auto s = boost::make_shared<SceneManager>();
             s->getGeometryManager()->addGeometry(boost::make_shared<Mesh>("bare", ""));
             return s;
         },
         nothing, kVertices},
        {"stride 2", [] { return jointsScene({0, 0, 2, 0}, 2); }, nothing, kVertices},
        {"fewer values than tuples",
         [&] {
             auto s = jointsScene(good);
             std::vector<boost::shared_ptr<IGeometry>> g;
             s->getGeometryManager()->getGeometries(g);
             // Shrinks the array directly: the stream's count still promises two tuples, six
             // floats, while four are left.
             boost::dynamic_pointer_cast<Mesh>(g[0])->getVertices()[0].stream->data.resize(4);
             return s;
         },
         nothing, kVertices},
        {"3 tuples for 2 joints", [] { return jointsScene({0, 0, 0, 2, 0, 0, 4, 0, 0}); }, nothing, kJoints},
        {"no controller", [&] { return jointsScene(good); },
         [&] { scene->setControllersLibrary({}); }, kController},
        {"two controllers", [&] { return jointsScene(good); },
         [&] { scene->addController(boost::make_shared<Controller>("second", "")); }, kController},
        {"no skin", [&] { return jointsScene(good); },
         [&] { scene->setControllersLibrary({boost::make_shared<Controller>("bare", "")}); }, kSkin},
        {"no INV_BIND_MATRIX input", [&] { return jointsScene(good); },
         [&] {
             auto bare = boost::make_shared<Skin>(boost::shared_ptr<IGeometry>());
             bare->setStreams({names});
             bare->setJointsInput("JOINT", "names");
             controller->setSkin(bare);
         },
         kSkin},
        {"INV_BIND_MATRIX shorter than the names", [&] { return jointsScene(good); },
         [&] { names->names.push_back("third"); }, kSkin},
    };
    for (const Case& c : cases) {
        SetUp();
        log.clear();
        c.prepare();
        scene->replaceJoints(c.joints());
        EXPECT_TRUE(log.contains(c.line)) << c.what;
        // Exactly one message shows that the first failed check ends the call, before a later one
        // can report.
        EXPECT_EQ(log.messages().size(), 1u) << c.what;
        expectUnchanged();
    }
}

TEST_F(JointReplacement, EmptyJointsScenePointerDoesNothing)
{
    scene->replaceJoints(boost::shared_ptr<SceneManager>());
    EXPECT_TRUE(log.messages().empty());
    expectUnchanged();
}

// Called directly on a scene without joints the checks pass and the skin's
// bind-shape matrix is reset.
TEST_F(JointReplacement, SceneWithoutJoints)
{
    j0->setType("");
    j1->setType("");
    // No joints against no tuples is an equal number, so the call goes through; with no joint to
    // write, the matrices keep their 7s.
    scene->replaceJoints(jointsScene({}));
    EXPECT_TRUE(log.messages().empty());
    EXPECT_TRUE(skin->getBindShapeMatrix().isIdentity());
    EXPECT_EQ(inverseBinds->data, std::vector<float>(32, 7.0f));
}

// ---------------------------------------------------------------- shared streams

namespace {
boost::shared_ptr<Stream> addStream(const boost::shared_ptr<Mesh>& mesh, velmaris::scene::StreamSemantic semantic,
                                    int stride, std::vector<float> values)
{
    auto stream = boost::make_shared<Stream>("s", stride, true);
    stream->data = std::move(values);
    // The quotient is the number of tuples, 8 floats at stride 4 being 2. The size is read from
    // the stream because values has been moved from, and stride 0 is kept out of the division.
    stream->count = stride == 0 ? 0 : static_cast<int>(stream->data.size()) / stride;
    mesh->addStream(stream);
    mesh->addVerticesMapping(StreamMapping(semantic, stream, 0));
    return stream;
}
} // namespace

TEST(ReplaceSharedStreams, CopiesValuesOfMatchingStreams)
{
    auto here = boost::make_shared<SceneManager>();
    auto other = boost::make_shared<SceneManager>();
    auto a = boost::make_shared<Mesh>("a", "");
    auto b = boost::make_shared<Mesh>("b", "");
    here->getGeometryManager()->addGeometry(a);
    other->getGeometryManager()->addGeometry(b);
    auto position = addStream(a, velmaris::scene::POSITION, 3, {0, 0, 0, 1, 1, 1});
    auto normal = addStream(a, velmaris::scene::NORMAL, 3, {0, 0, 1});
    auto color = addStream(a, velmaris::scene::COLOR, 4, {1, 1, 1, 1, 0, 0, 0, 0});
    addStream(b, velmaris::scene::POSITION, 3, {5, 5, 5, 6, 6, 6});
    addStream(b, velmaris::scene::NORMAL, 3, {0, 1, 0, 1, 0, 0}); // another tuple count
    addStream(b, velmaris::scene::COLOR, 2, {9, 9, 9, 9});         // another stride

    // Streams of the same semantic are compared by stride and tuple count. POSITION agrees in
    // both; NORMAL has 1 tuple against 2; COLOR has 2 tuples on each side but stride 4 against 2.
    here->replaceSharedStreams(other);
    EXPECT_EQ(position->data, (std::vector<float>{5, 5, 5, 6, 6, 6}));
    EXPECT_EQ(position->name, "s");
    EXPECT_EQ(normal->data, (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(color->data, (std::vector<float>{1, 1, 1, 1, 0, 0, 0, 0}));

    here->replaceSharedStreams(boost::shared_ptr<SceneManager>());
}

TEST(ReplaceSharedStreams, StopsAtTheFirstPairOfOtherTypes)
{
    auto here = boost::make_shared<SceneManager>();
    auto other = boost::make_shared<SceneManager>();
    auto a0 = boost::make_shared<Mesh>("a0", "");
    auto a1 = boost::make_shared<Mesh>("a1", "");
    auto b0 = boost::make_shared<Mesh>("b0", "");
    auto b1 = boost::make_shared<Mesh>("b1", "");
    b0->setType(IGeometry::CONVEX_MESH);
    for (auto m : {a0, a1})
        here->getGeometryManager()->addGeometry(m);
    for (auto m : {b0, b1})
        other->getGeometryManager()->addGeometry(m);
    auto later = addStream(a1, velmaris::scene::POSITION, 3, {0, 0, 0});
    addStream(b1, velmaris::scene::POSITION, 3, {1, 1, 1});
    // Geometries pair up by position, a0 with b0 and a1 with b1. The second pair would match, one
    // tuple at stride 3, so its zeros survive only because the first pair ends the work.
    here->replaceSharedStreams(other);
    EXPECT_EQ(later->data, (std::vector<float>{0, 0, 0}));
}
