#include "scene/animation/AnimationManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <unordered_map>


#include "core/logger/BasicDecorator.h"
#include "core/logger/ConsoleWriter.h"
#include "core/utils/Angles.h"
#include "core/utils/Matrix.h"
#include "scene/animation/Animation.h"
#include "scene/Camera.h"
#include "scene/CameraInstance.h"
#include "scene/transform/ITransformation.h"
#include "scene/Node.h"
#include "scene/animation/Sampler.h"
#include "scene/animation/detail/KeyCursor.h"
#include "scene/detail/TransformationEvents.h"
#include "scene/SceneManager.h"
#include "scene/geometry/Stream.h"
#include "scene/transform/TransformationMatrix.h"
#include "scene/transform/TransformationRotate.h"
#include "scene/transform/TransformationScale.h"
#include "scene/transform/TransformationTranslate.h"

namespace velmaris {
namespace scene {

using boost::posix_time::time_duration;

namespace {

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

inline bool isTimeStream(const Stream* input)
{
    if (!input || input->params.size() != 1)
        return false;
    const std::string& name = input->params.front().first;
    return name.size() == 4 && std::memcmp(name.data(), "TIME", 4) == 0;
}

// A rotation needs a unit axis; a zero axis gives none (the identity).
Eigen::Matrix3f rotationAbout(const Eigen::Vector3f& axis, float radians)
{
    const float length = axis.norm();
    if (!(length > 0.0f))
        return Eigen::Matrix3f::Identity();
    return Eigen::AngleAxisf(radians, axis / length).toRotationMatrix();
}

Eigen::Vector3f toEigen(const core::utils::Vector<float, 3>& v)
{
    return Eigen::Vector3f(v[0], v[1], v[2]);
}

// The 16 floats of a local matrix, row by row, as the matrix elements and
// the key values keep them.
core::utils::Matrix rowMajor(const Eigen::Matrix4f& m)
{
    float rows[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rows[r * 4 + c] = m(r, c);
    return core::utils::Matrix(rows);
}

void replaceWithMatrixElement(const boost::shared_ptr<Node>& node)
{
    boost::shared_ptr<ITransformation> element(new TransformationMatrix(rowMajor(node->getTransformations())));
    element->setSid("transform");
    node->setOriginalTransformations(std::vector<boost::shared_ptr<ITransformation>>(1, element));
}

inline bool allFinite(const Eigen::Matrix3f& m)
{
    return std::isfinite(m.sum() * 0.0f);
}

// The object's first two cache lines, for reading and writing.
inline void prefetchObject(const void* object)
{
#if defined(__GNUC__)
    if (!object)
        return;
    __builtin_prefetch(object, 1);
    __builtin_prefetch(static_cast<const char*>(object) + 64, 1);
#else
    (void)object;
#endif
}

std::int64_t ticksOf(const time_duration& d)
{
    return d.total_microseconds();
}

time_duration durationOf(std::int64_t microseconds)
{
    return boost::posix_time::microseconds(microseconds);
}

} // namespace

// ---------------------------------------------------------------- the plan

// What evaluation needs of one channel, found once per plan.
struct AnimationManager::Plan {
    // The rotations and column lengths of the two keys a matrix channel
    // blends (each is an SVD), kept while the channel stays on keys k0, k1
    // of unchanged streams.
    struct KeyPair {
        bool valid = false;
        std::size_t k0 = 0, k1 = 0;
        Eigen::Quaternionf rotation[2];
        Eigen::Vector3f lengths[2];
        Eigen::Vector3f translation[2];
        // What Eigen's slerp from rotation[0] to rotation[1] computes before
        // it looks at the blend factor, kept for the pair.
        float dot, theta, sinTheta;
        // Whether both rotations are finite.
        bool finite;

        void decompose(const float* a, const float* b);
        // rotation[0].slerp(s, rotation[1]), bit for bit, with two sines
        // instead of three and an arc cosine.
        Eigen::Quaternionf slerp(float s) const;
    };

    // What a stream looked like when the channel last read it: a change of
    // buffer, length or generation means its values may have changed.
    struct Stamp {
        const void* buffer = nullptr;
        std::size_t size = 0;
        std::uint64_t generation = 0;

        // Records the stream as it is now; true when that differs.
        bool renew(const void* nowBuffer, std::size_t nowSize, std::uint64_t nowGeneration)
        {
            if (buffer == nowBuffer && size == nowSize && generation == nowGeneration)
                return false;
            buffer = nowBuffer;
            size = nowSize;
            generation = nowGeneration;
            return true;
        }
    };

    struct Slot;

