/*
 * Keeps the player's clock and current clip, and edits the clip's keys. update moves the time,
 * around the loop or, while paused, towards timeTarget, and hands the result to playAnimation.
 * setAnimation takes the loop length, the targeted elements and the frame times from the clip, and
 * folds the elements no channel drives into a base matrix per node. attach, setAnimation,
 * insertKeyframe and addAnimationCamera drop the prepared plan, so the next evaluated tick builds
 * a new one.
 */
#include "scene/animation/AnimationManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "core/logger/BasicDecorator.h"
#include "core/logger/ConsoleWriter.h"
#include "core/utils/Matrix.h"
#include "scene/Camera.h"
#include "scene/CameraInstance.h"
#include "scene/SceneManager.h"
#include "scene/animation/Sampler.h"
#include "scene/animation/detail/AnimationPlan.h"
#include "scene/transform/TransformationMatrix.h"
#include "scene/transform/detail/ElementTransform.h"

// The player: its time, the current clip and what it targets, key-frame
// editing and the animation camera. The evaluation of a tick is in
// AnimationManagerEvaluation.cpp.

namespace velmaris {
namespace scene {

using boost::posix_time::time_duration;

namespace {

// The 16 floats of a local matrix, row by row, as the matrix elements and
// the key values keep them.
core::utils::Matrix rowMajor(const Eigen::Matrix4f& m)
{
    float rows[16];
    // Eigen keeps a Matrix4f column by column, so copying m.data() would give the transpose. Here
    // the x translation m(0, 3) lands in rows[3].
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rows[r * 4 + c] = m(r, c);
    return core::utils::Matrix(rows);
}

void replaceWithMatrixElement(const boost::shared_ptr<Node>& node)
{
    // The local matrix is read before the element list is replaced, so the node keeps its
    // placement. The former elements are gone afterwards, and target paths name the new one by the
    // sid "transform".
    boost::shared_ptr<ITransformation> element(new TransformationMatrix(rowMajor(node->getTransformations())));
    element->setSid("transform");
    node->setOriginalTransformations(std::vector<boost::shared_ptr<ITransformation>>(1, element));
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

// ---------------------------------------------------------------- life

AnimationManager::AnimationManager()
    : currentTime(0), loopDuration(0, 0, 0), timeTarget(0, 0, 0), isPaused(true), smooth(true), timeChanged(false)
{
    boost::shared_ptr<core::logger::ConsoleWriter> writer(new core::logger::ConsoleWriter());
    writer->setDecorator(boost::shared_ptr<core::logger::IDecorator>(new core::logger::BasicDecorator()));
    logger.addWriter(writer);
}

// Defined here and not in the header, where Plan is only declared: the unique_ptr needs the
// complete type to delete it.
AnimationManager::~AnimationManager() = default;

// A plan holds nodes of the scene it was built for, so it must not outlive a change of scene. The
// clip stays set.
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

// The target moves to the current time, since update would otherwise keep running the paused
// player towards an older target.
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
    // Time and target are now equal, which update takes for a paused player with nothing to do;
    // the flag lets the next update past that test.
    timeChanged = true;
}

bool AnimationManager::update(time_duration elapsed)
{
    const boost::shared_ptr<SceneManager> scene = sceneManager.lock();
    if (!scene || !animation)
        return false;

    time_duration now = getCurrentTime();
    if (isPaused) {
        // While paused, the time runs towards the target and stops on it, forwards here and
        // backwards below. From 1.0 s with a target of 1.1 s, a tick of 0.25 s ends at 1.1 s.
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
        // Wraps once and keeps the remainder: with a loop of 2 s, 1.9 s plus 0.25 s becomes 0.15
        // s. A tick longer than the loop can leave a time still past the end, which is handled
        // below.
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
    // A time at or past the end is stored as the end and nothing is evaluated. With a loop of
    // zero, a time of zero already ends here.
    if (!(now < loopDuration)) {
        currentTime = ticksOf(loopDuration);
        return false;
    }
    currentTime = ticksOf(now);

    // Whole milliseconds, divided as double and then narrowed: 1234567 microseconds are evaluated
    // as 1.234 s.
    const float t = static_cast<float>(static_cast<double>(now.total_milliseconds()) / 1000.0);
    playAnimation(scene, t);
    return true;
}

// ---------------------------------------------------------------- clips

void AnimationManager::setAnimation(boost::shared_ptr<Animation> clip)
{
    currentTime = 0;
    timeTarget = time_duration(0, 0, 0);
    // The loop has to start from zero because setUpClip only ever raises it.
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
        // The base is the product, in list order, of the elements no channel targets. With
        // elements A, B and C and a channel on B, it is A * C.
        Eigen::Matrix4f base = Eigen::Matrix4f::Identity();
        for (const boost::shared_ptr<ITransformation>& element : node->getOriginalTransformations()) {
            if (!element || std::find(sids.begin(), sids.end(), element->getSid()) != sids.end())
                continue;
            const ElementTransform step = transformOf(*element);
            if (step.parts == ElementTransform::NOTHING) // look-at and skew elements
                continue;
            const Eigen::Matrix4f& m = step.matrix;
            base = base * m;
        }
        baseMatrices[node] = base;
    }

    frameTimes.clear();
    calculateFrameTimes(clip, frameTimes);
}

namespace {
void setUpClip(const boost::shared_ptr<Animation>& clip, const detail::NodeIndex& index, time_duration& loop,
               std::map<boost::shared_ptr<Node>, std::vector<std::string>>& targeted)
{
    loop = std::max(loop, clip->getDuration());
    // The enclosing clips have raised loop by now, so a child without a range gets the length
    // reached so far: under a 4 s clip, a 2 s child gets 4000.
    if (clip->getTimeRange() == 0)
        clip->setTimeRange(static_cast<int>(loop.total_milliseconds()));
    for (const Animation::Channel& channel : clip->getChannelArray()) {
        std::string nodeId, sid, member;
        Animation::splitTarget(channel.second, nodeId, sid, member);
        boost::shared_ptr<Node> node = detail::findNode(index, nodeId);
        if (node && detail::elementWithSid(node, sid))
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
    const detail::NodeIndex index = scene ? detail::indexNodes(scene->getNodeArray()) : detail::NodeIndex();
    setUpClip(clip, index, loopDuration, targetedTransformations);
}

// Children come first, then the clip's own first channel, whose key times stand for all its
// channels. Times count as repeats only when the floats are exactly equal.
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
        // A node without a matrix element is reduced to a single one, since its key is a whole
        // local matrix. The new element is listed as targeted here because targets are otherwise
        // collected only when a clip is set.
        bool hasMatrix = false;
        for (const boost::shared_ptr<ITransformation>& element : node->getOriginalTransformations())
            if (element && element->getType() == ITransformation::MATRIX)
                hasMatrix = true;
        if (hasMatrix)
            continue;
        replaceWithMatrixElement(node);
        targetedTransformations[node].push_back("transform");
    }

    // An old key at t goes first, so that the insertion replaces it and the frame time is listed
    // once.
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

// The plan is left alone: its channels notice removed keys by the key revision that followStreams
// compares. The loop is measured again because the last key may be gone.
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
    // The new camera is taken to be the last instance. When it is the only one, it is also the
    // default camera, and its placement is copied onto itself.
    const unsigned int count = scene->getCameraInstanceCount();
    boost::shared_ptr<CameraInstance> last = count > 0 ? scene->getCameraInstanceAt(count - 1)
                                                       : boost::shared_ptr<CameraInstance>();
    boost::shared_ptr<Node> newNode = last ? last->getParentNode() : boost::shared_ptr<Node>();
    boost::shared_ptr<CameraInstance> defaultCamera = getDefaultCamera();
    boost::shared_ptr<Node> defaultNode = defaultCamera ? defaultCamera->getParentNode() : boost::shared_ptr<Node>();
    if (newNode && defaultNode)
        newNode->setTransformations(Eigen::Matrix4f(defaultNode->getTransformations()));
    // This has to follow the copying of the placement, because the matrix element is made from the
    // node's matrix as it is now.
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

} // namespace scene
} // namespace velmaris
