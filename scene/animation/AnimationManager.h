#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "core/logger/Logger.h"
#include "scene/Export.h"
#include "scene/ISceneController.h"

namespace velmaris {
namespace scene {

class Animation;
class CameraInstance;
class ITransformation;
class Node;
class Sampler;
class SceneManager;
class Stream;

// Plays one key-frame clip on the nodes of one scene, as a scene controller,
// and records and deletes key frames for the editor.
//
// update runs on the scene thread with the scene lock held. Every other
// operation that changes the player, its clip or the nodes is called on the
// scene thread or with the scene lock held (SceneManager::lockScene); the
// current time may be read from any thread.
//
// Key times are float seconds; the player's times are durations, evaluated
// in whole milliseconds (truncated toward zero).
class VELMARIS_SCENE_API AnimationManager : public ISceneController {
public:
    enum class InterpolationType { STEP = 0, LINEAR = 1, BEZIER = 2, HERMITE = 3, CARDINAL = 4, BSPLINE = 5 };

    AnimationManager();
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;
    virtual ~AnimationManager();

    bool isReadOnly() override { return false; }
    // The scene is held weakly: the scene owns its player, not the reverse.
    void attach(boost::shared_ptr<SceneManager> scene) override;
    // The attached scene, whose lock guards the player's changes; empty when
    // the player is not attached or the scene is gone.
    boost::shared_ptr<SceneManager> getSceneManager() const { return sceneManager.lock(); }
    // Advances the time and writes the animated nodes; true when it wrote.
    bool update(boost::posix_time::time_duration elapsed) override;

    void setAnimation(boost::shared_ptr<Animation> clip);
    boost::shared_ptr<Animation> getAnimation() const { return animation; }

    void pause();
    void resume() { isPaused = false; }
    bool paused() const { return isPaused; }
    // Lowered to the loop duration; no lower bound. Forces one evaluation.
    void setTime(boost::posix_time::time_duration time);
    void setTimeTarget(boost::posix_time::time_duration time) { timeTarget = time; }
    void setSmooth(bool value) { smooth = value; }
    boost::posix_time::time_duration getCurrentTime() const;
    boost::posix_time::time_duration getLoopDuration() const { return loopDuration; }

    // The clip's key times in seconds, unsorted, without repeats.
    std::vector<float>& getFrameTimes() { return frameTimes; }
    // Appends the key times of a clip tree not yet in the list.
    void calculateFrameTimes(boost::shared_ptr<Animation> clip, std::vector<float>& times);

    // Records every node's local matrix as a key of the current clip at t
    // seconds, and pauses.
    void insertKeyframe(float t);
    // Deletes the key at t seconds from the clip's children.
    void removeKeyFrame(boost::shared_ptr<Animation> clip, float t);

    // The scene's first camera instance, created when there is none.
    boost::shared_ptr<CameraInstance> getDefaultCamera();
    // A camera on the node "AnimationCamera", placed where the default camera
    // stands.
    void addAnimationCamera();

    std::map<boost::shared_ptr<Node>, std::vector<std::string>>& getTargetedTransformationsMap()
    {
        return targetedTransformations;
    }
    std::vector<std::string> getTargetedTransformationsForNode(boost::shared_ptr<Node> node) const;
    bool isNodeTargeted(boost::shared_ptr<Node> node) const;

protected:
    // Lower-cased, then matched exactly; any other text is linear.
    InterpolationType getInterpolationType(std::string name) const;
    // "x" 0, "y" 1, "z" 2, "w" and "angle" 3 (any letter case); otherwise -1.
    int indexOfCoordinateValue(std::string member) const;
    // The tangents do not take part: linear between the keys.
    float interpolateBezier(float y0, float y1, float t0, float t1, float t, Eigen::Vector2f inTangent,
                            Eigen::Vector2f outTangent) const;
    float interpolateLinear(float y0, float y1, float t0, float t1, float t) const;
    // The value between two scalar keys for the sampler's interpolation.
    float interpolateKey(InterpolationType kind, float y0, float y1, float t0, float t1, float t) const;
    float lerp(float a, float b, float s) const { return (b - a) * s + a; }

private:
    struct Plan;

    void setUpAnimation(boost::shared_ptr<Animation> clip, const boost::shared_ptr<SceneManager>& scene);
    void insertFrameTime(float t) { frameTimes.push_back(t); }
    void removeFrameTime(float t);
    // Evaluates the current clip at t seconds and writes the animated nodes.
    // The clip tree is first prepared into a plan (nodes looked up, elements
    // found, key decompositions kept), rebuilt whenever the clip, its
    // samplers, the node tree or the player's own edits changed it.
    void playAnimation(const boost::shared_ptr<SceneManager>& scene, float t);
    bool planIsCurrent(const boost::shared_ptr<SceneManager>& scene);
    void buildPlan(const std::vector<boost::shared_ptr<Node>>& nodes);
    void warn(const char* message) { logger << message; }
    void invalidatePlan();

    core::logger::Logger logger;
    boost::weak_ptr<SceneManager> sceneManager;
    // Microseconds; written by update on the scene thread and read by the
    // time line from the GUI thread.
    std::atomic<std::int64_t> currentTime;
    boost::posix_time::time_duration loopDuration;
    boost::posix_time::time_duration timeTarget;
    std::map<boost::shared_ptr<Node>, std::vector<std::string>> targetedTransformations;
    std::map<boost::shared_ptr<Node>, Eigen::Matrix4f, std::less<boost::shared_ptr<Node>>,
             Eigen::aligned_allocator<std::pair<const boost::shared_ptr<Node>, Eigen::Matrix4f>>>
        baseMatrices;
    std::vector<float> frameTimes;
    // Read by the widgets on the GUI thread without the scene lock.
    std::atomic<bool> isPaused;
    bool smooth;
    boost::shared_ptr<Animation> animation;
    bool timeChanged;
    std::unique_ptr<Plan> plan;
};

} // namespace scene
} // namespace velmaris