    // The two keys of a channel around the evaluated time t: k1 the first at
    // or after t, k0 the one before it (k1 itself at the first key).
    struct Keys {
        std::size_t k0, k1;
        float t0, t1, t;
        InterpolationType kind;
        const std::vector<float>* values; // the output stream's floats
    };

    struct Channel {
        int slot = -1; // -1: the channel names no node of the scene
        int kind = ITransformation::MATRIX;
        int coordinate = -1;
        boost::shared_ptr<Stream> input;
        boost::shared_ptr<Stream> output;
        boost::shared_ptr<Stream> interpolation;
        boost::shared_ptr<TransformationRotate> rotate;
        // Learnt from the streams, kept while none of them changed.
        Stamp inputStamp, outputStamp, namesStamp;
        unsigned long keyRevision = 0;
        bool stamped = false;
        detail::KeyCursor cursor;
        // The interpolation kind of key kindKey.
        std::size_t kindKey = 0;
        bool kindKnown = false;
        InterpolationType kindOfKey = InterpolationType::LINEAR;
        KeyPair keys;

        // Forgets what was learnt from the streams when they changed.
        void followStreams(unsigned long keyEdits);
        // Asks for the memory keysAt and apply read first.
        template <typename Slots>
        void prefetch(Slots& slots) const
        {
            if (slot < 0)
                return;
            prefetchObject(input.get());
            prefetchObject(output.get());
            prefetchObject(interpolation.get());
            prefetchObject(&slots[slot]);
        }
        // The keys around t; false when the channel names no node, has no
        // time input, ends before t, or lacks an output or an interpolation
        // for key k0.
        bool keysAt(const AnimationManager& player, float t, unsigned long keyEdits, Keys& out);
        // The channel's contribution to its node's matrices: a matrix channel
        // goes into M0 and the scale, a translate into M0, a scale into M2, a
        // rotate into M1. Look-at and skew elements contribute nothing.
        void apply(AnimationManager& player, Slot& target, const Keys& at);
        void applyMatrix(const AnimationManager& player, Slot& target, const Keys& at);
        void applyTranslateOrScale(AnimationManager& player, Slot& target, const Keys& at) const;
        void applyRotate(AnimationManager& player, Slot& target, const Keys& at);
    };

    // One animated node, in the order of a map keyed by the node.
    struct Slot {
        EIGEN_MAKE_ALIGNED_OPERATOR_NEW
        boost::shared_ptr<Node> node;
        // Products with an identity are skipped: most nodes have one matrix
        // channel and nothing else.
        bool baseIsIdentity;
        bool m0IsIdentity, m1IsIdentity;
        // M2 is the identity with `scale` on its diagonal until a scale
        // channel multiplies it: only then is the whole matrix kept.
        bool m2IsDiagonal;
        // Whether M0 x M1 holds only rotations (blended matrix keys, rotate
        // channels) and translations: its columns then have unit length
        // within rounding, and the node need not divide them by it.
        bool unitColumns;
        Eigen::Vector3f scale;
        Eigen::Matrix4f m0;
        Eigen::Matrix4f m1, m2;
        Eigen::Matrix4f base;

        void multiplyM0(const Eigen::Matrix4f& right)
        {
            if (m0IsIdentity)
                m0 = right;
            else
                m0 = m0 * right;
            m0IsIdentity = false;
        }
        void setScale(int i, float value)
        {
            if (m2IsDiagonal)
                scale[i] = value;
            else
                m2(i, i) = value;
        }
        void multiplyM2(const Eigen::Matrix4f& right)
        {
            if (m2IsDiagonal) {
                m2.setIdentity();
                m2.diagonal().head<3>() = scale;
                m2IsDiagonal = false;
            }
            m2 = m2 * right;
        }
        Eigen::Vector3f scaleFactors() const
        {
            return m2IsDiagonal ? scale : Eigen::Vector3f(m2(0, 0), m2(1, 1), m2(2, 2));
        }
        // Identity matrices and unit scale, before the channels of a tick.
        // The tick whose channels the matrices hold.
        unsigned long tick = 0;

        // Identity matrices and unit scale, before the first channel of a
        // tick.
        void startTick(unsigned long now)
        {
            if (tick != now) {
                tick = now;
                restart();
            }
        }
        void restart()
        {
            m0IsIdentity = true;
            m1IsIdentity = true;
            m2IsDiagonal = true;
            unitColumns = true;
            scale.setOnes();
        }
    };

    boost::shared_ptr<Animation> clip;
    // What the plan was built from: the revisions of clips, samplers and
    // nodes, and the root of the walk (empty when the scene had none).
    unsigned long clipRevision = 0;
    unsigned long samplerRevision = 0;
    unsigned long treeRevision = 0;
    boost::shared_ptr<Node> root;
    std::vector<Channel> channels;
    std::vector<Slot, Eigen::aligned_allocator<Slot>> slots;
    // Counts the plan's ticks; a slot no channel reached in a tick is
    // restarted when it is written.
    unsigned long tick = 0;
    // How many channels or nodes ahead a tick asks for memory.
    static const std::size_t kAhead = 4;

    // Every channel at t, into the matrices of its slot. keyEdits: the
    // clips' key-edit count now.
    void evaluate(AnimationManager& player, float t, unsigned long keyEdits);
    // Each node's local matrix, base * M0 * M1, and scale, written to it.
    void writePlacements(const boost::shared_ptr<SceneManager>& scene);
};

// ---------------------------------------------------------------- life

AnimationManager::AnimationManager()
    : currentTime(0), loopDuration(0, 0, 0), timeTarget(0, 0, 0), isPaused(true), smooth(true), timeChanged(false)
{
    boost::shared_ptr<core::logger::ConsoleWriter> writer(new core::logger::ConsoleWriter());
    writer->setDecorator(boost::shared_ptr<core::logger::IDecorator>(new core::logger::BasicDecorator()));
    logger.addWriter(writer);
}

AnimationManager::~AnimationManager() = default;

void AnimationManager::attach(boost::shared_ptr<SceneManager> scene)
{
    sceneManager = scene;
    currentTime = 0;
    invalidatePlan();
}

// ---------------------------------------------------------------- time

time_duration AnimationManager::getCurrentTime() const
{
    return durationOf(currentTime.load());
}

void AnimationManager::pause()
{
    isPaused = true;
    timeTarget = getCurrentTime();
}

void AnimationManager::setTime(time_duration time)
{
    if (time > loopDuration)
        time = loopDuration;
    timeTarget = time;
    currentTime = ticksOf(time);
    timeChanged = true;
}

bool AnimationManager::update(time_duration elapsed)
{
    const boost::shared_ptr<SceneManager> scene = sceneManager.lock();
    if (!scene || !animation)
        return false;

    time_duration now = getCurrentTime();
    if (isPaused) {
        if (now < timeTarget) {
            now += elapsed;
            if (now > timeTarget)
                now = timeTarget;
            if (now > loopDuration)
                now = loopDuration;
        } else if (timeTarget < now) {
            now -= elapsed;
            if (now < timeTarget)
                now = timeTarget;
            if (now.total_milliseconds() < 0)
                now = time_duration(0, 0, 0);
        }
        if (!smooth)
            now = timeTarget;
    } else if (now + elapsed >= loopDuration) {
        now = now + elapsed - loopDuration;
    } else {
        now += elapsed;
    }
    // The time line reads the time from the GUI thread: store it once, as
    // it stands after the tick, never a value past the loop on the way.
    if (isPaused && now.total_milliseconds() == timeTarget.total_milliseconds() && !timeChanged) {
        currentTime = ticksOf(now);
        return false;
    }
    timeChanged = false;
    if (!(now < loopDuration)) {
        currentTime = ticksOf(loopDuration);
        return false;
    }
    currentTime = ticksOf(now);

    const float t = static_cast<float>(static_cast<double>(now.total_milliseconds()) / 1000.0);
    playAnimation(scene, t);
    return true;
}

// ---------------------------------------------------------------- clips

void AnimationManager::setAnimation(boost::shared_ptr<Animation> clip)
{
    currentTime = 0;
    timeTarget = time_duration(0, 0, 0);
    loopDuration = time_duration(0, 0, 0);
    animation = clip;
    invalidatePlan();
    if (!clip)
        return;

    const boost::shared_ptr<SceneManager> scene = sceneManager.lock();
    setUpAnimation(clip, scene);

    for (const auto& entry : targetedTransformations) {
        const boost::shared_ptr<Node>& node = entry.first;
        const std::vector<std::string>& sids = entry.second;
        Eigen::Matrix4f base = Eigen::Matrix4f::Identity();
        for (const boost::shared_ptr<ITransformation>& element : node->getOriginalTransformations()) {
            if (!element || std::find(sids.begin(), sids.end(), element->getSid()) != sids.end())
                continue;
            Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
            switch (element->getType()) {
            case ITransformation::MATRIX: {
                const core::utils::Matrix values = boost::static_pointer_cast<TransformationMatrix>(element)->getMatrix();
                m = Eigen::Map<const Eigen::Matrix4f>(values.getMatrix());
                break;
            }
            case ITransformation::ROTATE: {
                boost::shared_ptr<TransformationRotate> rotate = boost::static_pointer_cast<TransformationRotate>(element);
                m.topLeftCorner<3, 3>() = rotationAbout(toEigen(rotate->getRotationAxis()),
                                                        core::utils::degreesToRadians(rotate->getAngle()));
                break;
            }
            case ITransformation::SCALE: {
                const Eigen::Vector3f s = toEigen(boost::static_pointer_cast<TransformationScale>(element)->getScale());
                m.diagonal().head<3>() = s;
                break;
            }
            case ITransformation::TRANSLATE:
                m.block<3, 1>(0, 3) =
                    toEigen(boost::static_pointer_cast<TransformationTranslate>(element)->getTranslation());
                break;
            default: // look-at and skew elements do not place the node here
                continue;
            }
            base = base * m;
        }
        baseMatrices[node] = base;
    }

    frameTimes.clear();
    calculateFrameTimes(clip, frameTimes);
}

namespace {
// Pre-order, the first node with an id wins, as SceneManager::getNodeByID.
typedef std::unordered_map<std::string, boost::shared_ptr<Node>> NodeIndex;

NodeIndex indexNodes(const std::vector<boost::shared_ptr<Node>>& nodes)
{
    NodeIndex index;
    index.reserve(nodes.size());
    for (const boost::shared_ptr<Node>& node : nodes)
        if (node)
            index.emplace(node->getID(), node);
    return index;
}

boost::shared_ptr<Node> findNode(const NodeIndex& index, const std::string& id)
{
    NodeIndex::const_iterator it = index.find(id);
    return it == index.end() ? boost::shared_ptr<Node>() : it->second;
}

boost::shared_ptr<ITransformation> elementWithSid(const boost::shared_ptr<Node>& node, const std::string& sid)
{
    for (const boost::shared_ptr<ITransformation>& element : node->getOriginalTransformations())
        if (element && element->getSid() == sid)
            return element;
    return boost::shared_ptr<ITransformation>();
}

void setUpClip(const boost::shared_ptr<Animation>& clip, const NodeIndex& index, time_duration& loop,
               std::map<boost::shared_ptr<Node>, std::vector<std::string>>& targeted)
{
    loop = std::max(loop, clip->getDuration());
    if (clip->getTimeRange() == 0)
        clip->setTimeRange(static_cast<int>(loop.total_milliseconds()));
    for (const Animation::Channel& channel : clip->getChannelArray()) {
        std::string nodeId, sid, member;
        Animation::splitTarget(channel.second, nodeId, sid, member);
        boost::shared_ptr<Node> node = findNode(index, nodeId);
        if (node && elementWithSid(node, sid))
            targeted[node].push_back(sid);
    }
    for (const boost::shared_ptr<Animation>& child : clip->getChildAnimations())
        if (child)
            setUpClip(child, index, loop, targeted);
}
} // namespace

void AnimationManager::setUpAnimation(boost::shared_ptr<Animation> clip, const boost::shared_ptr<SceneManager>& scene)
{
    // One index for the whole tree instead of one tree search per channel.
    const NodeIndex index = scene ? indexNodes(scene->getNodeArray()) : NodeIndex();
    setUpClip(clip, index, loopDuration, targetedTransformations);
}

void AnimationManager::calculateFrameTimes(boost::shared_ptr<Animation> clip, std::vector<float>& times)
{
    if (!clip)
        return;
    for (const boost::shared_ptr<Animation>& child : clip->getChildAnimations())
        calculateFrameTimes(child, times);
    const std::vector<Animation::Channel> channels = clip->getChannelArray();
    if (channels.empty() || !channels.front().first)
        return;
    boost::shared_ptr<Stream> input = channels.front().first->getStreamBySemantic(Sampler::INPUT);
    if (!input)
        return;
    for (float value : input->data)
        if (std::find(times.begin(), times.end(), value) == times.end())
            times.push_back(value);
}

void AnimationManager::removeFrameTime(float t)
{
    frameTimes.erase(std::remove(frameTimes.begin(), frameTimes.end(), t), frameTimes.end());
}

// ---------------------------------------------------------------- key frames

void AnimationManager::insertKeyframe(float t)
{
    const boost::shared_ptr<SceneManager> scene = sceneManager.lock();
    if (!scene || !animation)
        return;
    invalidatePlan();

    const std::vector<boost::shared_ptr<Node>> nodes = scene->getNodeArray();
    for (const boost::shared_ptr<Node>& node : nodes) {
        bool hasMatrix = false;
        for (const boost::shared_ptr<ITransformation>& element : node->getOriginalTransformations())
            if (element && element->getType() == ITransformation::MATRIX)
                hasMatrix = true;
        if (hasMatrix)
            continue;
        replaceWithMatrixElement(node);
        targetedTransformations[node].push_back("transform");
    }

    removeKeyFrame(animation, t);
    pause();
    insertFrameTime(t);

    const std::string sceneId = scene->getSceneID();
    for (const boost::shared_ptr<Node>& node : nodes) {
        if (node->getInstanceCameraCount() > 0) {
            boost::shared_ptr<Camera> camera = node->getInstanceCamera(0);
            boost::shared_ptr<CameraInstance> defaultCamera = getDefaultCamera();
            boost::shared_ptr<Camera> defaultCam = defaultCamera ? defaultCamera->getCamera() : boost::shared_ptr<Camera>();
            if (camera && defaultCam && camera->getID() == defaultCam->getID())
                continue;
        }
        if (node->getID() == sceneId)
            continue;
        animation->insertKeyFrame(node, t);
    }
    loopDuration = animation->getDuration();
}

void AnimationManager::removeKeyFrame(boost::shared_ptr<Animation> clip, float t)
{
    if (!clip)
        return;
    removeFrameTime(t);
    for (const boost::shared_ptr<Animation>& child : clip->getChildAnimations())
        if (child)
            child->removeKeyFrame(t);
    loopDuration = clip->getDuration();
}

// ---------------------------------------------------------------- cameras

boost::shared_ptr<CameraInstance> AnimationManager::getDefaultCamera()
{
    const boost::shared_ptr<SceneManager> scene = sceneManager.lock();
    if (!scene)
        return boost::shared_ptr<CameraInstance>();
    if (scene->getCameraInstanceCount() == 0)
        scene->createNewCamera(static_cast<Camera::Type>(0), "DefaultCamera", "");
    return scene->getCameraInstanceAt(0);
}

void AnimationManager::addAnimationCamera()
{
    const boost::shared_ptr<SceneManager> scene = sceneManager.lock();
    if (!scene)
        return;
    invalidatePlan();
    scene->createNewCamera(static_cast<Camera::Type>(0), "AnimationCamera", "");
    const unsigned int count = scene->getCameraInstanceCount();
    boost::shared_ptr<CameraInstance> last = count > 0 ? scene->getCameraInstanceAt(count - 1)
                                                       : boost::shared_ptr<CameraInstance>();
    boost::shared_ptr<Node> newNode = last ? last->getParentNode() : boost::shared_ptr<Node>();
    boost::shared_ptr<CameraInstance> defaultCamera = getDefaultCamera();
    boost::shared_ptr<Node> defaultNode = defaultCamera ? defaultCamera->getParentNode() : boost::shared_ptr<Node>();
    if (newNode && defaultNode)
        newNode->setTransformations(Eigen::Matrix4f(defaultNode->getTransformations()));
    if (newNode)
        replaceWithMatrixElement(newNode);
}

// ---------------------------------------------------------------- targets

std::vector<std::string> AnimationManager::getTargetedTransformationsForNode(boost::shared_ptr<Node> node) const
{
    auto it = targetedTransformations.find(node);
    return it == targetedTransformations.end() ? std::vector<std::string>() : it->second;
}

bool AnimationManager::isNodeTargeted(boost::shared_ptr<Node> node) const
{
    return targetedTransformations.find(node) != targetedTransformations.end();
}

// ---------------------------------------------------------------- interpolation

AnimationManager::InterpolationType AnimationManager::getInterpolationType(std::string name) const
{
    name = lowerCase(name);
    if (name == "step")
        return InterpolationType::STEP;
    if (name == "linear")
        return InterpolationType::LINEAR;
    if (name == "bezier")
        return InterpolationType::BEZIER;
    if (name == "hermite")
        return InterpolationType::HERMITE;
    if (name == "cardinal")
        return InterpolationType::CARDINAL;
    if (name == "bspline")
        return InterpolationType::BSPLINE;
    return InterpolationType::LINEAR;
}

int AnimationManager::indexOfCoordinateValue(std::string member) const
{
    member = lowerCase(member);
    if (member == "x")
        return 0;
    if (member == "y")
        return 1;
    if (member == "z")
        return 2;
    if (member == "w" || member == "angle")
        return 3;
    return -1;
}

float AnimationManager::interpolateBezier(float y0, float y1, float t0, float t1, float t, Eigen::Vector2f,
                                          Eigen::Vector2f) const
{
    return interpolateLinear(y0, y1, t0, t1, t);
}

float AnimationManager::interpolateLinear(float y0, float y1, float t0, float t1, float t) const
{
    if (t1 - t0 == 0.0f)
        return y0;
    return (y1 - y0) * (t - t0) / (t1 - t0) + y0;
}

float AnimationManager::interpolateKey(InterpolationType kind, float y0, float y1, float t0, float t1, float t) const
{
    if (kind == InterpolationType::STEP)
        return y0;
    if (kind == InterpolationType::LINEAR)
        return interpolateLinear(y0, y1, t0, t1, t);
    return interpolateBezier(y0, y1, t0, t1, t, Eigen::Vector2f::Zero(), Eigen::Vector2f::Zero());
}

// ---------------------------------------------------------------- evaluation

void AnimationManager::invalidatePlan()
{
    plan.reset();
}

bool AnimationManager::planIsCurrent(const boost::shared_ptr<SceneManager>& scene)
{
    if (!plan || plan->clip != animation || plan->clipRevision != Animation::getRevision() ||
        plan->samplerRevision != Sampler::getRevision() || plan->treeRevision != Node::getTreeRevision())
        return false;
    // Which node a channel names depends on the tree's pre-order and ids;
    // every change of them below the root counts in the tree revision, so
    // only the root itself remains to compare. A root, once made, stays.
    if (!plan->root)
        return scene->getNodeArray().empty(); // no root: do not make one
    return scene->getRoot() == plan->root;
}

void AnimationManager::buildPlan(const std::vector<boost::shared_ptr<Node>>& nodes)
{
    plan.reset(new Plan());
    plan->clip = animation;
    plan->clipRevision = Animation::getRevision();
    plan->samplerRevision = Sampler::getRevision();
    plan->treeRevision = Node::getTreeRevision();
    if (!nodes.empty())
        plan->root = nodes.front();
    const NodeIndex index = indexNodes(nodes);

    // Channels in evaluation order: a clip's children (depth first) before
    // its own channels.
    std::vector<boost::shared_ptr<Node>> slotNodes;
    std::unordered_map<const Node*, int> slotOf;
    std::vector<std::pair<boost::shared_ptr<Animation>, bool>> stack;
    stack.emplace_back(animation, false);
    while (!stack.empty()) {
        const boost::shared_ptr<Animation> clip = stack.back().first;
        const bool childrenDone = stack.back().second;
        if (!childrenDone) {
            stack.back().second = true;
            const std::vector<boost::shared_ptr<Animation>> children = clip->getChildAnimations();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (*it)
                    stack.emplace_back(*it, false);
            continue;
        }
        stack.pop_back();
        for (const Animation::Channel& source : clip->getChannelArray()) {
            Plan::Channel channel;
            std::string nodeId, sid, member;
            Animation::splitTarget(source.second, nodeId, sid, member);
            channel.coordinate = indexOfCoordinateValue(member);
            const boost::shared_ptr<Sampler>& sampler = source.first;
            if (sampler) {
                channel.input = sampler->getStreamBySemantic(Sampler::INPUT);
                channel.output = sampler->getStreamBySemantic(Sampler::OUTPUT);
                channel.interpolation = sampler->getStreamBySemantic(Sampler::INTERPOLATION);
            }
            const boost::shared_ptr<Node> node = findNode(index, nodeId);
            if (node) {
                auto found = slotOf.find(node.get());
                if (found == slotOf.end()) {
                    found = slotOf.emplace(node.get(), static_cast<int>(slotNodes.size())).first;
                    slotNodes.push_back(node);
                }
                channel.slot = found->second;
                const boost::shared_ptr<ITransformation> element = elementWithSid(node, sid);
                channel.kind = element ? element->getType() : ITransformation::MATRIX;
                if (channel.kind == ITransformation::ROTATE)
                    channel.rotate = boost::static_pointer_cast<TransformationRotate>(element);
            }
            plan->channels.push_back(channel);
        }
    }

    // The nodes are written in the order of a map keyed by the node.
    std::vector<int> order(slotNodes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return slotNodes[a] < slotNodes[b]; });
    std::vector<int> position(order.size());
    plan->slots.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        position[order[i]] = static_cast<int>(i);
        Plan::Slot& slot = plan->slots[i];
        slot.node = slotNodes[order[i]];
        auto base = baseMatrices.find(slot.node);
        slot.base = base == baseMatrices.end() ? Eigen::Matrix4f::Identity() : base->second;
        slot.baseIsIdentity = slot.base == Eigen::Matrix4f::Identity();
    }
    for (Plan::Channel& channel : plan->channels)
        if (channel.slot >= 0)
            channel.slot = position[channel.slot];
}

namespace {

Eigen::Matrix4f readRows(const float* rows)
{
    Eigen::Matrix4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = rows[r * 4 + c];
    return m;
}

} // namespace

// The steps of a tick, inline so that the compiler can fold each into its
// one caller: a tick visits every channel of the clip, and a call per step
// there costs measurably.
inline void AnimationManager::Plan::KeyPair::decompose(const float* a, const float* b)
{
    const float* raw[2] = {a, b};
    for (int k = 0; k < 2; ++k) {
        const Eigen::Matrix4f m = readRows(raw[k]);
        rotation[k] = Eigen::Quaternionf(Eigen::Affine3f(m).rotation());
        for (int c = 0; c < 3; ++c)
            lengths[k][c] = m.block<3, 1>(0, c).norm();
        translation[k] = m.block<3, 1>(0, 3);
    }
    finite = rotation[0].coeffs().allFinite() && rotation[1].coeffs().allFinite();
    dot = rotation[0].dot(rotation[1]);
    theta = std::acos(std::abs(dot));
    sinTheta = std::sin(theta);
    valid = true;
}

inline Eigen::Quaternionf AnimationManager::Plan::KeyPair::slerp(float s) const
{
    const float one = 1.0f - Eigen::NumTraits<float>::epsilon();
    float scale0, scale1;
    if (std::abs(dot) >= one) {
        scale0 = 1.0f - s;
        scale1 = s;
    } else {
        scale0 = std::sin((1.0f - s) * theta) / sinTheta;
        scale1 = std::sin(s * theta) / sinTheta;
    }
    if (dot < 0.0f)
        scale1 = -scale1;
    return Eigen::Quaternionf(scale0 * rotation[0].coeffs() + scale1 * rotation[1].coeffs());
}

inline void AnimationManager::Plan::Channel::followStreams(unsigned long keyEdits)
{
    const Stream* in = input.get();
    const Stream* out = output.get();
    const Stream* names = interpolation.get();
    bool changed = !stamped || keyRevision != keyEdits;
    changed |= inputStamp.renew(in->data.data(), in->data.size(), in->data.getGeneration());
    changed |= out ? outputStamp.renew(out->data.data(), out->data.size(), out->data.getGeneration()) : false;
    changed |= names ? namesStamp.renew(names->names.data(), names->names.size(), names->data.getGeneration())
                     : false;
    if (!changed)
        return;
    stamped = true;
    keyRevision = keyEdits;
    cursor.reset();
    kindKnown = false;
    keys.valid = false;
}

inline bool AnimationManager::Plan::Channel::keysAt(const AnimationManager& player, float t, unsigned long keyEdits,
                                                     Keys& out)
{
    if (slot < 0)
        return false;
    const Stream* in = input.get();
    if (!isTimeStream(in))
        return false;
    followStreams(keyEdits);
    const std::vector<float>& times = in->data;
    const std::size_t k1 = cursor.find(times.data(), times.size(), t);
    if (k1 == times.size())
        return false;
    const std::size_t k0 = k1 == 0 ? 0 : k1 - 1;

    const Stream* interpolations = interpolation.get();
    if (!output || !interpolations || k0 >= interpolations->names.size())
        return false;
    if (!kindKnown || kindKey != k0) {
        kindOfKey = player.getInterpolationType(interpolations->names[k0]);
        kindKey = k0;
        kindKnown = true;
    }
    out = Keys{k0, k1, times[k0], times[k1], t, kindOfKey, &output->data};
    return true;
}

inline void AnimationManager::Plan::Channel::apply(AnimationManager& player, Slot& target, const Keys& at)
{
    switch (kind) {
    case ITransformation::MATRIX:
        applyMatrix(player, target, at);
        break;
    case ITransformation::TRANSLATE:
    case ITransformation::SCALE:
        applyTranslateOrScale(player, target, at);
        break;
    case ITransformation::ROTATE:
        applyRotate(player, target, at);
        break;
    default:
        break;
    }
}

inline void AnimationManager::Plan::Channel::applyMatrix(const AnimationManager& player, Slot& target,
                                                          const Keys& at)
{
    const std::vector<float>& values = *at.values;
    if (values.size() < (at.k1 + 1) * 16)
        return;
    const float* a = values.data() + at.k0 * 16;
    const float* b = values.data() + at.k1 * 16;
    // The channel matrix goes straight into M0 while M0 is the identity.
    Eigen::Matrix4f product;
    Eigen::Matrix4f& c = target.m0IsIdentity ? target.m0 : product;
    if (at.kind == InterpolationType::STEP) {
        c = readRows(a);
        target.unitColumns = false; // a key as stored keeps its scale
    } else {
        float s = at.t1 == at.t0 ? 0.0f : (at.t - at.t0) / (at.t1 - at.t0);
        if (s > 0.99f)
            s = 1.0f;
        if (!keys.valid || keys.k0 != at.k0 || keys.k1 != at.k1) {
            keys.decompose(a, b);
            keys.k0 = at.k0;
            keys.k1 = at.k1;
        }
        // A blend of finite rotations by a finite factor is finite.
        if (!keys.finite || !std::isfinite(s))
            target.unitColumns = false;
        const Eigen::Matrix3f rotation = keys.slerp(s).toRotationMatrix();
        for (int col = 0; col < 3; ++col)
            for (int r = 0; r < 3; ++r)
                c(r, col) = rotation(r, col);
        for (int r = 0; r < 3; ++r)
            c(r, 3) = player.lerp(keys.translation[0][r], keys.translation[1][r], s);
        c.row(3) << 0.0f, 0.0f, 0.0f, 1.0f;
        for (int i = 0; i < 3; ++i)
            target.setScale(i, player.lerp(keys.lengths[0][i], keys.lengths[1][i], s));
    }
    if (target.m0IsIdentity)
        target.m0IsIdentity = false;
    else
        target.m0 = target.m0 * product;
}

inline void AnimationManager::Plan::Channel::applyTranslateOrScale(AnimationManager& player, Slot& target,
                                                             const Keys& at) const
{
    const std::vector<float>& values = *at.values;
    const bool translate = kind == ITransformation::TRANSLATE;
    Eigen::Vector3f v = translate ? Eigen::Vector3f::Zero() : Eigen::Vector3f::Ones();
    if (coordinate < 0) {
        if (output->stride != 3)
            player.warn("[WARN] No valid target...");
    } else if (output->stride != 1) {
        player.warn("[WARN] No valid target...");
    } else {
        if (values.size() <= at.k1)
            return;
        const float value = player.interpolateKey(at.kind, values[at.k0], values[at.k1], at.t0, at.t1, at.t);
        if (coordinate < 3)
            v[coordinate] = value;
    }
    if (translate) {
        Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
        m.block<3, 1>(0, 3) = v;
        target.multiplyM0(m);
    } else {
        Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
        m.diagonal().head<3>() = v;
        target.multiplyM2(m);
    }
}

inline void AnimationManager::Plan::Channel::applyRotate(AnimationManager& player, Slot& target, const Keys& at)
{
    const std::vector<float>& values = *at.values;
    Eigen::Matrix4f r = Eigen::Matrix4f::Identity();
    if (coordinate < 0) {
        if (output->stride != 4)
            player.warn("[WARN] Animating Translation with no valid target...");
    } else if (output->stride != 1) {
        player.warn("[WARN] Animating Translation with no valid target...");
    } else {
        if (values.size() <= at.k1)
            return;
        const float value = player.interpolateKey(at.kind, values[at.k0], values[at.k1], at.t0, at.t1, at.t);
        const float angle = coordinate == 3 ? core::utils::degreesToRadians(value) : 0.0f;
        r.topLeftCorner<3, 3>() = rotationAbout(toEigen(rotate->getRotationAxis()), angle);
        if (!allFinite(r.topLeftCorner<3, 3>()))
            target.unitColumns = false;
    }
    target.m1 = target.m1IsIdentity ? r : Eigen::Matrix4f(r * target.m1);
    target.m1IsIdentity = false;
}

void AnimationManager::Plan::evaluate(AnimationManager& player, float t, unsigned long keyEdits)
{
    ++tick;
    Keys at;
    const std::size_t count = channels.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The streams and the slot of a channel are apart from the plan in
        // memory: ask for those of a later channel while this one computes.
        if (i + kAhead < count)
            channels[i + kAhead].prefetch(slots);
        Channel& channel = channels[i];
        if (channel.keysAt(player, t, keyEdits, at)) {
            Slot& slot = slots[channel.slot];
            slot.startTick(tick);
            channel.apply(player, slot, at);
        }
    }
}

void AnimationManager::Plan::writePlacements(const boost::shared_ptr<SceneManager>& scene)
{
    // Looked up once for the tick; each node checks it is still the one its
    // own look-up would find.
    detail::TransformationEvents events(scene->getEventManager());
    const Eigen::Matrix4f identity = Eigen::Matrix4f::Identity();
    Eigen::Matrix4f product;
    const std::size_t count = slots.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            slots[i + kAhead].node->prefetch();
        Slot& slot = slots[i];
        slot.startTick(tick);
        // The common node has one matrix channel: its M0 is written as it is.
        const Eigen::Matrix4f* local = &product;
        if (slot.m1IsIdentity)
            local = slot.m0IsIdentity ? &identity : &slot.m0;
        else if (slot.m0IsIdentity)
            local = &slot.m1;
        else
            product = slot.m0 * slot.m1;
        if (!slot.baseIsIdentity) {
            const Eigen::Matrix4f placed = slot.base * *local;
            product = placed;
            local = &product;
        }
        slot.node->writeAnimatedPlacement(*local, slot.scaleFactors(), slot.baseIsIdentity && slot.unitColumns, scene,
                                          events);
    }
}

void AnimationManager::playAnimation(const boost::shared_ptr<SceneManager>& scene, float t)
{
    if (!planIsCurrent(scene))
        buildPlan(scene->getNodeArray());
    plan->evaluate(*this, t, Animation::getKeyRevision());
    plan->writePlacements(scene);
}

} // namespace scene
} // namespace velmaris
